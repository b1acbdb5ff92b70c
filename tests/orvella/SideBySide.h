#pragma once

// The carotid tables' runs spread over the machine's cores.

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace carotid_table {

// Calls work(0) ... work(count - 1), spread over the machine's cores.
template <typename Work>
void sideBySide(int count, const Work& work)
{
    std::atomic<int> next{0};
    const auto drain = [&] {
        for (int k = next++; k < count; k = next++)
            work(k);
    };
    const int threads = std::min(count, std::max(1, int(std::thread::hardware_concurrency()))) - 1;
    std::vector<std::thread> pool;
    for (int n = 0; n < threads; ++n)
        pool.emplace_back(drain);
    drain();
    for (std::thread& t : pool)
        t.join();
}

} // namespace carotid_table

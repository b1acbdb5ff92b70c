#pragma once

// Whether the wall search's hot loops (the edge operator's sums, the line fit's restarts) run on
// 256-bit vectors: where the processor has them, unless they were turned off. Both forms do the
// same arithmetic lane by lane, in the same order, so they give the same bits; tests run both.

namespace orvella {

inline bool processorHasWideVectors()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

inline bool& wideVectorsAllowed()
{
    static bool allowed = true;
    return allowed;
}

inline bool wideVectors()
{
    static const bool present = processorHasWideVectors();
    return present && wideVectorsAllowed();
}

// Not thread-safe: for tests, before any search runs.
inline void allowWideVectors(bool allowed)
{
    wideVectorsAllowed() = allowed;
}

} // namespace orvella

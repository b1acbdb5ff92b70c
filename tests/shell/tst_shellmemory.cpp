// What the program's threads leave with the allocator once they end, under the shell's heap policy
// (ShellSupport::limitHeldMemory): a decoder-like thread that has freed a large block, then worked
// through many small blocks and freed them, ends without keeping them once the shell gives the
// heap's free pages back (releaseMemory's malloc_trim).
#include "ShellSupport.h"

#include <QFile>
#include <QtTest>

#include <thread>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LMV_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define LMV_OWN_ALLOCATOR 1
#endif
#endif

namespace {

// Anonymous resident memory of the process (MB).
double residentAnonymousMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("RssAnon:"))
            return line.mid(8).simplified().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// Touches every page of a block so that it is resident.
void touch(char *block, size_t bytes)
{
    for (size_t i = 0; i < bytes; i += 4096)
        block[i] = char(i);
}

} // namespace

class TestShellMemory : public QObject
{
    Q_OBJECT

private slots:
    void endedThreadKeepsNoFreedMemory()
    {
#ifdef LMV_OWN_ALLOCATOR
        QSKIP("the sanitizer's allocator has its own policy");
#endif
#ifndef __GLIBC__
        QSKIP("the policy is glibc's");
#endif
        // A large block freed first (glibc would raise its limits to it: a long document's list,
        // a picture), then many blocks of a decoder's or a document's size.
        constexpr size_t largeBytes = 24u << 20;
        constexpr size_t smallBytes = 16u << 10;
        ShellSupport::limitHeldMemory();
        constexpr size_t worked = 40u << 20;
        const double before = residentAnonymousMb();
        QVERIFY(before > 0);
        std::thread worker([] {
            auto *large = static_cast<char *>(std::malloc(largeBytes));
            touch(large, largeBytes);
            std::free(large);
            std::vector<char *> blocks;
            for (size_t used = 0; used < worked; used += smallBytes) {
                blocks.push_back(static_cast<char *>(std::malloc(smallBytes)));
                touch(blocks.back(), smallBytes);
            }
            // Freed last to first, as a decoder's context gives back its buffers: the arena's top
            // grows to hold them all.
            for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
                std::free(*it);
        });
        worker.join();
#ifdef __GLIBC__
        malloc_trim(0); // as the shell does after a screen change
#endif
        const double kept = residentAnonymousMb() - before;
        QVERIFY2(kept < 4.0, qPrintable(QStringLiteral("%1 MB of the thread's %2 MB kept").arg(kept).arg(worked >> 20)));
    }
};

QTEST_GUILESS_MAIN(TestShellMemory)
#include "tst_shellmemory.moc"

// A disk that takes its time to sync: loaded with LD_PRELOAD by bench_archive's save figures, it
// makes every fsync and fdatasync of the process (SQLite's own included) take LMV_SLOW_SYNC_MS
// more milliseconds before the real call.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <time.h>

static void slowDown(void)
{
    const char *value = getenv("LMV_SLOW_SYNC_MS");
    const long ms = value ? atol(value) : 0;
    if (ms <= 0)
        return;
    struct timespec wait = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&wait, &wait) != 0) {
    }
}

int fsync(int fd)
{
    static int (*real)(int);
    if (!real)
        real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    slowDown();
    return real(fd);
}

int fdatasync(int fd)
{
    static int (*real)(int);
    if (!real)
        real = (int (*)(int))dlsym(RTLD_NEXT, "fdatasync");
    slowDown();
    return real(fd);
}

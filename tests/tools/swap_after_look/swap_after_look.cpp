// Preloaded into a plughost run by the tests, to meet a race deterministically: the first time
// the program looks at $SWAP_AFTER_LOOK_PATH with stat, it is answered as always, and then the
// file $SWAP_AFTER_LOOK_WITH is renamed over that name, as if another process put it there
// between the look and what follows.

#include <dlfcn.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<bool> swapped{false};

} // namespace

extern "C" __attribute__((visibility("default"))) int stat(const char* path, struct stat* info) {
    using Stat = int (*)(const char*, struct stat*);
    static const Stat next = reinterpret_cast<Stat>(dlsym(RTLD_NEXT, "stat"));
    const int result = next(path, info);
    const char* watched = std::getenv("SWAP_AFTER_LOOK_PATH");
    const char* with = std::getenv("SWAP_AFTER_LOOK_WITH");
    if (watched && with && std::strcmp(path, watched) == 0 && !swapped.exchange(true))
        std::rename(with, watched);
    return result;
}

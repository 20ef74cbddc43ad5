// Preloaded into a plughost run by the tests, to meet a race deterministically. Each time the
// program looks at $SWAP_AFTER_LOOK_PATH with stat, the look is answered as always, and then what
// stands at $SWAP_AFTER_LOOK_WITH changes places with what stands at the watched name, as if
// another process put it there between the look and what follows; before the next look the two
// change back. So every look sees the file, and whatever the program does after its last look
// meets what was put there. The first $SWAP_AFTER_LOOK_SKIP looks (none unless set) are left
// alone. With $SWAP_AFTER_LOOK_OPENED set, an open of the watched name by name creates that file,
// so that a test can tell that something was opened there. With $SWAP_AFTER_LOOK_LEFT_OPEN set,
// the program's end creates that file when a descriptor on what was put there is still open.
// With $SWAP_AFTER_LOOK_HOLD set, a look at the watched name creates that file and never returns,
// as a look on a file system that stalls: the program is held there, its signals still handled.

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<long> looks{0};
std::atomic<bool> swapped{false};
std::atomic<bool> putThereKnown{false};
struct stat putThere; // written once, before putThereKnown

bool watched(const char* path) {
    const char* name = std::getenv("SWAP_AFTER_LOOK_PATH");
    return path && name && std::strcmp(path, name) == 0;
}

// Puts the two names' contents back where they were, or swaps them again; `look` is the next
// library's stat.
void exchange(int (*look)(const char*, struct stat*)) {
    const char* name = std::getenv("SWAP_AFTER_LOOK_PATH");
    const char* with = std::getenv("SWAP_AFTER_LOOK_WITH");
    if (with && !putThereKnown && look(with, &putThere) == 0)
        putThereKnown = true;
    if (name && with && renameat2(AT_FDCWD, with, AT_FDCWD, name, RENAME_EXCHANGE) == 0)
        swapped = !swapped;
}

// An open by name through the next library's `symbol`, marked when it names the watched file.
int openNamed(const char* symbol, const char* path, int flags, va_list arguments) {
    using Open = int (*)(const char*, int, ...);
    const Open next = reinterpret_cast<Open>(dlsym(RTLD_NEXT, symbol));
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(arguments, int)) : 0;
    const char* marker = std::getenv("SWAP_AFTER_LOOK_OPENED");
    if (marker && watched(path)) {
        int fd = next(marker, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0)
            close(fd);
    }
    return next(path, flags, mode);
}

__attribute__((destructor)) void markWhatIsLeftOpen() {
    const char* marker = std::getenv("SWAP_AFTER_LOOK_LEFT_OPEN");
    DIR* folder = marker && putThereKnown ? opendir("/proc/self/fd") : nullptr;
    if (!folder)
        return;
    bool open = false;
    while (const dirent* entry = readdir(folder)) {
        struct stat info;
        open = open || (entry->d_name[0] != '.' && fstat(std::atoi(entry->d_name), &info) == 0 &&
                        info.st_dev == putThere.st_dev && info.st_ino == putThere.st_ino);
    }
    closedir(folder);
    if (open)
        close(::open(marker, O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
}

} // namespace

extern "C" __attribute__((visibility("default"))) int stat(const char* path, struct stat* info) {
    using Stat = int (*)(const char*, struct stat*);
    static const Stat next = reinterpret_cast<Stat>(dlsym(RTLD_NEXT, "stat"));
    if (!watched(path))
        return next(path, info);
    const char* skip = std::getenv("SWAP_AFTER_LOOK_SKIP");
    const bool left = looks++ < (skip ? std::atol(skip) : 0);
    if (const char* held = std::getenv("SWAP_AFTER_LOOK_HOLD"); held && !left) {
        close(::open(held, O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        for (;;)
            pause();
    }
    if (!left && swapped)
        exchange(next);
    const int result = next(path, info);
    if (!left)
        exchange(next);
    return result;
}

extern "C" __attribute__((visibility("default"))) int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const int fd = openNamed("open", path, flags, arguments);
    va_end(arguments);
    return fd;
}

extern "C" __attribute__((visibility("default"))) int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const int fd = openNamed("open64", path, flags, arguments);
    va_end(arguments);
    return fd;
}

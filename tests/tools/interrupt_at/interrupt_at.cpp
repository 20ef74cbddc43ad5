// Preloaded into a plughost run by the tests, to interrupt it at a chosen step every time:
// - the unload of a library that has the symbol $EXIT_AT_UNLOAD (the bundle's entry point, say)
//   calls exit(1), as a library that calls exit() while a session runs would (Xlib does for an
//   I/O error on a connection with no exit handler of its own);
// - a file made by open(O_CREAT | O_EXCL) whose name (in its folder) begins with
//   $SIGNAL_AT_CREATE is followed by a SIGTERM to the process, as a signal that comes the moment
//   an output's temporary file exists;
// - the fsync of a file whose name (in its folder) begins with $EXIT_AT_FSYNC calls exit(1), as
//   a library may while the outputs are being written;
// - Xlib's freeing of its locks as the process exits is followed by $WAIT_AFTER_XLIB_FREED
//   milliseconds, so that another thread still in Xlib meets it every time.

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Whether the name of the file at `path` begins with the value of `variable`.
bool namedAs(const char* variable, const char* path) {
    const char* prefix = std::getenv(variable);
    const char* name = std::strrchr(path, '/') ? std::strrchr(path, '/') + 1 : path;
    return prefix && *prefix && std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

int openAndInterrupt(const char* symbol, const char* path, int flags, va_list arguments) {
    using Open = int (*)(const char*, int, ...);
    const Open next = reinterpret_cast<Open>(dlsym(RTLD_NEXT, symbol));
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(arguments, int)) : 0;
    const int fd = next(path, flags, mode);
    if (fd >= 0 && (flags & O_CREAT) && (flags & O_EXCL) && namedAs("SIGNAL_AT_CREATE", path))
        kill(getpid(), SIGTERM);
    return fd;
}

} // namespace

extern "C" int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const int fd = openAndInterrupt("open", path, flags, arguments);
    va_end(arguments);
    return fd;
}

extern "C" int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const int fd = openAndInterrupt("open64", path, flags, arguments);
    va_end(arguments);
    return fd;
}

extern "C" int dlclose(void* handle) {
    using Close = int (*)(void*);
    static const Close next = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "dlclose"));
    const char* symbol = std::getenv("EXIT_AT_UNLOAD");
    if (symbol && *symbol && dlsym(handle, symbol))
        std::exit(1);
    return next(handle);
}

extern "C" int fsync(int fd) {
    using Sync = int (*)(int);
    static const Sync next = reinterpret_cast<Sync>(dlsym(RTLD_NEXT, "fsync"));
    char link[64], path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, path, sizeof path - 1);
    if (length > 0) {
        path[length] = '\0';
        if (namedAs("EXIT_AT_FSYNC", path))
            std::exit(1);
    }
    return next(fd);
}

extern "C" int XFreeThreads() {
    using Free = int (*)();
    static const Free next = reinterpret_cast<Free>(dlsym(RTLD_NEXT, "XFreeThreads"));
    const int freed = next ? next() : 0;
    if (const char* wait = std::getenv("WAIT_AFTER_XLIB_FREED"))
        usleep(useconds_t(std::atoi(wait)) * 1000);
    return freed;
}

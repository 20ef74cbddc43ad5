// Preloaded into a plughost run by the tests, to interrupt it at a chosen step every time:
// - the unload of a library that has the symbol $EXIT_AT_UNLOAD (the bundle's entry point, say)
//   calls exit(1), as a library that calls exit() while a session runs would (Xlib does for an
//   I/O error on a connection with no exit handler of its own);
// - a file made by open(O_CREAT | O_EXCL) whose name (in its folder) begins with
//   $SIGNAL_AT_CREATE is followed by a SIGTERM to the process, as a signal that comes the moment
//   an output's temporary file exists.

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

int openAndSignal(const char* symbol, const char* path, int flags, va_list arguments) {
    using Open = int (*)(const char*, int, ...);
    const Open next = reinterpret_cast<Open>(dlsym(RTLD_NEXT, symbol));
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(arguments, int)) : 0;
    const int fd = next(path, flags, mode);
    const char* prefix = std::getenv("SIGNAL_AT_CREATE");
    const char* name = std::strrchr(path, '/') ? std::strrchr(path, '/') + 1 : path;
    if (fd >= 0 && prefix && *prefix && (flags & O_CREAT) && (flags & O_EXCL) &&
        std::strncmp(name, prefix, std::strlen(prefix)) == 0)
        kill(getpid(), SIGTERM);
    return fd;
}

} // namespace

extern "C" int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const int fd = openAndSignal("open", path, flags, arguments);
    va_end(arguments);
    return fd;
}

extern "C" int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const int fd = openAndSignal("open64", path, flags, arguments);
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

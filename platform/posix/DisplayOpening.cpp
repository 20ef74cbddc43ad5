#include "foundation/DisplayOpening.h"

#include <X11/Xlib.h>
#include <csignal>
#include <dlfcn.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csetjmp>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Where Xlib's I/O error handler jumps back to, on the opening's own thread only.
thread_local std::jmp_buf* openingLost = nullptr;
// The process's handler, for every other thread.
std::atomic<XIOErrorHandler> othersHandler{nullptr};

// A server that goes away while XOpenDisplay waits for its answers makes Xlib call the process's
// I/O error handler and then end the process, before the display is anyone's to give an exit
// handler of its own. On the opening's thread this handler jumps back out of Xlib instead,
// leaving the half-made display as it is: closing it would talk to the server again.
int leaveOpening(Display* display) {
    if (openingLost)
        std::longjmp(*openingLost, 1);
    return othersHandler.load()(display);
}

// Runs `call` into Xlib; false when the server went away meanwhile.
template <class Call> bool survivingLoss(Call call) {
    std::jmp_buf lost;
    if (setjmp(lost) != 0) {
        openingLost = nullptr;
        return false;
    }
    openingLost = &lost;
    call();
    openingLost = nullptr;
    return true;
}

// What Xlib allocates for a display it may have to abandon half-made is not ours to free: a
// sanitizer build's leak checker is told not to count it.
void ignoreXlibLeaks(bool ignore) {
#if defined(__SANITIZE_ADDRESS__)
    if (ignore)
        __lsan_disable();
    else
        __lsan_enable();
#else
    (void)ignore;
#endif
}

// An opening left to itself runs this library's code for as long as Xlib holds it: the library
// stays loaded from then on, also when a host unloads it (a plug-in's).
void keepLoaded() {
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&keepLoaded), &info) != 0 && info.dli_fname)
        dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

// What the opening's thread and its caller share; the caller may have stopped waiting.
struct Opening {
    const int ready = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::mutex mutex;
    bool done = false;
    bool abandoned = false;
    bool answered = false;
    Display* display = nullptr;

    ~Opening() {
        if (ready >= 0)
            close(ready);
    }
};

// On the opening's thread. A display only asked for is closed before the caller hears of it, so
// that the thread then only ends; one that comes after the caller stopped waiting is closed too.
void openOnItsThread(const std::shared_ptr<Opening>& opening, const std::string& name, bool keep) {
    // A server that hangs up as the setup is sent must fail the write here, not end the process
    // (a host need not ignore SIGPIPE): the signal a write raises goes to the writing thread, and
    // one kept pending on this thread goes with it.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    const XIOErrorHandler previous = XSetIOErrorHandler(&leaveOpening);
    if (previous != &leaveOpening)
        othersHandler.store(previous);
    ignoreXlibLeaks(true);
    Display* display = nullptr;
    survivingLoss([&] { display = XOpenDisplay(name.empty() ? nullptr : name.c_str()); });
    const bool answered = display != nullptr;
    if (display && !keep) {
        survivingLoss([&] { XCloseDisplay(display); });
        display = nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(opening->mutex);
        opening->done = true;
        opening->answered = answered;
        if (!opening->abandoned)
            std::swap(opening->display, display);
    }
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(opening->ready, &one, sizeof(one));
    if (display)
        survivingLoss([&] { XCloseDisplay(display); });
    ignoreXlibLeaks(false);
}

// What became of the opening within the bound: silent or interrupted when the bound or the wake
// descriptor came first, the opening then left to itself.
DisplayOpening::Outcome waitFor(Opening& opening, int milliseconds, int wake) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    DisplayOpening::Outcome outcome = DisplayOpening::silent;
    for (;;) {
        int left = -1;
        if (milliseconds >= 0)
            left = int(std::max<int64_t>(
                0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                       .count()));
        pollfd fds[2] = {{opening.ready, POLLIN, 0}, {wake, POLLIN, 0}};
        const int ready = poll(fds, wake >= 0 ? 2 : 1, left);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready > 0 && fds[0].revents == 0)
            outcome = DisplayOpening::interrupted;
        break;
    }
    std::lock_guard<std::mutex> lock(opening.mutex);
    if (opening.done)
        return opening.answered ? DisplayOpening::opened : DisplayOpening::failed;
    opening.abandoned = true;
    return outcome;
}

DisplayOpening openWithin(const std::string& name, int milliseconds, int wake, bool keep) {
    XInitThreads();
    auto opening = std::make_shared<Opening>();
    if (opening->ready < 0)
        return {DisplayOpening::failed, nullptr};
    std::thread thread([opening, name, keep] { openOnItsThread(opening, name, keep); });
    const DisplayOpening::Outcome outcome = waitFor(*opening, milliseconds, wake);
    // Done, the thread has only to end; otherwise it is left to itself.
    if (outcome == DisplayOpening::opened || outcome == DisplayOpening::failed) {
        thread.join();
    } else {
        keepLoaded();
        thread.detach();
    }
    std::lock_guard<std::mutex> lock(opening->mutex);
    return {outcome, opening->display};
}

} // namespace

DisplayOpening openDisplayWithin(const std::string& name, int milliseconds, int wakeDescriptor) {
    return openWithin(name, milliseconds, wakeDescriptor, true);
}

bool displayAnswers(const std::string& name, int milliseconds) {
    return openWithin(name, milliseconds, -1, false).outcome == DisplayOpening::opened;
}

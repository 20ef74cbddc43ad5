#include "tools/plughost/DisplayOpening.h"

#include "foundation/LeakChecks.h"

#include <X11/Xlib.h>
#include <csignal>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csetjmp>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace plughost {
namespace {

// Where the I/O error handler jumps back to, on an opening's own thread only.
thread_local std::jmp_buf* openingLost = nullptr;

// The process's one I/O error handler, installed once and never replaced by plughost. A server
// that goes away while XOpenDisplay waits for its answers makes Xlib call it and then end the
// process, before the display is anyone's to give an exit handler of its own: on an opening's
// thread it jumps back out of Xlib instead, leaving the half-made display as it is (closing it
// would talk to the server again). Everywhere else it returns, handing over to the connection's
// exit handler.
int onIOError(Display*) {
    if (openingLost)
        std::longjmp(*openingLost, 1);
    return 0;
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

// What the opening's thread and its caller share; the caller may have stopped waiting.
struct Opening {
    const int ready = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::mutex mutex;
    bool done = false;
    bool abandoned = false;
    Display* display = nullptr;

    ~Opening() {
        if (ready >= 0)
            close(ready);
    }
};

// On the opening's thread. A display that comes after the caller stopped waiting is closed.
void openOnItsThread(const std::shared_ptr<Opening>& opening, const std::string& name) {
    // A server that hangs up as the setup is sent must fail the write here, not end the process:
    // the signal a write raises goes to the writing thread, and one kept pending on this thread
    // goes with it.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    pauseLeakChecks(true);
    Display* display = nullptr;
    survivingLoss([&] { display = XOpenDisplay(name.empty() ? nullptr : name.c_str()); });
    {
        std::lock_guard<std::mutex> lock(opening->mutex);
        opening->done = true;
        if (!opening->abandoned)
            std::swap(opening->display, display);
    }
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(opening->ready, &one, sizeof(one));
    if (display)
        survivingLoss([&] { XCloseDisplay(display); });
    pauseLeakChecks(false);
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
        return opening.display ? DisplayOpening::opened : DisplayOpening::failed;
    opening.abandoned = true;
    return outcome;
}

} // namespace

DisplayOpening openDisplayWithin(const std::string& name, int milliseconds, int wakeDescriptor) {
    XInitThreads();
    XSetIOErrorHandler(&onIOError);
    auto opening = std::make_shared<Opening>();
    if (opening->ready < 0)
        return {DisplayOpening::failed, nullptr};
    std::thread thread([opening, name] { openOnItsThread(opening, name); });
    const DisplayOpening::Outcome outcome = waitFor(*opening, milliseconds, wakeDescriptor);
    // Done, the thread has only to end; otherwise it is left to itself.
    if (outcome == DisplayOpening::opened || outcome == DisplayOpening::failed)
        thread.join();
    else
        thread.detach();
    std::lock_guard<std::mutex> lock(opening->mutex);
    return {outcome, opening->display};
}

} // namespace plughost

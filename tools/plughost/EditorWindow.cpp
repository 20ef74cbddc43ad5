#include "tools/plughost/EditorWindow.h"

#include "tools/plughost/EditorSession.h"
#include "tools/plughost/HostError.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csetjmp>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace plughost {
namespace {

// The audio thread: one block at a time, each started when its time on the monotonic clock
// has come; a block that is late starts at once, and the ones after it keep its pace from then
// on instead of catching up.
class AudioThread {
public:
    explicit AudioThread(EditorSession& session) : session(session) {
        thread = std::thread([this] { run(); });
    }
    ~AudioThread() { stop(); }

    void stop() {
        stopping.store(true);
        if (thread.joinable())
            thread.join();
    }
    bool failed() const { return failure.load(); }
    std::string error() {
        std::lock_guard<std::mutex> lock(mutex);
        return message;
    }

private:
    void run() {
        using Clock = std::chrono::steady_clock;
        const auto period = std::chrono::nanoseconds((long long)session.blockFrames() *
                                                     1000000000LL / session.rate());
        Clock::time_point next = Clock::now();
        while (!stopping.load()) {
            try {
                session.renderBlock(session.blockFrames());
            } catch (const std::exception& e) {
                std::lock_guard<std::mutex> lock(mutex);
                message = e.what();
                failure.store(true);
                return;
            }
            next += period;
            const Clock::time_point now = Clock::now();
            if (next < now)
                next = now;
            else
                std::this_thread::sleep_until(next);
        }
    }

    EditorSession& session;
    std::thread thread;
    std::atomic<bool> stopping{false};
    std::atomic<bool> failure{false};
    std::mutex mutex;
    std::string message;
};

// Wakes the loop now and then even when neither connection has anything, so that a failure of
// the audio thread ends the run.
constexpr int cLongestWait = 100;

// Xlib's own handler prints its message and ends the process, losing the session's edits.
// Returning from here hands over to each connection's exit handler (ours and the editor's),
// which marks the connection lost; Xlib drops every request on it from then on, so the loops
// notice and the session ends as when the window closes. No jump out of Xlib is needed.
int ignoreIOError(Display*) {
    return 0;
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

// A server that goes away while XOpenDisplay waits for its answers would end the process
// through the display's default exit handler before we could give it ours: while opening, the
// handler jumps back out of Xlib instead, leaving the half-made display as it is: closing it
// would talk to the server again.
std::jmp_buf openingLost;

[[noreturn]] int leaveOpening(Display*) {
    std::longjmp(openingLost, 1);
}

Display* openDisplay() {
    XSetIOErrorHandler(&leaveOpening);
    Display* volatile display = nullptr;
    ignoreXlibLeaks(true);
    if (setjmp(openingLost) == 0)
        display = XOpenDisplay(nullptr);
    ignoreXlibLeaks(false);
    XSetIOErrorHandler(&ignoreIOError);
    return display;
}

} // namespace

EditorWindow::EditorWindow(Display* display) : display(display) {
    XSetIOErrorExitHandler(display, &EditorWindow::connectionLost, this);
}

void EditorWindow::connectionLost(Display*, void* window) {
    static_cast<EditorWindow*>(window)->lost = true;
}

bool EditorWindow::displayLost() {
    if (!lost)
        XSync(display, False);
    return lost;
}

std::string EditorWindow::displayName() const {
    return DisplayString(display);
}

std::unique_ptr<EditorWindow> EditorWindow::open() {
    Display* display = openDisplay();
    if (!display) {
        const char* name = std::getenv("DISPLAY");
        throw HostError(name && *name ? std::string("cannot open the X display ") + name
                                      : std::string("no X display: DISPLAY is not set"));
    }
    return std::unique_ptr<EditorWindow>(new EditorWindow(display));
}

EditorWindow::~EditorWindow() {
    if (window && !lost)
        XDestroyWindow(display, window);
    XCloseDisplay(display);
}

// Nothing is sent once the server is found gone: Xlib keeps the requests of a lost connection
// without flushing them, and one that no longer fits its buffer crashes.
bool EditorWindow::show(const std::string& title, int width, int height) {
    // The one round trip first, so that the requests after it go out together or not at all.
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    if (lost)
        return false;
    window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, unsigned(width),
                            unsigned(height), 0, 0, BlackPixel(display, DefaultScreen(display)));
    XStoreName(display, window, title.c_str());
    if (XSizeHints* hints = XAllocSizeHints()) {
        hints->flags = PMinSize | PMaxSize;
        hints->min_width = hints->max_width = width;
        hints->min_height = hints->max_height = height;
        XSetWMNormalHints(display, window, hints);
        XFree(hints);
    }
    XSetWMProtocols(display, window, &deleteWindow, 1);
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);
    XSync(display, False);
    closeAtom = deleteWindow;
    return !lost;
}

EditorWindow::Ending EditorWindow::run(EditorSession& session) {
    hostsdk::HostProcess* process = session.process();
    int32_t width = 0, height = 0;
    check(process, process->GetViewSize(&width, &height), "the plug-in has no view");
    if (width <= 0 || height <= 0)
        throw HostError("the plug-in's view has no size");
    session.noteOpeningValues();
    if (!show(session.plugInName(), width, height))
        return cDisplayClosed;

    OpaqueWindowPtr record;
    record.nativeWindow = window;
    record.displayName = DisplayString(display);
    OpaqueGrafPtr port{&record};
    if (const int32_t result = process->OpenView(&port); result != 0) {
        // The editor's own connection may be the first to see the server go.
        if (displayLost())
            return cDisplayClosed;
        check(process, result, "the editor cannot open");
    }
    AudioThread audio(session);
    bool closed = false;
    std::string failure;
    while (!closed && !lost && failure.empty()) {
        hostsdk::ViewEvents* events = record.events;
        if (XPending(display) == 0 && !lost) {
            pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0},
                             {events ? events->GetDescriptor() : -1, POLLIN, 0}};
            int timeout = events ? events->GetTimeout() : -1;
            timeout = timeout < 0 ? cLongestWait : std::min(timeout, cLongestWait);
            poll(fds, 2, timeout);
        }
        while (!lost && XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if ((event.type == ClientMessage && Atom(event.xclient.data.l[0]) == closeAtom) ||
                (event.type == DestroyNotify && event.xdestroywindow.window == window))
                closed = true;
        }
        if (events && events->Dispatch() != 0)
            failure = std::string("the editor failed: ") + events->GetLastError();
        if (audio.failed())
            failure = audio.error();
    }
    // The editor's own connection may be the first to see the server go.
    const bool displayClosed = displayLost();
    process->CloseView();
    audio.stop();
    if (!displayLost()) {
        XDestroyWindow(display, window);
        XSync(display, False);
    }
    window = 0;
    if (displayClosed)
        return cDisplayClosed;
    if (!failure.empty())
        throw HostError(failure);
    return cWindowClosed;
}

} // namespace plughost

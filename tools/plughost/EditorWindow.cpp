#include "tools/plughost/EditorWindow.h"

#include "hostsdk/PlugInTypes.h"
#include "tools/plughost/DisplayOpening.h"
#include "tools/plughost/EditorSession.h"
#include "tools/plughost/EndSignals.h"
#include "tools/plughost/HostError.h"
#include "tools/plughost/OutputFile.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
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

// Wakes the watch now and then even when nothing arrives, so that a failure of the audio
// thread ends the run.
constexpr int cLongestWait = 100;

// What another client destroyed under us (the window, the editor's window in it), or we did
// while the editor still drew into its own: the errors of those requests are noted instead of
// ending the process through Xlib's default handler, losing the session's edits.
std::atomic<int> ignoredErrors{0};

int noteError(Display*, XErrorEvent*) {
    ++ignoredErrors;
    return 0;
}

enum class Ending { none, closed, destroyed, displayLost, signal, audioFailed };

// A pipe one thread wakes another's poll with.
class WakePipe {
public:
    WakePipe() {
        if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
            throw HostError("cannot make a pipe for the window's watch");
    }
    ~WakePipe() {
        close(fds[0]);
        close(fds[1]);
    }
    WakePipe(const WakePipe&) = delete;
    WakePipe& operator=(const WakePipe&) = delete;
    int descriptor() const { return fds[0]; }
    void wake() {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = write(fds[1], &byte, 1);
    }

private:
    int fds[2] = {-1, -1};
};

// An opening left to itself may still be in Xlib as the run ends: the exit then runs no exit
// handler or library destructor, which would tear Xlib down under it. Only standard output is
// flushed: the opening may hold another stream's lock, reading an authority file that stalls.
void endBesideTheOpening(int status, void*) {
    std::fflush(stdout);
    removeTemporaryFiles();
    _exit(status);
}

} // namespace

// While the session runs, the window's connection is read on a thread of its own: the editor's
// loop can be held in a modal loop of the editor (an open menu), which watches only the
// editor's connection. A close, the window destroyed, the display lost, a signal or the input
// failing each end the session: the watch destroys the window, which ends the editor's modal
// loops with the editor's own window, and wakes the session's loop. Nothing else touches the
// window's connection while the watch runs.
class EditorWindow::Watch {
public:
    Watch(EditorWindow& owner, const EndSignals& signals, std::function<bool()> audioFailed)
        : owner(owner), signals(signals), audioFailed(std::move(audioFailed)) {
        thread = std::thread([this] { run(); });
    }
    ~Watch() { stop(); }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    // Readable once the session has ended.
    int descriptor() const { return ended.descriptor(); }
    Ending ending() const { return found.load(); }
    void stop() {
        stopping.store(true);
        stopped.wake();
        if (thread.joinable())
            thread.join();
    }

private:
    void run() {
        Display* display = owner.display;
        Ending ending = Ending::none;
        while (ending == Ending::none && !stopping.load()) {
            if (!owner.lost && XPending(display) == 0 && !owner.lost) {
                pollfd fds[3] = {{ConnectionNumber(display), POLLIN, 0},
                                 {stopped.descriptor(), POLLIN, 0},
                                 {signals.descriptor(), POLLIN, 0}};
                poll(fds, 3, cLongestWait);
            }
            while (!owner.lost && XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type == ClientMessage &&
                    Atom(event.xclient.data.l[0]) == owner.closeAtom) {
                    if (ending == Ending::none)
                        ending = Ending::closed;
                } else if (event.type == DestroyNotify &&
                           (event.xdestroywindow.window == owner.window ||
                            event.xdestroywindow.event == owner.window)) {
                    // The window or the editor's inside it.
                    if (ending == Ending::none)
                        ending = Ending::destroyed;
                    if (event.xdestroywindow.window == owner.window)
                        owner.windowGone = true;
                }
            }
            if (owner.lost)
                ending = Ending::displayLost;
            else if (ending == Ending::none && signals.caught() != 0)
                ending = Ending::signal;
            else if (ending == Ending::none && audioFailed())
                ending = Ending::audioFailed;
        }
        if (ending == Ending::none)
            return;
        if (!owner.lost && !owner.windowGone) {
            XDestroyWindow(display, owner.window);
            XFlush(display);
            owner.windowGone = true;
        }
        if (owner.lost) {
            // Closed on the thread that found it lost: Xlib left the display locked to this one.
            XCloseDisplay(display);
            owner.closed = true;
        }
        found.store(ending);
        ended.wake();
    }

    EditorWindow& owner;
    const EndSignals& signals;
    std::function<bool()> audioFailed;
    WakePipe stopped;
    WakePipe ended;
    std::atomic<bool> stopping{false};
    std::atomic<Ending> found{Ending::none};
    std::thread thread;
};

EditorWindow::EditorWindow(Display* display) : display(display), name(DisplayString(display)) {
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
    return name;
}

// The server gone takes every connection with it; a connection lost while another still works
// was closed by another client (XKillClient, xkill on the window or the editor).
std::string EditorWindow::lossMessage(bool bothLost) const {
    if (bothLost)
        return "the X display " + displayName() + " closed";
    return "another X client closed the editor's connection";
}

bool EditorWindow::windowDestroyed() {
    XWindowAttributes attributes;
    if (!windowGone && !lost && !XGetWindowAttributes(display, window, &attributes) && !lost)
        windowGone = true;
    return windowGone;
}

std::unique_ptr<EditorWindow> EditorWindow::open(const EndSignals& signals) {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        throw HostError("no X display: DISPLAY is not set");
    // Xlib waits for a server that never answers (a stale forwarded display) without a limit
    // and without letting a signal in: the opening stops waiting at its bound or at a signal.
    const DisplayOpening opening =
        openDisplayWithin(name, cOpeningSeconds * 1000, signals.descriptor());
    if (opening.outcome == DisplayOpening::silent || opening.outcome == DisplayOpening::interrupted)
        on_exit(&endBesideTheOpening, nullptr);
    switch (opening.outcome) {
    case DisplayOpening::silent:
        throw HostError(std::string("cannot open the X display ") + name +
                        ": it did not answer within " + std::to_string(cOpeningSeconds) +
                        " seconds");
    case DisplayOpening::interrupted:
        throw HostError("ended by " + EndSignals::name(signals.caught()) +
                        " before the X display " + name + " opened; nothing was written");
    case DisplayOpening::failed:
        throw HostError(std::string("cannot open the X display ") + name);
    case DisplayOpening::opened:
        break;
    }
    Display* display = opening.display;
    XSetErrorHandler(&noteError);
    return std::unique_ptr<EditorWindow>(new EditorWindow(display));
}

EditorWindow::~EditorWindow() {
    if (closed)
        return;
    if (window && !lost && !windowGone)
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
    // The editor's window inside it too: whoever destroys that ends the session.
    XSelectInput(display, window, StructureNotifyMask | SubstructureNotifyMask);
    XMapWindow(display, window);
    XSync(display, False);
    closeAtom = deleteWindow;
    return !lost;
}

std::string EditorWindow::run(EditorSession& session, const EndSignals& signals) {
    hostsdk::HostProcess* process = session.process();
    int32_t width = 0, height = 0;
    check(process, process->GetViewSize(&width, &height), "the plug-in has no view");
    if (width <= 0 || height <= 0)
        throw HostError("the plug-in's view has no size");
    session.noteOpeningValues();
    const std::string destroyed = "another X client destroyed the editor's window";
    // Before the editor is in it, a lost connection cannot be told from the server gone.
    if (!show(session.plugInName(), width, height))
        return lossMessage(true);
    signals.progressed();

    OpaqueWindowPtr record;
    record.nativeWindow = window;
    record.displayName = DisplayString(display);
    OpaqueGrafPtr port{&record};
    if (const int32_t result = process->OpenView(&port); result != 0) {
        // The editor's own connection may be the first to see the server go.
        if (displayLost())
            return lossMessage(true);
        if (windowDestroyed())
            return destroyed;
        check(process, result, "the editor cannot open");
    }
    signals.progressed();
    AudioThread audio(session);
    Watch watch(*this, signals, [&audio] { return audio.failed(); });
    std::string failure;
    bool editorLost = false;
    hostsdk::ViewEvents* events = record.events;
    const auto dispatch = [&] {
        const int32_t result = events->Dispatch();
        if (result == cPlugInErrDisplayLost)
            editorLost = true;
        else if (result != 0)
            failure = std::string("the editor failed: ") + events->GetLastError();
    };
    // Also for a session that ended before the loop's first round (the editor's connection
    // killed as it opened): the editor says what happened.
    while (watch.ending() == Ending::none && failure.empty() && !editorLost) {
        events = record.events;
        pollfd fds[2] = {{watch.descriptor(), POLLIN, 0},
                         {events ? events->GetDescriptor() : -1, POLLIN, 0}};
        int timeout = events ? events->GetTimeout() : -1;
        timeout = timeout < 0 ? cLongestWait : std::min(timeout, cLongestWait);
        poll(fds, 2, timeout);
        if (events)
            dispatch();
    }
    watch.stop();
    signals.progressed();
    const Ending ending = watch.ending();
    // A client whose connection the server cuts loses its windows with it: the editor's loss,
    // not the destroyed window, says what happened.
    if (ending == Ending::destroyed && failure.empty() && !editorLost && events)
        dispatch();
    // The editor's own connection may be the first to see the server go; once ours is lost, the
    // editor's tells whether the server went. A round that hands out what was queued before the
    // loss reads nothing new: the next one does.
    const bool ownLost = displayLost();
    for (int round = 0; round < 2 && ownLost && failure.empty() && !editorLost && events; ++round)
        dispatch();
    signals.progressed();
    process->CloseView();
    signals.progressed();
    audio.stop();
    if (!displayLost() && !windowGone) {
        XDestroyWindow(display, window);
        XSync(display, False);
    }
    window = 0;
    signals.progressed();
    if (ownLost || editorLost)
        return lossMessage(ownLost && editorLost);
    if (!failure.empty())
        return failure;
    switch (ending) {
    case Ending::destroyed:
        return destroyed;
    case Ending::signal:
        return "ended by " + EndSignals::name(signals.caught());
    case Ending::audioFailed:
        return audio.error();
    default:
        return "";
    }
}

} // namespace plughost

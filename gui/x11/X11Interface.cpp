/*
 * Runs the X11 side of an editor: it creates the toolkit's platform objects and drives their
 * events and timers from one thread of control. Either the host's call to processEvents or a
 * nested runModal waits on the X socket, then dispatchEvents hands queued events to the modal
 * handlers or the root control and runs the due timers. Any handler may destroy the interface, so
 * the loops check that it is alive before touching a member again. Once the connection is lost,
 * they send nothing more.
 */
#include "gui/x11/X11Interface.h"

#include <poll.h>

#include <algorithm>
#include <climits>
#include <limits>

#include "foundation/System.h"
#include "foundation/UpdatedObject.h"
#include "gui/FreeTypeText.h"
#include "gui/x11/X11Bitmap.h"
#include "gui/x11/X11Connection.h"
#include "gui/x11/X11Dialogs.h"
#include "gui/x11/X11MessageBox.h"
#include "gui/x11/X11PopupMenu.h"
#include "gui/x11/X11Root.h"

namespace gui {

// The timers run on the monotonic clock; a timer that fell behind (the loop was blocked) fires
// once and keeps its period from then on.
class X11Interface::Schedule : public TimerSchedule {
public:
    int64_t getTime() const override { return monotonicMilliseconds(); }
    bool runDue() { return TimerSchedule::runDue(getTime(), true); }
};

namespace {

// Holds its own reference to the monitor, so a loop on the stack can still ask the question after
// a handler has destroyed the interface.
class AliveCheck {
public:
    explicit AliveCheck(FreeMonitor* monitor) : monitor(monitor) { monitor->addRef(); }
    ~AliveCheck() { monitor->release(); }
    AliveCheck(const AliveCheck&) = delete;
    AliveCheck& operator=(const AliveCheck&) = delete;
    bool operator()() const { return monitor->isAlive(); }

private:
    FreeMonitor* monitor;
};

// The events that still reach the windows beneath a modal one, so that these keep repainting;
// keys, buttons and motion are not among them.
bool isDrawingEvent(const XEvent& event) {
    switch (event.type) {
    case Expose:
    case GraphicsExpose:
    case NoExpose:
    case ConfigureNotify:
    case MapNotify:
    case UnmapNotify:
    case DestroyNotify:
        return true;
    default:
        return false;
    }
}

// Climbs the window tree to the ancestor directly below the root: for root > A > B > window it
// returns A. When a query fails, the last window reached is the answer.
Window findTopLevel(const X11Connection& connection, Window window) {
    for (;;) {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (connection.isLost() ||
            !XQueryTree(connection.display, window, &root, &parent, &children, &count))
            return window;
        if (children)
            XFree(children);
        if (parent == root || parent == 0)
            return window;
        window = parent;
    }
}

} // namespace

X11Interface::X11Interface(unsigned long parentWindow, const Rect& bounds,
                           const std::string& displayName)
    : connection(std::make_unique<X11Connection>(displayName)),
      schedule(std::make_unique<Schedule>()), freeMonitor(new FreeMonitor()) {
    {
        // The parent belongs to the host and may already be gone; the trap turns the resulting X
        // error into a failed query.
        X11ErrorTrap trap(*connection);
        topLevelWindow = findTopLevel(*connection, parentWindow);
    }
    rootControl = new X11Root(this, parentWindow, bounds);
    registerMessageBoxHost();
}

// The owner gives up its share instead of deleting the monitor, since an AliveCheck further up the
// stack may still hold a reference.
void X11Interface::MonitorRelease::operator()(FreeMonitor* monitor) const {
    monitor->releaseByOwner();
}

X11Interface::~X11Interface() {
    unregisterMessageBoxHost();
    // A modal loop still running further up the stack sees the interface gone.
    freeMonitor.reset();
    // The components go while the connection and the schedule they use still exist.
    destroyComponents();
}

void X11Interface::captureMouse(Control* control) {
    if (rootControl)
        rootControl->setCaptureTarget(control);
}

Bitmap* X11Interface::createBitmap() {
    return new X11Bitmap();
}

PopupMenu* X11Interface::createPopupMenu() {
    return new X11PopupMenu(this);
}

SaveDialog* X11Interface::createSaveDialog() {
    return new X11SaveDialog(this);
}

SelectFolderDialog* X11Interface::createSelectFolderDialog() {
    return new X11SelectFolderDialog(this);
}

Text* X11Interface::createText() {
    return new FreeTypeText(createBitmap());
}

Timer* X11Interface::createTimer() {
    return new ScheduledTimer(this, *schedule);
}

Control* X11Interface::getWindow() {
    return rootControl;
}

void X11Interface::showMessage(const std::string& text) {
    showMessageDialog(text);
}

void X11Interface::showMessageBox(const std::string& text) {
    X11MessageBox box(this, text);
    // Boxes can nest, so the outer one is remembered here and put back only when run() returns
    // true; otherwise the member is not touched.
    X11MessageBox* outer = openMessageBox;
    openMessageBox = &box;
    if (box.run())
        openMessageBox = outer;
}

int X11Interface::getFileDescriptor() const {
    return connection->getFileDescriptor();
}

// In the form poll() takes: -1 without a timer, 0 for one overdue. A timer due at 5000 gives 20 at
// time 4980 and 0 at 5030.
int X11Interface::getTimeout() const {
    const int64_t next = schedule->getNextDue();
    if (next == std::numeric_limits<int64_t>::max())
        return -1;
    return int(std::clamp<int64_t>(next - monotonicMilliseconds(), 0, INT_MAX));
}

bool X11Interface::isDisplayLost() const {
    return connection->isLost();
}

TimerSchedule& X11Interface::getSchedule() {
    return *schedule;
}

unsigned long X11Interface::getEditorWindow() const {
    return rootControl ? rootControl->getWindowId() : 0;
}

unsigned long X11Interface::getTopLevelWindow() const {
    return topLevelWindow;
}

void X11Interface::rootControlDeleted(X11Root* root) {
    if (rootControl == root)
        rootControl = nullptr;
}

// At most what is queued when it starts: a window that keeps invalidating itself while it
// paints cannot hold the loop here. A handler may take events from the queue itself (a burst
// of drags, a modal loop), so the queue is asked again before each event.
void X11Interface::dispatchEvents() {
    if (connection->isLost())
        return;
    AliveCheck alive(freeMonitor.get());
    Display* display = connection->display;
    // XPending also reads from the socket and sets the limit; QueuedAlready only looks at the
    // queue. With 5 pending and 3 taken by the first handler, the loop ends after 2 rounds instead
    // of blocking in XNextEvent.
    for (int pending = XPending(display);
         pending > 0 && !connection->isLost() && XEventsQueued(display, QueuedAlready) > 0;
         --pending) {
        XEvent event;
        XNextEvent(display, &event);
        dispatchEvent(event);
        if (!alive())
            return;
    }
    // alive() has to be asked before connection, which is a member and gone with the interface.
    if (!schedule->runDue() || !alive() || connection->isLost())
        return;
    XFlush(display);
}

void X11Interface::dispatchEvent(XEvent& event) {
    if (!modalStack.empty()) {
        // Null when abandonModal has cleared the entry; its loop has not unwound yet, and input is
        // still held back until it does.
        ModalHandler* inner = modalStack.back();
        if (inner && inner->handleEvent(event))
            return;
        if (!isDrawingEvent(event))
            return; // the modal window holds the input
        // A copy, because a handler that starts a modal loop of its own grows modalStack and would
        // invalidate the iterators.
        const std::vector<ModalHandler*> outer(modalStack.begin(), modalStack.end() - 1);
        for (auto it = outer.rbegin(); it != outer.rend(); ++it)
            if (*it && (*it)->handleEvent(event))
                return;
    }
    if (rootControl && event.xany.window == rootControl->getWindowId())
        rootControl->handleEvent(event);
}

void X11Interface::processEvents(int maxWaitMilliseconds) {
    waitAndDispatch(maxWaitMilliseconds, nullptr);
}

bool X11Interface::waitAndDispatch(int maxWaitMilliseconds, ModalHandler* modal) {
    AliveCheck alive(freeMonitor.get());
    Display* display = connection->display;
    if (connection->isLost())
        return alive();
    // Requests still in Xlib's buffer would otherwise wait out the poll, and so would the events
    // they cause.
    XFlush(display);
    // Events Xlib has already read no longer show on the socket, so polling now could sleep with
    // work in the queue.
    if (XEventsQueued(display, QueuedAlready) == 0) {
        int timeout = getTimeout();
        // The shorter wait wins, negative meaning no limit: timer 20 and maximum 5 give 5, timer
        // -1 and maximum 50 give 50.
        if (maxWaitMilliseconds >= 0 && (timeout < 0 || maxWaitMilliseconds < timeout))
            timeout = maxWaitMilliseconds;
        pollfd descriptors[2] = {{connection->getFileDescriptor(), POLLIN, 0}, {-1, POLLIN, 0}};
        const int extra = modal ? modal->getWaitDescriptor() : -1;
        descriptors[1].fd = extra;
        // Any result bit counts, not just POLLIN: a pipe whose writer has closed may report
        // POLLHUP alone, and the handler must read it to notice the end.
        if (poll(descriptors, extra >= 0 ? 2 : 1, timeout) > 0 && extra >= 0 &&
            descriptors[1].revents != 0)
            modal->descriptorReady();
    }
    dispatchEvents();
    return alive();
}

// True means only that the interface still exists. The loop also ends when the handler is
// abandoned, the window is hidden or the display is lost, so a caller that needs an answer asks
// isDone() as well.
bool X11Interface::runModal(ModalHandler& handler) {
    AliveCheck alive(freeMonitor.get());
    // An index stays valid when nested loops push further handlers and the vector reallocates.
    const size_t depth = modalStack.size();
    modalStack.push_back(&handler);
    // A host that destroys its window (closed while a menu is open) ends the loop as dismissed.
    while (modalStack[depth] && !modalStack[depth]->isDone() && !connection->isLost() &&
           !(rootControl && !rootControl->isShowing()))
        if (!waitAndDispatch(-1, modalStack[depth]))
            return false;
    modalStack.erase(modalStack.begin() + std::ptrdiff_t(depth));
    if (!connection->isLost())
        XFlush(connection->display);
    return alive();
}

// Clears the entry rather than erasing it, which would shift the indices that running loops hold.
// The loop concerned finds the null, stops and removes its own entry.
void X11Interface::abandonModal(ModalHandler* handler) {
    std::replace(modalStack.begin(), modalStack.end(), handler,
                 static_cast<ModalHandler*>(nullptr));
}

} // namespace gui

#include "gui/x11/X11Root.h"

#include <algorithm>
#include <stdexcept>

#include "gui/x11/X11Bitmap.h"
#include "gui/x11/X11Connection.h"
#include "gui/x11/X11Interface.h"

namespace gui {

namespace {

unsigned int atLeastOne(int size) {
    return unsigned(std::max(size, 1));
}

// Looks through the queue without taking anything: is a release of button 1 waiting there?
struct ReleaseSearch {
    Window window;
    bool found;
};

Bool findRelease(Display*, XEvent* event, XPointer argument) {
    auto* search = reinterpret_cast<ReleaseSearch*>(argument);
    if (event->type == ButtonRelease && event->xbutton.window == search->window &&
        event->xbutton.button == Button1)
        search->found = true;
    return False;
}

} // namespace

X11Root::X11Root(X11Interface* userInterface, unsigned long parentWindow, const Rect& area)
    : PlatformRoot(userInterface, new X11Bitmap(), userInterface->onMouseUp,
                   userInterface->getSchedule(), area),
      x11Interface(userInterface), connection(userInterface->getConnection()),
      visual(std::make_unique<X11Visual>()) {
    // On a lost connection the root has no window: the interface says the display is lost.
    Display* display = connection.display;
    const Rect& r = bounds;
    XSetWindowAttributes attributes;
    attributes.background_pixmap = None; // the bitmap covers every pixel: no flashing
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | Button1MotionMask |
                            StructureNotifyMask;
    X11ErrorTrap trap(connection);
    if (connection.isLost())
        return;
    window = XCreateWindow(display, parentWindow, r.left, r.top, atLeastOne(r.getWidth()),
                           atLeastOne(r.getHeight()), 0, CopyFromParent, InputOutput,
                           CopyFromParent, CWBackPixmap | CWEventMask, &attributes);
    const bool failed = trap.failed();
    if (connection.isLost())
        return;
    if (failed)
        throw std::runtime_error("cannot make the editor window in the host's window");
    windowExists = true;
    *visual = connection.describeVisual(window);
    if (connection.isLost())
        return;
    gc = XCreateGC(display, window, 0, nullptr);
    XMapWindow(display, window);
    XFlush(display);
}

X11Root::~X11Root() {
    if (isShowing()) {
        // The host may have destroyed its window, and ours with it, already.
        X11ErrorTrap trap(connection);
        if (!connection.isLost())
            XDestroyWindow(connection.display, window);
    }
    if (gc)
        XFreeGC(connection.display, gc);
    x11Interface->rootControlDeleted(this);
}

bool X11Root::isShowing() const {
    return windowExists && !connection.isLost();
}

void X11Root::resized() {
    PlatformRoot::resized();
    if (isShowing()) {
        const Rect& r = bounds;
        XMoveResizeWindow(connection.display, window, r.left, r.top, atLeastOne(r.getWidth()),
                          atLeastOne(r.getHeight()));
    }
}

bool X11Root::handleEvent(XEvent& event) {
    switch (event.type) {
    case Expose:
        drawWindow(Rect(Point(event.xexpose.x, event.xexpose.y), event.xexpose.width,
                        event.xexpose.height));
        return true;
    case DestroyNotify:
        if (event.xdestroywindow.window == window)
            windowExists = false;
        return true;
    case ButtonPress: {
        if (event.xbutton.button != Button1)
            return true; // the wheel and the other buttons are not presses
        const XButtonEvent& b = event.xbutton;
        const int count = clicks.press(b.time, Point(b.x_root, b.y_root));
        const ShiftState shift =
            getX11ShiftState(b.state, count, connection.altMask, connection.superMask);
        if (!handleMouseDown(Point(b.x, b.y), shift))
            return false;
        // Someone else took the release while the press was handled (a grab of the host, a
        // modal loop): the press still ends.
        if (getMouseState() == cPressed && !isButtonStillDown())
            return handleSwallowedMouseUp(shift);
        return true;
    }
    case ButtonRelease: {
        if (event.xbutton.button != Button1)
            return true;
        const XButtonEvent& b = event.xbutton;
        return handleMouseUp(
            Point(b.x, b.y),
            getX11ShiftState(b.state, clicks.getCount(), connection.altMask, connection.superMask));
    }
    case MotionNotify: {
        // Only the latest position of a burst matters; nothing else is overtaken.
        XEvent next;
        while (XEventsQueued(connection.display, QueuedAlready) > 0) {
            XPeekEvent(connection.display, &next);
            if (next.type != MotionNotify || next.xmotion.window != window)
                break;
            XNextEvent(connection.display, &event);
        }
        const XMotionEvent& m = event.xmotion;
        return handleMouseDragged(
            Point(m.x, m.y),
            getX11ShiftState(m.state, clicks.getCount(), connection.altMask, connection.superMask));
    }
    default:
        return true;
    }
}

bool X11Root::isButtonStillDown() {
    if (!isShowing())
        return false;
    Window rootReturn, childReturn;
    int rootX, rootY, x, y;
    unsigned int mask = 0;
    // A round trip: a release that happened before the answer is in the queue afterwards.
    XQueryPointer(connection.display, window, &rootReturn, &childReturn, &rootX, &rootY, &x, &y,
                  &mask);
    if (connection.isLost())
        return false;
    if (mask & Button1Mask)
        return true;
    ReleaseSearch search{window, false};
    XEvent unused;
    XCheckIfEvent(connection.display, &unused, &findRelease, reinterpret_cast<XPointer>(&search));
    return search.found;
}

bool X11Root::getPointer(Point& windowPoint) {
    if (!isShowing())
        return false;
    Window rootReturn, childReturn;
    int rootX, rootY, x, y;
    unsigned int mask;
    if (!XQueryPointer(connection.display, window, &rootReturn, &childReturn, &rootX, &rootY, &x,
                       &y, &mask))
        return false; // on another screen
    windowPoint = Point(x, y);
    return true;
}

// The server answers with an Expose of the area; the window keeps its pixels meanwhile.
void X11Root::requestRedraw(const Rect& r) {
    const Rect visible = intersection(r, getClientRect());
    if (!isShowing() || visible.isEmpty())
        return;
    XClearArea(connection.display, window, visible.left, visible.top, unsigned(visible.getWidth()),
               unsigned(visible.getHeight()), True);
}

void X11Root::blit(const Rect& area) {
    if (!isShowing())
        return;
    connection.putImage(window, gc, *visual, static_cast<const X11Bitmap&>(*getBitmap()), area,
                        Point(0, 0));
}

} // namespace gui

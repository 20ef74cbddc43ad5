/*
 * Keeps an X window and a bitmap of the same size together. After create the owner paints into the
 * bitmap and maps the window itself; the first Expose marks it shown and copies the exposed part,
 * and from then on drawAll pushes later changes. The connection is held by reference and must
 * outlive the window unless abandon is called.
 */
#include "gui/x11/X11OwnWindow.h"

#include <algorithm>

namespace gui {

X11OwnWindow::~X11OwnWindow() {
    destroy();
}

void X11OwnWindow::create(const Rect& area, bool overrideRedirect, long eventMask) {
    // Lets create be called again: an earlier window and its graphics context are released first.
    destroy();
    Display* display = connection.display;
    screenRect = area;
    // X refuses windows with a zero width or height, so an empty area still gets one pixel each
    // way.
    bitmap.resize(std::max(area.getWidth(), 1), std::max(area.getHeight(), 1));
    XSetWindowAttributes attributes;
    // Without a background the server does not clear exposed parts before the bitmap is copied
    // there.
    attributes.background_pixmap = None;
    attributes.override_redirect = overrideRedirect ? True : False;
    attributes.save_under = overrideRedirect ? True : False;
    attributes.event_mask = eventMask | ExposureMask | StructureNotifyMask;
    window = XCreateWindow(
        display, connection.rootWindow, area.left, area.top, unsigned(bitmap.getWidth()),
        unsigned(bitmap.getHeight()), 0, CopyFromParent, InputOutput, CopyFromParent,
        CWBackPixmap | CWOverrideRedirect | CWSaveUnder | CWEventMask, &attributes);
    gc = XCreateGC(display, window, 0, nullptr);
    visual = connection.describeVisual(window);
    shown = false;
}

void X11OwnWindow::destroy() {
    // Repeated calls do nothing, so the destructor may follow an explicit destroy.
    if (!window)
        return;
    XFreeGC(connection.display, gc);
    if (!connection.isLost()) {
        XDestroyWindow(connection.display, window);
        XFlush(connection.display);
    }
    window = 0;
    gc = nullptr;
    shown = false;
}

bool X11OwnWindow::handleWindowEvent(const XEvent& event) {
    if (!window || event.xany.window != window)
        return false;
    if (event.type == Expose && !connection.isLost()) {
        shown = true;
        connection.putImage(window, gc, visual, bitmap,
                            Rect(Point(event.xexpose.x, event.xexpose.y), event.xexpose.width,
                                 event.xexpose.height),
                            Point(0, 0));
    }
    return true;
}

void X11OwnWindow::drawAll() {
    // Before the first Expose nothing needs sending, because that event copies the bitmap anyway.
    if (window && shown)
        connection.putImage(window, gc, visual, bitmap, bitmap.getRect(), Point(0, 0));
}

} // namespace gui

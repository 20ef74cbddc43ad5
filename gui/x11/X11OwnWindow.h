#pragma once

#include <X11/Xlib.h>

#include "gui/Geometry.h"
#include "gui/x11/X11Bitmap.h"
#include "gui/x11/X11Connection.h"

namespace gui {

// A top-level window of the backend (a menu level, a message box) drawn by our rasteriser: the
// picture is painted into its bitmap and blitted on Expose.
class X11OwnWindow {
public:
    explicit X11OwnWindow(X11Connection& connection) : connection(connection) {}
    ~X11OwnWindow();
    X11OwnWindow(const X11OwnWindow&) = delete;
    X11OwnWindow& operator=(const X11OwnWindow&) = delete;

    // Makes the window at area (screen coordinates) with its bitmap of that size. An
    // override-redirect window is placed by us alone (menus); the others are managed.
    void create(const Rect& area, bool overrideRedirect, long eventMask);
    void destroy();
    // The connection is gone: the window went with it, nothing is sent any more.
    void abandon() { window = 0; }

    Window getWindow() const { return window; }
    const Rect& getScreenRect() const { return screenRect; }
    X11Bitmap& getBitmap() { return bitmap; }
    bool isShown() const { return shown; }

    // Takes the events of this window (false for others); an Expose draws the bitmap there.
    bool handleWindowEvent(const XEvent& event);
    // The whole bitmap to the window, after a change of the picture.
    void drawAll();

private:
    X11Connection& connection;
    Window window = 0;
    GC gc = nullptr;
    X11Visual visual;
    X11Bitmap bitmap;
    Rect screenRect;
    bool shown = false;
};

} // namespace gui

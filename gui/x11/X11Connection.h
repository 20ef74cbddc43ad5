#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <string>

#include "gui/Geometry.h"

namespace gui {

class X11Bitmap;

// How the pixels of one window's visual are made from a colour.
struct X11Visual {
    Visual* visual = nullptr;
    int depth = 0;
    unsigned long redMask = 0;
    unsigned long greenMask = 0;
    unsigned long blueMask = 0;
    // The visual takes the toolkit's X11 pixels (b, g, r, x in memory) as they are.
    bool direct = false;
};

// Our own connection to the X server, separate from the host's, with what every window of the
// backend needs: the visual facts, the atoms, the modifier bits of Alt and Super, and the blit.
class X11Connection {
public:
    // Throws std::runtime_error when the display cannot be opened, also when the server goes
    // away while the connection is being set up. "" opens $DISPLAY. A server that goes away
    // later leaves the connection lost, nothing more asked of it. The process's Xlib handlers are
    // as they were once the constructor returns.
    explicit X11Connection(const std::string& displayName);
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    Display* const display;
    const int screen;
    const Window rootWindow;
    Atom wmProtocols;
    Atom wmDeleteWindow;
    Atom wmWindowType;
    Atom wmWindowTypeDialog;
    Atom wmWindowTypePopupMenu;
    unsigned int altMask = Mod1Mask;
    unsigned int superMask = Mod4Mask;

    int getFileDescriptor() const { return ConnectionNumber(display); }
    // The server went away (killed, or the link to it broke). Only seen when the process's Xlib
    // I/O error handler returns, as a host that wants to outlive its display sets it; Xlib's own
    // handler ends the process. From then on nothing is sent: Xlib keeps what it is given
    // without flushing it, and a request that no longer fits its buffer crashes. Only what frees
    // memory (XFreeGC, XCloseDisplay) is still called.
    bool isLost() const { return lost; }
    Rect getScreenRect() const;
    X11Visual describeVisual(Window window) const;

    // The bitmap's pixels in area go to the window at the same place offset by at; alpha is
    // ignored, the window receives opaque pixels.
    void putImage(Window window, GC gc, const X11Visual& visual, const X11Bitmap& bitmap,
                  const Rect& area, const Point& at) const;

private:
    static void connectionLost(Display*, void* connection);
    void findModifierMasks();

    bool lost = false;
};

// Catches the X errors of the requests made while it lives (a window the host destroyed
// already, say) instead of letting Xlib's default handler end the process. On a lost connection
// it waits for nothing.
class X11ErrorTrap {
public:
    explicit X11ErrorTrap(const X11Connection& connection);
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;
    bool failed(); // waits for the server's answers first

private:
    void sync();

    const X11Connection& connection;
    int errorsBefore;
};

// Milliseconds of the monotonic clock.
int64_t monotonicMilliseconds();

} // namespace gui

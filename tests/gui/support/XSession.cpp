/*
 * Opens a locked connection to an X server, maps a host window and drives the pointer and keyboard
 * through XTest. The other members use the connection and so need an open that succeeded. Each
 * input call waits for the server, while the events it causes still have to be handled by the
 * interface, which the two free functions do by running its event loop. Pixels are read singly, or
 * as a whole window kept for later lookups.
 */
#include "XSession.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <unistd.h>

#include <cstdlib>

#include "gui/x11/X11Connection.h"
#include "gui/x11/X11Interface.h"
#include "gui/x11/X11Root.h"
#include "support/XDisplayLock.h"

namespace guitest {

XSession::~XSession() {
    // Open may have stopped at any step, so each resource is checked. The window goes before its
    // connection, and the lock last, so no other test gets the display while this one still uses
    // it.
    if (display) {
        if (host)
            XDestroyWindow(display, host);
        XCloseDisplay(display);
    }
    if (lock >= 0)
        close(lock); // releases the lock
}

std::string XSession::open(int hostWidth, int hostHeight) {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        return "no X server: DISPLAY is not set (run the tests through scripts/with-xvfb)";
    // Locked before connecting and kept in a member, so the destructor releases it even when a
    // later step fails.
    lock = lockXDisplay(name);
    if (lock < 0)
        return "cannot lock the X display for this test";
    display = XOpenDisplay(name);
    if (!display)
        return std::string("no X server: cannot open display ") + name;
    int event, error, major, minor;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor))
        return "the X server lacks the XTEST extension";
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes;
    attributes.override_redirect = True; // placed at the top-left whatever manages the screen
    attributes.background_pixel = WhitePixel(display, screen);
    // Selected at creation, before the window is mapped, or the MapNotify awaited below would
    // never be delivered.
    attributes.event_mask = StructureNotifyMask;
    host = XCreateWindow(display, RootWindow(display, screen), 0, 0, unsigned(hostWidth),
                         unsigned(hostHeight), 0, CopyFromParent, InputOutput, CopyFromParent,
                         CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
    XMapRaised(display, host);
    XEvent e;
    do
        XWindowEvent(display, host, StructureNotifyMask, &e);
    while (e.type != MapNotify);
    // The pointer starts away from every window of the test.
    moveTo(gui::Point(DisplayWidth(display, screen) - 1, DisplayHeight(display, screen) - 1));
    return "";
}

void XSession::moveTo(const gui::Point& p) {
    XTestFakeMotionEvent(display, DefaultScreen(display), p.x, p.y, CurrentTime);
    XSync(display, False);
}

void XSession::button(unsigned int number, bool down) {
    XTestFakeButtonEvent(display, number, down ? True : False, CurrentTime);
    XSync(display, False);
}

void XSession::click(const gui::Point& p) {
    moveTo(p);
    button(1, true);
    button(1, false);
}

void XSession::key(const char* keysymName) {
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(keysymName));
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XSync(display, False);
}

void XSession::holdKey(const char* keysymName, bool down) {
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(keysymName));
    XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime);
    XSync(display, False);
}

gui::Point XSession::screenOrigin(unsigned long window) const {
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return gui::Point(x, y);
}

namespace {

// Takes the value as 0xRRGGBB: 0x5A6428 gives 90, 100, 40.
gui::Color colourOf(unsigned long value) {
    return gui::Color((value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff, 255);
}

} // namespace

gui::Color XSession::pixel(unsigned long window, const gui::Point& p) const {
    XImage* image = XGetImage(display, window, p.x, p.y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return gui::Color();
    const gui::Color c = colourOf(XGetPixel(image, 0, 0));
    XDestroyImage(image);
    return c;
}

void XSession::readWindow(unsigned long window, int w, int h) {
    // Zeroed first, so a failed read leaves opaque black pixels rather than those of an earlier
    // window.
    pixels.assign(size_t(w) * size_t(h), 0);
    width = w;
    XImage* image = XGetImage(display, window, 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!image)
        return;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[size_t(y) * size_t(w) + size_t(x)] = uint32_t(XGetPixel(image, x, y));
    XDestroyImage(image);
}

gui::Color XSession::readPixel(int x, int y) const {
    // Rows follow one another: with a width of 300, point (5, 2) is entry 2 * 300 + 5 = 605.
    return colourOf(pixels[size_t(y) * size_t(width) + size_t(x)]);
}

bool pumpUntil(gui::X11Interface& ui, const std::function<bool()>& done, int rounds) {
    for (int i = 0; i < rounds; ++i) {
        if (done())
            return true;
        XSync(ui.getConnection().display, False);
        ui.processEvents(10);
    }
    // The last round may have fulfilled the condition, so it is tested once more.
    return done();
}

void settle(gui::X11Interface& ui) {
    Display* display = ui.getConnection().display;
    for (int i = 0; i < 100; ++i) {
        XSync(display, False);
        // Both must hold: no event waiting and no area left to redraw. An interface without a root
        // control has nothing to redraw.
        if (XPending(display) == 0 &&
            (!ui.getRootControl() || ui.getRootControl()->getRedrawRect().isEmpty()))
            return;
        ui.processEvents(0);
    }
}

} // namespace guitest

#pragma once

// What the X11 tests need of an X server: the display named by $DISPLAY (scripts/with-xvfb
// starts a private Xvfb for the suite), held by one test process at a time since pointer input
// and window stacking are shared, a host window mapped at the screen's top-left, XTest input
// and the window's pixels read back.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gui/Color.h"
#include "gui/Geometry.h"

typedef struct _XDisplay Display;

namespace gui {
class X11Interface;
}

namespace guitest {

class XSession {
public:
    XSession() = default;
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    // "" when the server can be used, else why not; the test then skips with that reason.
    std::string open(int hostWidth, int hostHeight);

    Display* getDisplay() const { return display; }
    unsigned long getHost() const { return host; }

    // XTest input at screen coordinates, sent and processed by the server when they return.
    void moveTo(const gui::Point& screenPoint);
    void button(unsigned int number, bool down);
    void click(const gui::Point& screenPoint);
    void key(const char* keysymName); // pressed and released
    void holdKey(const char* keysymName, bool down);

    // Where a window's top-left lies on the screen.
    gui::Point screenOrigin(unsigned long window) const;
    // The window's pixel read back with XGetImage, as an opaque colour.
    gui::Color pixel(unsigned long window, const gui::Point& p) const;
    // Every pixel of the window's w x h area; readPixel(x, y) afterwards.
    void readWindow(unsigned long window, int w, int h);
    gui::Color readPixel(int x, int y) const;

private:
    Display* display = nullptr;
    unsigned long host = 0;
    int lock = -1;
    int width = 0;
    std::vector<uint32_t> pixels;
};

// Runs the interface's event loop until done() holds, at most rounds times 10 ms of waiting
// (a bound that only stops a broken test from hanging, not a timing check). True when done.
bool pumpUntil(gui::X11Interface& ui, const std::function<bool()>& done, int rounds = 500);
// Lets the server deliver what the interface asked for (drawing, invalidations) and handles
// it, until nothing is left to draw.
void settle(gui::X11Interface& ui);

} // namespace guitest

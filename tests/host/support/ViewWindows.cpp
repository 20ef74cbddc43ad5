#include "host/support/ViewWindows.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace host_test {

X11HostWindow::~X11HostWindow() {
    if (display) {
        if (host.window.nativeWindow)
            XDestroyWindow(display, host.window.nativeWindow);
        XCloseDisplay(display);
    }
}

std::string X11HostWindow::open(int width, int height) {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        return "no X display (DISPLAY is not set)";
    display = XOpenDisplay(nullptr);
    if (!display)
        return std::string("the X display ") + name + " cannot be opened";
    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, unsigned(width),
                                        unsigned(height), 0, 0, 0);
    XMapWindow(display, window);
    XSync(display, False);
    host.window.nativeWindow = window;
    host.window.displayName = DisplayString(display);
    return "";
}

} // namespace host_test

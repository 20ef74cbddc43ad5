#pragma once

// Host windows for the editor view: offscreen (the host's pixels) or on an X server.

#include "hostsdk/Carbon.h"

#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace host_test {

// A window record with its port and, when offscreen, its pixels.
struct HostWindow {
    OpaqueWindowPtr window;
    OpaqueGrafPtr port{&window};
    std::vector<unsigned char> pixels;

    // An offscreen window of width x height pixels, every byte `fill`.
    static void makeOffscreen(HostWindow& w, int width, int height, unsigned char fill = 7) {
        w.pixels.assign(size_t(width) * size_t(height) * 4, fill);
        w.window.pixels = w.pixels.data();
        w.window.width = width;
        w.window.height = height;
    }
};

// A top-level window on the display named by $DISPLAY, mapped; it skips where there is none.
class X11HostWindow {
public:
    X11HostWindow() = default;
    ~X11HostWindow();
    X11HostWindow(const X11HostWindow&) = delete;
    X11HostWindow& operator=(const X11HostWindow&) = delete;

    // "" when made, else why not.
    std::string open(int width, int height);
    Display* getDisplay() const { return display; }

    HostWindow host;

private:
    Display* display = nullptr;
};

} // namespace host_test

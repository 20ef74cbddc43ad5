#pragma once

// Host windows for the editor view: offscreen (the host's pixels) or on an X server.

#include "gui/Geometry.h"
#include "hostsdk/Carbon.h"
#include "hostsdk/plugin/ProcessHost.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class DigiPluginAdapter;
class DigiPluginGroup;
class GenericPluginInterface;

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

// A process of the product's stand-in group on the built bundle's resources, reached as the
// host reaches it and from inside; released when it goes unless released before.
struct ProductProcess {
    ProductProcess();
    ~ProductProcess();
    ProductProcess(const ProductProcess&) = delete;
    ProductProcess& operator=(const ProductProcess&) = delete;
    void release();

    std::unique_ptr<DigiPluginGroup> group;
    hostsdk::HostProcess* host = nullptr;
    DigiPluginAdapter* adapter = nullptr;
    int32_t width = 0; // the view's size
    int32_t height = 0;
};

// The centre of a knob-like parameter control of an open editor (at least 20 pixels each way,
// its own parameter at its centre), and its parameter, found by asking the editor over its
// width x height window.
std::optional<std::pair<gui::Point, int>> findParameterControl(GenericPluginInterface* editor,
                                                               int width, int height);

} // namespace host_test

#include "host/support/ViewWindows.h"

#include "editor/GenericPluginInterface.h"
#include "host/rtas/DigiPluginAdapter.h"
#include "host/rtas/DigiPluginGroup.h"
#include "host/support/ProductEngine.h"
#include "hostsdk/EffectType.h"
#include "plugin/GenericPluginSettings.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <map>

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

ProductProcess::ProductProcess() {
    useBuiltBundleResources();
    group = std::make_unique<DigiPluginGroup>();
    group->Initialize();
    CEffectProcess* process = group->FindEffectType(fourCharCode("QDsk"))->CreateProcess(0);
    host = hostsdk::createProcessHost(process, nullptr);
    adapter = dynamic_cast<DigiPluginAdapter*>(process);
    // The hint would cover part of the window on a first run; pictures compared must show the
    // same.
    GenericPlugin::sSettings->showWelcomeHint = false;
    host->GetViewSize(&width, &height);
}

ProductProcess::~ProductProcess() {
    release();
}

void ProductProcess::release() {
    if (host)
        host->Release();
    host = nullptr;
    adapter = nullptr;
}

std::optional<std::pair<gui::Point, int>> findParameterControl(GenericPluginInterface* editor,
                                                               int width, int height) {
    struct Area {
        int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    };
    std::map<int, Area> areas;
    for (int y = 0; editor && y < height; y += 2)
        for (int x = 0; x < width; x += 2) {
            int index = editor->getParameterIndexAtPos(gui::Point(x, y));
            if (index < 0)
                continue;
            Area& a = areas[index];
            a.left = std::min(a.left, x);
            a.top = std::min(a.top, y);
            a.right = std::max(a.right, x);
            a.bottom = std::max(a.bottom, y);
        }
    for (const auto& [index, a] : areas) {
        const gui::Point centre((a.left + a.right) / 2, (a.top + a.bottom) / 2);
        if (a.right - a.left >= 20 && a.bottom - a.top >= 20 &&
            editor->getParameterIndexAtPos(centre) == index)
            return std::make_pair(centre, index);
    }
    return std::nullopt;
}

} // namespace host_test

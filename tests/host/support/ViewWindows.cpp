/*
 * Opens real X11 windows for the editor view, runs a process of the product's own engine, and
 * finds a control in its editor to click on. Failure to reach a display comes back as text, so a
 * test can skip with the reason.
 */
#include "host/support/ViewWindows.h"

#include "editor/GenericPluginInterface.h"
#include "host/rtas/DigiPluginAdapter.h"
#include "host/rtas/DigiPluginGroup.h"
#include "host/support/ProductEngine.h"
#include "hostsdk/plugin/EffectType.h"
#include "plugin/GenericPluginSettings.h"
#include "support/ControlAreas.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace host_test {

X11HostWindow::~X11HostWindow() {
    if (display) {
        // The window goes first, because destroying it needs the open connection.
        if (host.window.nativeWindow)
            XDestroyWindow(display, host.window.nativeWindow);
        XCloseDisplay(display);
    }
}

std::string X11HostWindow::open(int width, int height) {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        return "no X display (DISPLAY is not set)";
    // A null name makes Xlib use DISPLAY, checked above so the message can quote it.
    display = XOpenDisplay(nullptr);
    if (!display)
        return std::string("the X display ") + name + " cannot be opened";
    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, unsigned(width),
                                        unsigned(height), 0, 0, 0);
    XMapWindow(display, window);
    // Waits until the server has handled the create and map requests, so the window exists before
    // its id is passed on.
    XSync(display, False);
    host.window.nativeWindow = window;
    host.window.displayName = DisplayString(display);
    return "";
}

ProductProcess::ProductProcess() {
    // Must come before the group and process are made, since the engine reads its resources from
    // the registered bundle.
    useBuiltBundleResources();
    group = std::make_unique<DigiPluginGroup>();
    group->Initialize();
    CEffectProcess* process = group->FindEffectType(fourCharCode("QDsk"))->CreateProcess(0);
    host = hostsdk::createProcessHost(process, nullptr);
    adapter = dynamic_cast<DigiPluginAdapter*>(process);
    // The hint would cover part of the window on a first run; pictures compared must show the
    // same.
    GenericPlugin::sSettings->showWelcomeHint = false;
    // Asked once here; width and height keep this size even after release.
    host->GetViewSize(&width, &height);
}

ProductProcess::~ProductProcess() {
    // Runs before the members are destroyed, so the process is gone before its group.
    release();
}

void ProductProcess::release() {
    if (host)
        host->Release();
    // Cleared so that a second release, or the destructor after an early one, does nothing.
    host = nullptr;
    adapter = nullptr;
}

std::optional<std::pair<gui::Point, int>> findParameterControl(GenericPluginInterface* editor,
                                                               int width, int height) {
    if (!editor)
        return std::nullopt;
    std::vector<ControlCentre> found = findControlCentres(
        width, height, 20,
        [&](int x, int y) { return editor->getParameterIndexAtPos(gui::Point(x, y)); }, -1);
    if (found.empty())
        return std::nullopt;
    // Of several controls the first one found is returned, as its centre point and parameter
    // index.
    return std::make_pair(gui::Point(found.front().x, found.front().y), found.front().id);
}

} // namespace host_test

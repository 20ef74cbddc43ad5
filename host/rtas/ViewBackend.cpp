#include "host/rtas/ViewBackend.h"

#include "gui/PlatformRoot.h"
#include "gui/offscreen/OffscreenInterface.h"
#include "gui/x11/X11Interface.h"
#include "hostsdk/HostInterface.h"

#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

// The pending painting of the editor's root, then its bitmap inside area.
gui::PlatformRoot* rootOf(gui::UserInterface* ui) {
    return dynamic_cast<gui::PlatformRoot*>(ui->getWindow());
}

class X11Backend final : public ViewBackend {
public:
    X11Backend(WindowRef window, const gui::Rect& bounds)
        : ui(new gui::X11Interface(window->nativeWindow, bounds,
                                   window->displayName ? window->displayName : "")) {}

    gui::UserInterface* getUserInterface() const override { return ui; }
    void draw(const gui::Rect& area) override {
        if (gui::PlatformRoot* root = rootOf(ui))
            root->drawWindow(area);
    }
    int GetDescriptor() override { return ui->getFileDescriptor(); }
    int GetTimeout() override { return ui->getTimeout(); }
    // Whether the server went away or another client closed the connection is the host's to
    // tell, from its own connection.
    ComponentResult Dispatch() override {
        ui->dispatchEvents();
        return ui->isDisplayLost() ? cPlugInErrDisplayLost : noErr;
    }

private:
    gui::X11Interface* ui;
};

gui::ShiftState shiftStateOf(int modifiers) {
    gui::ShiftState shift = 0;
    if (modifiers & hostsdk::cModifierShift)
        shift |= gui::cShiftKey;
    if (modifiers & hostsdk::cModifierOption)
        shift |= gui::cOptionKey;
    if (modifiers & hostsdk::cModifierCommand)
        shift |= gui::cCommandKey;
    if (modifiers & hostsdk::cModifierControl)
        shift |= gui::cControlKey;
    if (modifiers & hostsdk::cModifierDouble)
        shift |= gui::cDoubleClick;
    return shift;
}

class OffscreenBackend final : public ViewBackend {
public:
    OffscreenBackend(WindowRef window, const gui::Rect& bounds)
        : window(window), ui(new gui::OffscreenInterface(bounds)) {}

    gui::UserInterface* getUserInterface() const override { return ui; }

    void editorOpened() override {
        if (gui::PlatformRoot* root = rootOf(ui))
            root->updateBitmap();
    }

    // The host's pixels may be smaller than the view: only what lies in both is written. The
    // picture shows what the editor knows by now: the events the engine posted since the event
    // timer last ran are delivered first, as the timer would before anyone saw the window.
    void draw(const gui::Rect& area) override {
        ui->handleEventTimer(nullptr);
        gui::PlatformRoot* root = rootOf(ui);
        if (!root)
            return;
        root->drawWindow(area);
        const gui::Rect inside = intersection(area, gui::Rect(0, 0, window->width, window->height));
        if (!window->pixels || inside.isEmpty())
            return;
        gui::Bitmap* bitmap = root->getBitmap();
        for (int y = inside.top; y < inside.bottom; ++y) {
            unsigned char* out =
                window->pixels + (size_t(y) * size_t(window->width) + size_t(inside.left)) * 4;
            for (int x = inside.left; x < inside.right; ++x, out += 4) {
                const gui::Color c = bitmap->getPixel(gui::Point(x, y));
                out[0] = c.r;
                out[1] = c.g;
                out[2] = c.b;
                out[3] = 255;
            }
        }
    }

    // Menus close without a choice and file dialogs cancel, as the offscreen interface does
    // without answers.
    ComponentResult Mouse(int action, Point where, int modifiers) override {
        const gui::Point p(where.h, where.v);
        const gui::ShiftState shift = shiftStateOf(modifiers);
        switch (action) {
        case hostsdk::cMousePress:
            ui->injectMouseDown(p, shift);
            break;
        case hostsdk::cMouseDrag:
            ui->injectMouseDrag(p, shift);
            break;
        case hostsdk::cMouseRelease:
            ui->injectMouseUp(p, shift);
            break;
        case hostsdk::cMouseHover:
            ui->hoverTo(p);
            break;
        default:
            return cPlugInErrBadArgument;
        }
        reportMessages();
        return noErr;
    }

    ComponentResult AdvanceClock(int milliseconds) override {
        if (milliseconds < 0)
            return cPlugInErrBadArgument;
        ui->advanceTime(milliseconds);
        reportMessages();
        return noErr;
    }

private:
    // Nobody sees a message box without a window: its text goes to standard error.
    void reportMessages() {
        const std::vector<std::string>& messages = ui->getMessages();
        for (; reported < messages.size(); ++reported)
            std::fprintf(stderr, "%s\n", messages[reported].c_str());
    }

    size_t reported = 0;
    WindowRef window;
    gui::OffscreenInterface* ui;
};

} // namespace

std::unique_ptr<ViewBackend> ViewBackend::make(WindowRef window, const gui::Rect& bounds) {
    if (window && window->nativeWindow)
        return std::make_unique<X11Backend>(window, bounds);
    if (window && window->pixels && window->width > 0 && window->height > 0)
        return std::make_unique<OffscreenBackend>(window, bounds);
    throw std::runtime_error("The host window has neither an X11 window nor pixels to draw into");
}

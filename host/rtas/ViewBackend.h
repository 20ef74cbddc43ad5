#pragma once

#include "gui/Geometry.h"
#include "hostsdk/plugin/PlugInViews.h"

#include <memory>

namespace gui {
class UserInterface;
}

// The user interface of an editor view on a host window, and the event source the host's loop
// drives it through: an X11 window inside the host's, or, for a window without a native
// window, an offscreen picture copied into the host's pixels.
class ViewBackend : public CViewEventSource {
public:
    // The user interface on the window at bounds; throws when it cannot be made (no display, a
    // parent window gone, a window with neither a native window nor pixels).
    static std::unique_ptr<ViewBackend> make(WindowRef window, const gui::Rect& bounds);

    // Handed over once to the editor, which owns it from then on; the backend only uses it
    // while the editor lives.
    virtual gui::UserInterface* getUserInterface() const = 0;
    // The editor's picture inside area (window coordinates, within the view) into the window.
    virtual void draw(const gui::Rect& area) = 0;
    // The editor on the user interface is whole. A window paints when the server first shows
    // it; a backend without one paints here, since painting places what the mouse hits.
    virtual void editorOpened() {}
};

#pragma once

#include <memory>

#include "gui/PlatformRoot.h"
#include "gui/x11/X11Input.h"

union _XEvent;
typedef struct _XGC* GC;

namespace gui {

class X11Connection;
class X11Interface;
struct X11Visual;

// The root of the control tree in its own child window of the host's window. X events become
// the shared root's raw events: Expose draws the bitmap, button 1 presses, drags and releases
// (wheel and other buttons are not presses), and the pointer is polled for hovering.
class X11Root : public PlatformRoot {
public:
    X11Root(X11Interface* userInterface, unsigned long parentWindow, const Rect& bounds);
    ~X11Root() override;

    void resized() override;

    unsigned long getWindowId() const { return window; }
    // One event of the editor's window. False when the root was deleted while it ran.
    bool handleEvent(_XEvent& event);
    // The window exists and the connection to it is not lost.
    bool isShowing() const;

protected:
    bool getPointer(Point& windowPoint) override;
    void requestRedraw(const Rect& r) override;
    void blit(const Rect& area) override;

private:
    bool isButtonStillDown();

    X11Interface* x11Interface;
    X11Connection& connection;
    unsigned long window = 0;
    bool windowExists = false;
    GC gc = nullptr;
    std::unique_ptr<X11Visual> visual;
    ClickCounter clicks;
};

} // namespace gui

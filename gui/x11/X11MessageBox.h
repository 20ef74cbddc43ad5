#pragma once

#include <memory>
#include <string>

#include "gui/Geometry.h"
#include "gui/x11/X11Interface.h"

namespace gui {

class Text;
class X11OwnWindow;

// The system layer's message box under X11: a window of its own, transient for the host's
// window, drawn by our rasteriser with the text and an OK button. It is modal: the editor keeps
// being drawn but takes no input until the box is dismissed with OK (a click, or Return) or
// closed by the window manager.
class X11MessageBox : private X11Interface::ModalHandler {
public:
    X11MessageBox(X11Interface* userInterface, const std::string& text);
    ~X11MessageBox();
    X11MessageBox(const X11MessageBox&) = delete;
    X11MessageBox& operator=(const X11MessageBox&) = delete;

    // Shows the box and returns when it was dismissed. False when the interface was deleted
    // meanwhile.
    bool run();

    // While the box is open: whether it is on the screen, and where its OK button is.
    bool isShown() const;
    Rect getScreenRect() const;
    Rect getOkButtonScreenRect() const;

private:
    bool handleEvent(_XEvent& event) override;
    bool isDone() override { return done; }
    void paint();
    bool isOnOk(int x, int y) const;

    X11Interface* userInterface;
    std::unique_ptr<Text> text;
    std::unique_ptr<Text> okCaption;
    std::unique_ptr<X11OwnWindow> window;
    Rect okButton; // in the window
    bool pressedOnOk = false;
    bool done = false;
};

} // namespace gui

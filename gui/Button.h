#pragma once

#include <string>

#include "foundation/Property.h"
#include "gui/Color.h"
#include "gui/Component.h"
#include "gui/Control.h"

class FreeMonitor;

namespace gui {

class Bitmap;
class PopupMenu;
class Text;

// A bitmap-skinned push button with an optional toggle behaviour, popup menu and caption. It
// clicks on a release inside, never on the press.
class Button : public Control {
public:
    enum State { cNormal = 0, cActive = 1, cDown = 2 };

    // A skin shared by many buttons; it belongs to the user interface.
    class Style : public Component {
    public:
        Property<int> overlayAlignment{nullptr, 0}; // 0 left, 1 centre, 2 right
        Property<int> overlayOffset{nullptr, 0};    // inset of left and right alignment
        Property<Color> captionColor{nullptr, Color(0, 0, 0, 255)};
        Property<int> captionOffset{nullptr, 0}; // shift of the caption from the centre

        Bitmap* backgroundNormal;
        Bitmap* backgroundActive;
        Bitmap* backgroundDown;
        Bitmap* overlayOff; // may stay empty: then nothing is drawn
        Bitmap* overlayOn;

        explicit Style(UserInterface* userInterface);
        ~Style() override;

        // An empty overlay name leaves that overlay empty; loader errors pass through.
        void loadFromResource(const std::string& normal, const std::string& active,
                              const std::string& down, const std::string& off,
                              const std::string& on);
    };

    Property<bool> on{this, false};
    Property<bool> toggle{this, false}; // a release inside flips on
    Property<int> overlayAlignment{this, 0};
    Property<int> overlayOffset{this, 0};
    Property<PopupMenu*> popupMenu{nullptr, nullptr}; // opened by a press; not owned
    Property<int> captionOffset{this, 0};
    // The caption, owned; its owner sets the text, font and size on it directly.
    Text* const text;

    // Without a style the button makes an empty one of its own and keeps empty bounds.
    Button(UserInterface* userInterface, Style* style);
    ~Button() override;

    void propertyChange(const AbstractProperty* property) override;
    int getOpacityAt(const Point& p) override;
    void mouseDown(MouseButton button, const Point& p, ShiftState shift) override;
    void mouseEnter() override;
    void mouseLeave() override;
    void mouseMove(const Point& p, ShiftState shift) override;
    void mouseUp(MouseButton button, const Point& p, ShiftState shift) override;
    void paint(const Canvas& canvas) override;

    // Loads the shared style and takes the normal background's size.
    void loadFromResource(const std::string& normal, const std::string& active,
                          const std::string& down, const std::string& off, const std::string& on);

    State getState() const { return state; }
    void setState(State newState);
    bool isPressed() const { return pressed; }
    int getOverlayState() const { return overlayState; }
    Style* getStyle() const { return style; }
    void textChange(void* sender);
    void updateOverlayState();

protected:
    // Keeps the button's liveness flag while a handler that may delete the button runs.
    class LifeGuard {
    public:
        explicit LifeGuard(const Button* button);
        ~LifeGuard();
        LifeGuard(const LifeGuard&) = delete;
        LifeGuard& operator=(const LifeGuard&) = delete;
        bool isAlive() const;

    private:
        FreeMonitor* monitor;
    };

private:
    bool pressed = false;
    int overlayState = 0;
    State state = cNormal;
    Style* style;
    FreeMonitor* freeMonitor;
};

} // namespace gui

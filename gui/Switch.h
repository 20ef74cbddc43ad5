#pragma once

#include <string>

#include "foundation/Property.h"
#include "gui/Component.h"
#include "gui/Control.h"
#include "gui/ValueEditor.h"

namespace gui {

class Bitmap;

// A slide switch whose button snaps to the positions along a horizontal or vertical track; the
// orientation follows the track's shape and never changes.
class Switch : public Control, public ValueEditor {
public:
    class Style : public Component {
    public:
        Bitmap* buttonActive;
        Bitmap* trackBackground;
        Bitmap* buttonNormal;

        explicit Style(UserInterface* userInterface);
        ~Style() override;

        void loadFromResource(const std::string& track, const std::string& normal,
                              const std::string& active);
    };

    Property<bool> autoSize{this, true}; // the switch lengthens with its positions

    // Two positions by default. The style must not be null.
    Switch(UserInterface* userInterface, Style* style);

    void propertyChange(const AbstractProperty* property) override;
    void mouseDown(MouseButton button, const Point& p, ShiftState shift) override;
    void mouseLeave() override;
    void mouseMove(const Point& p, ShiftState shift) override;
    void mouseUp(MouseButton button, const Point& p, ShiftState shift) override;
    void paint(const Canvas& canvas) override;
    void setHint(const std::string& hintText) override;

    int getButtonSpace() const; // the button's travel
    void updateButtonPos();
    // The nearest position for a button coordinate along the axis.
    void updatePosition(int coordinate);
    void updateSize();
    bool isPointInButton(const Point& p) const;
    void setRollover(bool value);

    const Point& getButtonPosition() const { return buttonPosition; }
    bool isVertical() const { return vertical; }
    bool isRollover() const { return rollover; }
    bool isDraggingButton() const { return dragging; }
    Style* getStyle() const { return style; }

private:
    int buttonLength() const;
    void updateLayout();

    Point buttonPosition;
    bool dragging = false;
    Point grabOffset;
    bool vertical = false;
    bool rollover = false;
    Style* style;
};

} // namespace gui

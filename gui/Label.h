#pragma once

#include "foundation/Property.h"
#include "gui/Color.h"
#include "gui/Control.h"

namespace gui {

class Text;

// A text on an optional background with an optional border, aligned both ways, and by default
// sized to the text.
class Label : public Control {
public:
    Property<int> horizontalAlignment{this, 0}; // 0 left, 1 centre, 2 right
    Property<bool> autoSize{this, true};
    Property<Color> backgroundColor{this, Color(255, 255, 255, 0)};
    Property<Color> borderColor{this, Color(0, 0, 0, 0)};
    Property<int> borderWidth{this, 1};
    Property<int> verticalAlignment{this, 0}; // 0 top, 1 centre, 2 bottom
    Text* const text;                         // owned

    explicit Label(UserInterface* userInterface);
    ~Label() override;

    void propertyChange(const AbstractProperty* property) override;
    void paint(const Canvas& canvas) override;
    // With auto size: the text's size, plus room for a background or border when one shows.
    void resizeLabel();
    void textChange(void* sender);
};

} // namespace gui

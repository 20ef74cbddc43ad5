#pragma once

#include "foundation/Property.h"
#include "gui/Color.h"
#include "gui/Control.h"

namespace gui {

// Fills its rectangle with one colour.
class Shape : public Control {
public:
    Property<Color> color;

    Shape(UserInterface* userInterface, const Color& color);

    void propertyChange(const AbstractProperty* property) override;
    void paint(const Canvas& canvas) override;
};

} // namespace gui

/*
 * Paints a control as one solid rectangle; a change of color asks for a repaint, and Control still
 * receives every property change.
 */
#include "gui/Shape.h"

#include "gui/Canvas.h"

namespace gui {

Shape::Shape(UserInterface* userInterface, const Color& fill)
    : Control(userInterface), color(this, fill) {}

void Shape::propertyChange(const AbstractProperty* property) {
    if (property == &color)
        invalidate();
    Control::propertyChange(property);
}

void Shape::paint(const Canvas& canvas) {
    canvas.fillRect(getClientRect(), color);
}

} // namespace gui

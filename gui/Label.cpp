/*
 * Draws an aligned text over a filled, bordered area and fits the bounds to the text while
 * autoSize is on. A text change resizes and repaints in one update bracket; a property change does
 * just the steps that property affects. The text may be null, in which case only the fills are
 * drawn.
 */
#include "gui/Label.h"

#include <memory>

#include "gui/Canvas.h"
#include "gui/Text.h"
#include "gui/UserInterface.h"

namespace gui {

namespace {
constexpr int cFramedExtraWidth = 6;
constexpr int cFramedExtraHeight = 2;
} // namespace

Label::Label(UserInterface* userInterface)
    : Control(userInterface), text(userInterface->createText()) {
    if (text)
        text->onChange = makeHandler(this, &Label::textChange);
}

Label::~Label() {
    if (text)
        text->onChange = nullptr;
    delete text;
}

void Label::resizeLabel() {
    if (!autoSize || !text)
        return;
    int width = text->getWidth();
    int height = text->getHeight();
    // Either colour counts as soon as its alpha is not zero: a 40 by 12 text then makes a 46 by 14
    // label.
    if (backgroundColor.get().a != 0 || borderColor.get().a != 0) {
        width += cFramedExtraWidth;
        height += cFramedExtraHeight;
    }
    const Rect r(getPosition(), width, height);
    if (!r.equals(bounds))
        bounds = r;
}

void Label::textChange(void*) {
    std::unique_ptr<Update> bracket(beginUpdate());
    resizeLabel();
    invalidate();
}

void Label::propertyChange(const AbstractProperty* property) {
    if (property == &horizontalAlignment || property == &verticalAlignment ||
        property == &backgroundColor || property == &borderColor || property == &borderWidth)
        invalidate();
    // Showing or hiding the background or border changes the auto size too.
    if (property == &autoSize || property == &backgroundColor || property == &borderColor)
        resizeLabel();
    Control::propertyChange(property);
}

void Label::paint(const Canvas& canvas) {
    const Rect& r = getClientRect();
    // The whole area gets the border colour, then the inset background goes over it.
    canvas.fillRect(r, borderColor);
    const int b = borderWidth;
    canvas.fillRect(Rect(r.left + b, r.top + b, r.right - b, r.bottom - b), backgroundColor);
    if (!text)
        return;

    const Point centre = getClientCenter();
    const int w = text->getWidth();
    const int h = text->getHeight();
    int x = 0;
    if (horizontalAlignment == 1)
        x = centre.x - w / 2;
    else if (horizontalAlignment == 2)
        x = r.getWidth() - w;
    int y = 0;
    // Rounds up, so a text 13 pixels high starts 7 above the centre.
    if (verticalAlignment == 1)
        y = centre.y - (h + 1) / 2;
    else if (verticalAlignment == 2)
        y = r.getHeight() - h;
    canvas.drawText(text, Point(x, y), 255);
}

} // namespace gui

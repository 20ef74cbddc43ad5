/*
 * Draws a skinned push button and turns mouse events into its pressed, hover and toggle states.
 * The mouse handlers set pressed and call setState; paint then picks the bitmaps from state and
 * overlayState. Property changes come in through propertyChange, where on and toggle are reduced
 * to overlayState. A click or a popup menu can delete the button, so code that goes on afterwards
 * asks a LifeGuard first.
 */
#include "gui/Button.h"

#include <algorithm>
#include <memory>

#include "foundation/UpdatedObject.h"
#include "gui/Bitmap.h"
#include "gui/Canvas.h"
#include "gui/Menu.h"
#include "gui/Text.h"
#include "gui/UserInterface.h"

namespace gui {

namespace {
constexpr int cCaptionMargin = 6; // each side
} // namespace

Button::Style::Style(UserInterface* userInterface)
    : Component(userInterface), backgroundNormal(userInterface->createBitmap()),
      backgroundActive(userInterface->createBitmap()),
      backgroundDown(userInterface->createBitmap()), overlayOff(userInterface->createBitmap()),
      overlayOn(userInterface->createBitmap()) {}

Button::Style::~Style() {
    delete backgroundNormal;
    delete backgroundActive;
    delete backgroundDown;
    delete overlayOff;
    delete overlayOn;
}

void Button::Style::loadFromResource(const std::string& normal, const std::string& active,
                                     const std::string& down, const std::string& off,
                                     const std::string& on) {
    backgroundNormal->loadFromResource(normal);
    backgroundActive->loadFromResource(active);
    backgroundDown->loadFromResource(down);
    if (!off.empty())
        overlayOff->loadFromResource(off);
    if (!on.empty())
        overlayOn->loadFromResource(on);
}

// Holds a reference on the monitor, not on the button, so isAlive can still be asked once the
// button is gone.
Button::LifeGuard::LifeGuard(const Button* button) : monitor(button->freeMonitor) {
    monitor->addRef();
}

Button::LifeGuard::~LifeGuard() {
    monitor->release();
}

bool Button::LifeGuard::isAlive() const {
    return monitor->isAlive();
}

Button::Button(UserInterface* userInterface, Style* buttonStyle)
    : Control(userInterface), text(userInterface->createText()), style(buttonStyle),
      freeMonitor(new FreeMonitor()) {
    if (text)
        text->onChange = makeHandler(this, &Button::textChange);
    if (!style) {
        // The new style registers itself with the user interface, which is why ~Button does not
        // delete it. Its bitmaps are not loaded yet, so there is no size to take over.
        style = new Style(userInterface);
        return;
    }
    setBounds(0, 0, style->backgroundNormal->getWidth(), style->backgroundNormal->getHeight());
    // Copied once: a later change to the style's properties does not reach this button, while its
    // bitmaps are read through the style at each paint.
    overlayAlignment = style->overlayAlignment;
    overlayOffset = style->overlayOffset;
    captionOffset = style->captionOffset;
    if (text)
        text->color = style->captionColor;
}

Button::~Button() {
    freeMonitor->releaseByOwner();
    if (text)
        text->onChange = nullptr;
    // The handler was cleared first, so a change reported while the text goes cannot reach a
    // half-destroyed button.
    delete text;
}

void Button::loadFromResource(const std::string& normal, const std::string& active,
                              const std::string& down, const std::string& off,
                              const std::string& on) {
    // Other buttons sharing the style get the new bitmaps too, but only this one takes the new
    // size.
    style->loadFromResource(normal, active, down, off, on);
    setBounds(0, 0, style->backgroundNormal->getWidth(), style->backgroundNormal->getHeight());
}

void Button::setState(State newState) {
    if (newState == state)
        return;
    state = newState;
    invalidate();
}

void Button::textChange(void*) {
    std::unique_ptr<Update> bracket(beginUpdate());
    // The whole button is repainted, since paint places the caption by its measured size.
    invalidate();
}

void Button::updateOverlayState() {
    // With toggle false the state is 0 even if on is true, so the off overlay shows.
    const int newState = (toggle && on) ? 1 : 0;
    if (newState == overlayState)
        return;
    overlayState = newState;
    invalidate();
}

void Button::propertyChange(const AbstractProperty* property) {
    if (property == &on || property == &toggle)
        updateOverlayState();
    else if (property == &overlayAlignment || property == &overlayOffset ||
             property == &captionOffset)
        invalidate();
    // The base has to see the change as well: it applies bounds, opacity, parent and visible.
    Control::propertyChange(property);
}

// Makes the whole rectangle take the mouse, even where the bitmaps are transparent.
int Button::getOpacityAt(const Point&) {
    return 255;
}

void Button::paint(const Canvas& canvas) {
    Bitmap* background = state == cDown     ? style->backgroundDown
                         : state == cActive ? style->backgroundActive
                                            : style->backgroundNormal;
    canvas.drawTiledBitmap(background, getClientRect(), 255);

    const Point centre = getClientCenter();
    // Overlay and caption move one pixel right and down while pressed; the background stays.
    const Point shift = state == cDown ? Point(1, 1) : Point(0, 0);
    Bitmap* overlay = overlayState == 1 ? style->overlayOn : style->overlayOff;
    if (overlay->getWidth() >= 1 && overlay->getHeight() >= 1) {
        int x;
        // For a button 100 wide, an overlay 20 wide and an offset of 5, x is 5 at the left, 75 at
        // the right and 40 in the centre, where the offset is ignored.
        if (overlayAlignment == 0)
            x = overlayOffset;
        else if (overlayAlignment == 2)
            x = getClientRect().getWidth() - overlayOffset - overlay->getWidth();
        else
            x = centre.x - overlay->getWidth() / 2;
        const int y = centre.y - overlay->getHeight() / 2;
        canvas.drawBitmap(overlay, Point(x, y) + shift, 255);
    }

    if (!text || text->text.get().empty())
        return;
    // The place uses the size measured under the previous paint's cut.
    const int x = std::max(cCaptionMargin, centre.x + captionOffset - text->getWidth() / 2);
    // Odd heights round up: a caption 15 high in a button 40 high starts at 20 - 8 = 12.
    const int y = centre.y - (text->getHeight() + 1) / 2;
    text->widthMode = 1;
    text->maxWidth = getClientRect().getWidth() - 2 * cCaptionMargin;
    canvas.drawText(text, Point(x, y) + shift, 255);
}

void Button::mouseDown(MouseButton button, const Point& p, ShiftState shift) {
    Control::mouseDown(button, p, shift);
    pressed = true;
    setState(cDown);
    PopupMenu* menu = popupMenu;
    if (!menu)
        return;
    // The menu takes the mouse; no release reaches this button, so the press ends here, at the
    // press point. The chosen item may delete the button.
    releaseMouseCapture();
    LifeGuard guard(this);
    popup(menu);
    if (!guard.isAlive())
        return;
    // The press point counts as a release inside, so toggle flips and onClick fires after the
    // menu. That handler may delete the button too, hence the second check. mouseUp also clears
    // pressed, without which mouseLeave would not return the state to cNormal.
    mouseUp(button, p, shift);
    if (guard.isAlive())
        mouseLeave();
}

void Button::mouseEnter() {
    if (!pressed)
        setState(cActive);
}

void Button::mouseLeave() {
    if (!pressed)
        setState(cNormal);
}

void Button::mouseMove(const Point& p, ShiftState shift) {
    Control::mouseMove(p, shift);
    // Shows what a release here would do: outside the button it neither toggles nor clicks.
    if (pressed)
        setState(isPointInside(p) ? cDown : cNormal);
}

void Button::mouseUp(MouseButton button, const Point& p, ShiftState shift) {
    pressed = false;
    if (!isPointInside(p)) {
        setState(cNormal);
    } else {
        // Flipped before the click is reported, so an onClick handler reads the new value.
        if (toggle)
            on = !on;
        setState(cActive);
    }
    // Comes last, because it runs onClick, which may delete the button.
    Control::mouseUp(button, p, shift);
}

} // namespace gui

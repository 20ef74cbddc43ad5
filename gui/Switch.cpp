/*
 * Lays out, draws and drags a slide switch along one axis. updateButtonPos turns the position into
 * a pixel coordinate, and updatePosition turns a coordinate back into the nearest position. Mouse
 * input only adjusts the position; the button itself moves when propertyChange handles the new
 * value. A press calls startChange and the release calls endChange, whether or not the button was
 * hit.
 */
#include "gui/Switch.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstdint>

#include "gui/Bitmap.h"
#include "gui/Canvas.h"
#include "gui/ShiftStateMapping.h"
#include "gui/UserInterface.h"

namespace gui {

Switch::Style::Style(UserInterface* userInterface)
    : Component(userInterface), buttonActive(userInterface->createBitmap()),
      trackBackground(userInterface->createBitmap()), buttonNormal(userInterface->createBitmap()) {}

Switch::Style::~Style() {
    delete buttonActive;
    delete trackBackground;
    delete buttonNormal;
}

void Switch::Style::loadFromResource(const std::string& track, const std::string& normal,
                                     const std::string& active) {
    trackBackground->loadFromResource(track);
    buttonNormal->loadFromResource(normal);
    buttonActive->loadFromResource(active);
}

Switch::Switch(UserInterface* userInterface, Style* switchStyle)
    : Control(userInterface), ValueEditor(this), style(switchStyle) {
    assert(style);
    // The style's bitmaps must be loaded by now: their sizes fix the orientation and the button's
    // place across the track. A square track counts as vertical.
    const Bitmap* track = style->trackBackground;
    const Bitmap* button = style->buttonNormal;
    setBounds(0, 0, track->getWidth(), track->getHeight());
    vertical = track->getWidth() <= track->getHeight();
    if (vertical)
        buttonPosition = Point((track->getWidth() - button->getWidth()) / 2, 0);
    else
        buttonPosition = Point(0, (track->getHeight() - button->getHeight()) / 2);
    // Set last, because the layout that follows a range change reads the style, the bounds and the
    // orientation.
    maximum = 1;
}

void Switch::setHint(const std::string& hintText) {
    hint = hintText;
}

int Switch::buttonLength() const {
    return vertical ? style->buttonNormal->getHeight() : style->buttonNormal->getWidth();
}

int Switch::getButtonSpace() const {
    const Rect& r = getClientRect();
    return (vertical ? r.getHeight() : r.getWidth()) - buttonLength();
}

void Switch::updateButtonPos() {
    // A travel of 80 and positions 0 to 4 put position 3 at 80 * 3 / 4 = 60. An empty range puts
    // the button at 0. The difference of two ints may not fit an int, hence the 64 bits.
    const int64_t n = int64_t(maximum) - int64_t(minimum);
    const int64_t coordinate =
        n > 0 ? int64_t(getButtonSpace()) * (int64_t(position) - int64_t(minimum)) / n : 0;
    Point p = buttonPosition;
    (vertical ? p.y : p.x) = int(coordinate);
    if (p == buttonPosition)
        return;
    buttonPosition = p;
    invalidate();
}

void Switch::updatePosition(int coordinate) {
    const int64_t space = getButtonSpace();
    const int64_t n = int64_t(maximum) - int64_t(minimum);
    if (space < 1 || n < 1)
        return;
    // Half a step is added so that the division rounds to the nearest position: with a travel of
    // 80 and 4 steps, coordinate 50 becomes 60 and gives step 3, while 49 gives step 2. A negative
    // sum goes to the minimum, and min stops large ones at the maximum.
    const int64_t v = space / (2 * n) + coordinate;
    if (v < 0)
        adjustPosition(minimum);
    else
        adjustPosition(int(minimum + std::min(space, v) * n / space));
}

void Switch::updateSize() {
    if (!autoSize)
        return;
    const Rect& b = bounds;
    const int64_t n = int64_t(maximum) - int64_t(minimum);
    const int64_t track =
        vertical ? style->trackBackground->getHeight() : style->trackBackground->getWidth();
    const int64_t button = buttonLength();
    const int64_t near = vertical ? b.top : b.left;
    // The track bitmap is taken as two positions long, so the gap between them is its length less
    // two buttons. A track of 50 with a button of 20 has a gap of 10: 4 positions need 3 * 10 + 4
    // * 20 = 110, and 2 need just the 50.
    const int64_t far =
        std::clamp(near + (track - 2 * button) * n + button * (n + 1), near, int64_t(INT_MAX));
    Rect r = b;
    (vertical ? r.bottom : r.right) = int(far);
    if (!r.equals(b))
        bounds = r;
}

// The size first: the button's place depends on the travel.
void Switch::updateLayout() {
    updateSize();
    updateButtonPos();
}

bool Switch::isPointInButton(const Point& p) const {
    const Bitmap* button = style->buttonNormal;
    return Rect(buttonPosition, button->getWidth(), button->getHeight()).contains(p);
}

void Switch::setRollover(bool value) {
    if (value == rollover)
        return;
    rollover = value;
    invalidate();
}

void Switch::propertyChange(const AbstractProperty* property) {
    if (beginPropertyChange(property)) {
        if (property == &autoSize || property == &maximum || property == &minimum)
            updateLayout();
        else if (property == &position)
            updateButtonPos();
        endPropertyChange();
    }
    Control::propertyChange(property);
}

void Switch::mouseDown(MouseButton, const Point& p, ShiftState shift) {
    startChange();
    if (!isPointInButton(p))
        return;
    // The bit test also accepts cFineLinkedPurpose, as 6 & 4 is not 0.
    setLinked(shiftStateMapping.getPurpose(shift) & cLinkedPurpose);
    dragging = true;
    // Keeps the grabbed spot under the pointer: a press at 25 on a button at 20 stores 5, so a
    // move to 65 asks for coordinate 60.
    grabOffset = p - buttonPosition;
}

void Switch::mouseMove(const Point& p, ShiftState shift) {
    if (dragging) {
        setLinked(shiftStateMapping.getPurpose(shift) & cLinkedPurpose);
        updatePosition(vertical ? p.y - grabOffset.y : p.x - grabOffset.x);
    } else {
        setRollover(isPointInButton(p));
    }
}

void Switch::mouseLeave() {
    setRollover(false);
}

void Switch::mouseUp(MouseButton, const Point& p, ShiftState) {
    if (dragging) {
        setLinked(false);
        dragging = false;
    } else if (getClientRect().contains(p)) {
        // The button's centre jumps to the click.
        if (vertical)
            updatePosition(p.y - style->buttonNormal->getHeight() / 2);
        else
            updatePosition(p.x - style->buttonNormal->getWidth() / 2);
    }
    endChange();
}

void Switch::paint(const Canvas& canvas) {
    // Tiled, since updateSize can make the switch longer than its track bitmap.
    canvas.drawTiledBitmap(style->trackBackground, getClientRect(), 255);
    canvas.drawBitmap(rollover ? style->buttonActive : style->buttonNormal, buttonPosition, 255);
}

} // namespace gui

/*
 * Shows one of two bitmaps depending on lit, which can be set directly or for a limited time
 * through pulse. The timer only resets lit; the repaint follows from the property change.
 */
#include "gui/Light.h"

#include <cassert>

#include "gui/Bitmap.h"
#include "gui/Canvas.h"
#include "gui/Timer.h"
#include "gui/UserInterface.h"

namespace gui {

Light::Style::Style(UserInterface* userInterface)
    : Component(userInterface), offBitmap(userInterface->createBitmap()),
      onBitmap(userInterface->createBitmap()) {}

Light::Style::~Style() {
    delete offBitmap;
    delete onBitmap;
}

void Light::Style::loadFromResource(const std::string& off, const std::string& on) {
    offBitmap->loadFromResource(off);
    onBitmap->loadFromResource(on);
}

Light::Light(UserInterface* userInterface, Style* lightStyle)
    : Control(userInterface), style(lightStyle), timer(userInterface->createTimer()) {
    assert(style);
    // Sized once from the off bitmap, so the style has to be loaded beforehand.
    setBounds(0, 0, style->offBitmap->getWidth(), style->offBitmap->getHeight());
    timer->onTimer = makeHandler(this, &Light::timerTimer);
}

Light::~Light() {
    delete timer;
}

void Light::pulse(int milliseconds) {
    // Stopped before the interval changes, so a pulse during another one replaces its interval.
    timer->enabled = false;
    timer->interval = milliseconds;
    timer->enabled = true;
    lit = true;
}

void Light::timerTimer(void*) {
    // Makes each pulse one-shot: the first tick stops the timer.
    timer->enabled = false;
    lit = false;
}

void Light::propertyChange(const AbstractProperty* property) {
    if (property == &lit)
        invalidate();
    Control::propertyChange(property);
}

void Light::paint(const Canvas& canvas) {
    canvas.drawBitmap(lit ? style->onBitmap : style->offBitmap, Point(0, 0), 255);
}

} // namespace gui

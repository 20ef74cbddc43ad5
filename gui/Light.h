#pragma once

#include <string>

#include "foundation/Property.h"
#include "gui/Component.h"
#include "gui/Control.h"

namespace gui {

class Bitmap;
class Timer;

// An indicator with an off and an on picture that can be lit for a while.
class Light : public Control {
public:
    class Style : public Component {
    public:
        Bitmap* offBitmap;
        Bitmap* onBitmap;

        explicit Style(UserInterface* userInterface);
        ~Style() override;

        void loadFromResource(const std::string& off, const std::string& on);
    };

    Property<bool> lit{this, false}; // assigned directly: on or off without a timeout

    // The style must not be null.
    Light(UserInterface* userInterface, Style* style);
    ~Light() override;

    void propertyChange(const AbstractProperty* property) override;
    void paint(const Canvas& canvas) override;
    // Lit now and off again after the interval; a pulse during a pulse restarts the interval.
    void pulse(int milliseconds);
    void timerTimer(void* sender);

    Style* getStyle() const { return style; }
    Timer* getTimer() const { return timer; }

private:
    Style* style;
    Timer* timer;
};

} // namespace gui

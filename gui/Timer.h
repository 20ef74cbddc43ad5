#pragma once

#include "foundation/NotifyEvent.h"
#include "foundation/Property.h"
#include "gui/Component.h"

namespace gui {

// A repeating timer of the GUI thread. Assigning enabled starts or stops it, assigning interval
// changes its period; the platform reprograms itself on every change.
class Timer : public Component {
public:
    Property<bool> enabled{this, false};
    Property<int> interval{this, 1000}; // milliseconds
    NotifyEvent onTimer;                // fired with the timer as sender at each expiry

    explicit Timer(UserInterface* userInterface) : Component(userInterface) {}

    void propertyChange(const AbstractProperty* property) override {
        if (property == &enabled || property == &interval)
            updateTimer();
    }
    virtual void updateTimer() = 0;
};

} // namespace gui

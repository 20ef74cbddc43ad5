#include "gui/offscreen/OffscreenTimer.h"

#include "gui/offscreen/OffscreenInterface.h"

namespace gui {

OffscreenTimer::OffscreenTimer(OffscreenInterface* userInterface)
    : Timer(userInterface), clock(userInterface->getClock()) {}

OffscreenTimer::~OffscreenTimer() { clock.cancel(this); }

// Any change stops the timer; an enabled one with a period starts again, its first expiry one
// interval later.
void OffscreenTimer::updateTimer() {
    clock.cancel(this);
    if (enabled && interval >= 1)
        clock.schedule(this, interval);
}

bool OffscreenTimer::isRunning() const { return clock.isScheduled(this); }

void OffscreenTimer::expire() {
    if (enabled)
        onTimer(this);
}

} // namespace gui

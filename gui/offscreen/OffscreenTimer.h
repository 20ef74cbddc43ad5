#pragma once

#include "gui/Timer.h"
#include "gui/offscreen/ManualClock.h"

namespace gui {

class OffscreenInterface;

// A timer on the interface's manual clock.
class OffscreenTimer : public Timer, private ManualClock::Client {
public:
    explicit OffscreenTimer(OffscreenInterface* userInterface);
    ~OffscreenTimer() override;

    void updateTimer() override;
    bool isRunning() const;

private:
    void expire() override;
    ManualClock& clock;
};

} // namespace gui

#pragma once

#include "gui/TimerSchedule.h"

namespace gui {

class OffscreenInterface;

// A timer on the interface's manual clock.
class OffscreenTimer : public ScheduledTimer {
public:
    explicit OffscreenTimer(OffscreenInterface* userInterface);
};

} // namespace gui

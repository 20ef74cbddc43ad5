#pragma once

#include <atomic>
#include <cstdint>

#include "gui/TimerSchedule.h"

namespace gui {

// Time that moves only when a test says so. While a manual clock exists, the newest one is also
// the clock behind the system layer's interval timers (createIntervalTimer), so anything that
// measures elapsed time, such as a speed-dependent drag, sees the same time as the GUI timers.
class ManualClock : public TimerSchedule {
public:
    using Client = TimerSchedule::Client;

    ManualClock();
    ~ManualClock() override;

    int64_t getTime() const override { return now; } // milliseconds since construction

    // Runs every expiry due up to now + milliseconds in time order; during an expiry the time
    // is that expiry's. A client may cancel, reschedule or delete anything meanwhile, the clock
    // itself included.
    void advance(int64_t milliseconds);

    // The system layer's clock reading while this clock serves it: the monotonic time at
    // construction plus the manual time.
    int64_t getMicroseconds() const { return base + now * 1000; }

protected:
    void beginExpiry(int64_t due) override { now = due; }

private:
    std::atomic<int64_t> now{0};
    int64_t base;
};

} // namespace gui

/*
 * Tests timers that run on the manual clock of an OffscreenInterface, where time moves only when a
 * test advances it, so firing times are exact. A timer's callback notes the clock's time in a log,
 * and each test compares that log with the expected times. Later tests delete a timer or the whole
 * interface from inside a callback, and check which clock the interval timers read while
 * interfaces come and go.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/System.h"
#include "gui/Timer.h"
#include "gui/offscreen/OffscreenInterface.h"
#include "gui/offscreen/OffscreenTimer.h"

using namespace gui;

namespace {

using Log = std::vector<std::string>;

struct TimerLog {
    explicit TimerLog(OffscreenInterface& ui) : ui(ui) {}
    OffscreenInterface& ui;
    Log log;
    Timer* deleteOnFire = nullptr;
    void fired(void* sender) {
        // Logged before the deletion below, so a timer that deletes itself still leaves its last
        // firing in the log.
        log.push_back(std::to_string(ui.getClock().getTime()));
        if (sender == deleteOnFire)
            delete deleteOnFire;
    }
};

// When a timer runs: only enabled with an interval above 0, first one interval after it
// starts, every change starting it afresh.
struct TimerCase {
    const char* name;
    bool enabled;
    int interval;
    int changeAt; // -1: none; else the interval is assigned again (unchanged) at this time
    // Ignored when changeAt is -1.
    int newInterval;
    Log firings; // until time 100
};

class ScheduledTimerTest : public ::testing::TestWithParam<TimerCase> {};

TEST_P(ScheduledTimerTest, RunsOnlyWhenAndAsConfigured) {
    const TimerCase& c = GetParam();
    OffscreenInterface ui{Rect(0, 0, 10, 10)};
    TimerLog record{ui};
    Timer* timer = ui.createTimer();
    timer->onTimer = makeHandler(&record, &TimerLog::fired);
    timer->interval = c.interval;
    ui.advanceTime(5); // the timer starts at 5
    timer->enabled = c.enabled;
    if (c.changeAt >= 0) {
        // advanceTime takes a distance, not a point in time: with 5 already gone, a change at 30
        // needs 25 more.
        ui.advanceTime(c.changeAt - 5);
        timer->interval = c.newInterval;
    }
    ui.advanceTime(100 - ui.getClock().getTime());
    EXPECT_EQ(record.log, c.firings);
    // Reads the interval back from the timer, so a change to 0 is expected to have stopped it
    // although enabled is still true.
    EXPECT_EQ(static_cast<OffscreenTimer*>(timer)->isRunning(), c.enabled && timer->interval > 0);
}

// Starting at 5 with interval 20, a timer fires at 25, 45, 65 and 85; the next, 105, lies past the
// end. Changing to 30 at time 30 gives 60 and 90. Assigning 20 again at 30 is no change, so the
// old rhythm goes on with 45.
const TimerCase cTimerCases[] = {
    {"Disabled", false, 20, -1, 0, {}},
    {"ZeroInterval", true, 0, -1, 0, {}},
    {"NegativeInterval", true, -5, -1, 0, {}},
    {"Repeating", true, 20, -1, 0, {"25", "45", "65", "85"}},
    {"ChangeRestarts", true, 20, 30, 30, {"25", "60", "90"}},
    {"SameValueDoesNotRestart", true, 20, 30, 20, {"25", "45", "65", "85"}},
    {"ChangedToZeroStops", true, 20, 30, 0, {"25"}},
};

INSTANTIATE_TEST_SUITE_P(Offscreen, ScheduledTimerTest, ::testing::ValuesIn(cTimerCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OffscreenTimers, DisablingStopsAndReenablingStartsAfresh) {
    OffscreenInterface ui{Rect(0, 0, 10, 10)};
    TimerLog record{ui};
    Timer* timer = ui.createTimer();
    timer->onTimer = makeHandler(&record, &TimerLog::fired);
    timer->interval = 30;
    timer->enabled = true;
    ui.advanceTime(40);
    timer->enabled = false;
    // The firing due at 60 falls in this disabled stretch and is lost. Enabling at 80 waits a full
    // 30, to 110; resuming the 20 that were left at 40 would have fired at 100.
    ui.advanceTime(40);
    timer->enabled = true; // at 80
    ui.advanceTime(40);
    EXPECT_EQ(record.log, Log({"30", "110"}));
}

TEST(OffscreenTimers, ATimerDeletedInItsOwnCallbackGoesQuietlyAndOthersStillFire) {
    OffscreenInterface ui{Rect(0, 0, 10, 10)};
    TimerLog record{ui};
    Timer* doomed = ui.createTimer();
    Timer* other = ui.createTimer();
    for (Timer* t : {doomed, other}) {
        t->onTimer = makeHandler(&record, &TimerLog::fired);
        t->interval = 10;
        t->enabled = true; // both due at the same times; doomed first
    }
    record.deleteOnFire = doomed;
    // Counted with both timers present, so the drop by one below is the deleted timer leaving the
    // interface's list.
    const size_t components = ui.getComponents().size();
    ui.advanceTime(35);
    EXPECT_EQ(record.log, Log({"10", "10", "20", "30"}));
    EXPECT_EQ(ui.getComponents().size(), components - 1);
}

TEST(OffscreenTimers, ATimerMayDeleteTheWholeInterface) {
    auto ui = std::make_unique<OffscreenInterface>(Rect(0, 0, 10, 10));
    struct Killer {
        std::unique_ptr<OffscreenInterface>& ui;
        void fired(void*) { ui.reset(); }
    } killer{ui};
    Timer* timer = ui->createTimer();
    timer->onTimer = makeHandler(&killer, &Killer::fired);
    timer->interval = 10;
    timer->enabled = true;
    // The callback runs at 10 with 90 still to go, so whatever follows it inside advance() must
    // not touch the timer or the interface.
    ui->getClock().advance(100);
    EXPECT_EQ(ui, nullptr);
}

// Speed-dependent drags measure time with the system layer's interval timers: the manual
// clock serves them while it exists.
TEST(OffscreenTimers, TheManualClockDrivesIntervalTimers) {
    std::unique_ptr<IntervalTimer> before(createIntervalTimer());
    {
        OffscreenInterface ui{Rect(0, 0, 10, 10)};
        std::unique_ptr<IntervalTimer> elapsed(createIntervalTimer());
        ui.advanceTime(120);
        EXPECT_EQ(elapsed->getElapsed(), 120);
        elapsed->reset();
        ui.advanceTime(35);
        EXPECT_EQ(elapsed->getElapsed(), 35);
        {
            OffscreenInterface newer{Rect(0, 0, 10, 10)}; // the newest clock serves
            newer.advanceTime(7);
            // The same interval timer goes on counting across the change of clock: 35 from before
            // plus the newer clock's 7.
            EXPECT_EQ(elapsed->getElapsed(), 42);
        }
        ui.advanceTime(5);
        // With the newer interface gone its 7 no longer counts: 35 plus 5 on the older clock.
        EXPECT_EQ(elapsed->getElapsed(), 40);
    }
    EXPECT_GE(before->getElapsed(), 0); // the real clock again
}

} // namespace

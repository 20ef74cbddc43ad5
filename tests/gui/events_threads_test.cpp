/*
 * Checks that events posted from another thread reach the listeners on the interface's side, in
 * posting order and only on its 50 tick. The poster thread fills the queue through postEvent,
 * while the test thread plays the GUI thread: it advances a simulated clock, and delivery happens
 * inside that call.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "gui/offscreen/OffscreenInterface.h"

using namespace gui;

namespace {

// Stores the simulated time with each event, which is how the tests tell on which tick it came. It
// is called from advanceTime on the test's thread, so the vector needs no lock.
class TimedListener : public UserInterface::Listener {
public:
    explicit TimedListener(OffscreenInterface& ui) : ui(ui) {}
    struct Delivery {
        int code;
        int argument;
        int64_t time;
    };
    std::vector<Delivery> deliveries;
    void receiveEvent(int code, int argument) override {
        deliveries.push_back({code, argument, ui.getClock().getTime()});
    }

private:
    OffscreenInterface& ui;
};

TEST(PostedEventsThreads, ThreeEventsFromAnotherThreadArriveInOrderOnTheNextTick) {
    OffscreenInterface ui(Rect(0, 0, 10, 10));
    TimedListener first(ui), second(ui);
    ui.registerListener(&first);
    ui.registerListener(&second);
    std::thread poster([&ui] {
        ui.postEvent(-1024, 0);
        ui.postEvent(-1025, 12);
        ui.postEvent(-1027, 0);
    });
    // Joining first puts all three events in the queue before the clock moves, so the result does
    // not depend on thread timing.
    poster.join();
    // One short of the tick: nothing may arrive early. The next step reaches 50 and delivers the
    // three events to both listeners.
    ui.advanceTime(49);
    EXPECT_TRUE(first.deliveries.empty());
    ui.advanceTime(1);
    for (TimedListener* l : {&first, &second}) {
        ASSERT_EQ(l->deliveries.size(), 3u);
        EXPECT_EQ(l->deliveries[0].code, -1024);
        EXPECT_EQ(l->deliveries[1].code, -1025);
        EXPECT_EQ(l->deliveries[1].argument, 12);
        EXPECT_EQ(l->deliveries[2].code, -1027);
        EXPECT_EQ(l->deliveries[2].time, 50);
    }
}

TEST(PostedEventsThreads, ManyEventsPostedWhileTheClockTicksArriveInOrderOnTicks) {
    OffscreenInterface ui(Rect(0, 0, 10, 10));
    TimedListener listener(ui);
    ui.registerListener(&listener);
    constexpr int cCount = 20000; // more than the queue's first pool: it grows meanwhile
    std::atomic<bool> done{false};
    std::thread poster([&] {
        // postEvent can refuse an event. The same number is then tried again, so no number is
        // skipped and the order holds.
        for (int i = 0; i < cCount; ++i)
            while (!ui.postEvent(1, i))
                std::this_thread::yield();
        done = true;
    });
    // The GUI thread's side: ticks until the poster has finished and its last events are out.
    int ticks = 0;
    // Both conditions are needed: done may be set while the last events are still queued.
    while (!done || int(listener.deliveries.size()) < cCount) {
        ui.advanceTime(50);
        ++ticks;
        std::this_thread::yield();
        // Turns a lost event into a failure instead of an endless loop.
        ASSERT_LT(ticks, 50000000);
    }
    poster.join();
    ASSERT_EQ(int(listener.deliveries.size()), cCount);
    for (int i = 0; i < cCount; ++i) {
        // Argument i at position i, together with the exact count, rules out loss, duplicates and
        // reordering.
        ASSERT_EQ(listener.deliveries[i].argument, i);
        ASSERT_EQ(listener.deliveries[i].time % 50, 0);
    }
}

} // namespace

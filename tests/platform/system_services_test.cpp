/*
 * Exercises the small platform services: interval timing, atomics, UI constants and the message
 * dialog. The timing fixture swaps the microsecond clock for a counter that its test advances by
 * hand, so elapsed times can be checked exactly. The timer test outside the fixture sleeps on the
 * real clock and can only check a lower bound.
 */
#include "foundation/System.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

int64_t fakeNow = 0;
int64_t fakeClock() {
    return fakeNow;
}

class FakeClock : public ::testing::Test {
protected:
    void SetUp() override {
        fakeNow = 1000000;
        setMicrosecondClock(&fakeClock);
    }
    // Null puts the real clock back. If the counter stayed installed, a later timer test would
    // wait on a clock that stands still.
    void TearDown() override { setMicrosecondClock(nullptr); }
};

TEST_F(FakeClock, ElapsedIsWholeMillisecondsSinceReset) {
    std::unique_ptr<IntervalTimer> timer(createIntervalTimer());
    fakeNow += 5000;
    EXPECT_EQ(timer->getElapsed(), 5);
    timer->reset();
    EXPECT_EQ(timer->getElapsed(), 0);
    // 1999 microseconds read as 1 ms. One more makes 2000 and reads as 2, so a reading does not
    // throw away the remainder.
    fakeNow += 1999;
    EXPECT_EQ(timer->getElapsed(), 1);
    fakeNow += 1;
    EXPECT_EQ(timer->getElapsed(), 2);
    fakeNow += int64_t(3) * 24 * 3600 * 1000000; // days do not overflow
    EXPECT_EQ(timer->getElapsed(), int64_t(3) * 24 * 3600 * 1000 + 2);
}

TEST(IntervalTimer, MonotonicClockCoversASleep) {
    std::unique_ptr<IntervalTimer> timer(createIntervalTimer());
    sleepCurrentThread(15);
    EXPECT_GE(timer->getElapsed(), 15);
}

TEST(Atomics, IncrementAndDecrementReturnTheNewValue) {
    volatile int word = 5;
    EXPECT_EQ(atomicIncrement(&word), 6);
    EXPECT_EQ(word, 6);
    EXPECT_EQ(atomicDecrement(&word), 5);
    EXPECT_EQ(atomicDecrement(&word), 4);
    EXPECT_EQ(word, 4);
}

TEST(Atomics, CompareAndSwapStoresOnlyOverTheExpectedValue) {
    volatile int word = 5;
    EXPECT_FALSE(atomicCompareAndSwap(&word, 4, 9));
    EXPECT_EQ(word, 5);
    EXPECT_TRUE(atomicCompareAndSwap(&word, 5, 9));
    EXPECT_EQ(word, 9);
}

TEST(UiConstants, Values) {
    EXPECT_EQ(getDefaultGammaCorrection(), 1.8f);
    EXPECT_EQ(getDoubleClickInterval(), 500);
    EXPECT_EQ(getDoubleClickDistance(), 4);
    EXPECT_EQ(getQuellmarkId(), 0x5175656C); // 'Q' 'u' 'e' 'l'
}

TEST(UiConstants, DoubleClickTicksTruncateToMilliseconds) {
    EXPECT_EQ(doubleClickIntervalFromTicks(30), 500);
    // A tick is 1000/60 ms, so 31 ticks are 516.67 ms and are cut to 516, not rounded.
    EXPECT_EQ(doubleClickIntervalFromTicks(31), 516);
    EXPECT_EQ(doubleClickIntervalFromTicks(1), 16);
}

TEST(MessageDialog, DefaultWritesTheMessageToStandardError) {
    ::testing::internal::CaptureStderr();
    showMessageDialog("The preset could not be saved.");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "The preset could not be saved.\n");
}

TEST(MessageDialog, InstalledHandlerTakesTheMessage) {
    std::string shown;
    setMessageDialogHandler([&](const std::string& message) { shown = message; });
    ::testing::internal::CaptureStderr();
    showMessageDialog("Hello");
    std::string written = ::testing::internal::GetCapturedStderr();
    // The handler holds a reference to the local string, so it must be removed before the test
    // returns.
    setMessageDialogHandler(nullptr);
    EXPECT_EQ(shown, "Hello");
    EXPECT_EQ(written, "");
}

} // namespace

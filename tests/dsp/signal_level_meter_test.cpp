#include "dsp/LevelMeter.h"
#include "dsp/support/signal_test_nodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

using signal_test::ConstantSource;

namespace {

int64_t fakeMicroseconds = 0;
int64_t fakeClock() {
    return fakeMicroseconds;
}

// Runs the meter's interval timer on a clock the test moves.
class LevelMeterTest : public ::testing::Test {
protected:
    void SetUp() override {
        fakeMicroseconds = 1000000;
        setMicrosecondClock(&fakeClock);
        meter = std::make_unique<LevelMeter>(&env);
        meter->setInput(&in);
    }
    void TearDown() override {
        meter.reset();
        setMicrosecondClock(nullptr);
    }
    // Slices in which nobody pulls the meter: its automatic mute calls feed it.
    void feed(float value, int samples) {
        in.set(value);
        signal_test::idle(env, samples, 256);
    }

    wave::Environment env{256};
    ConstantSource in{&env, 0.0f};
    std::unique_ptr<LevelMeter> meter;
};

TEST_F(LevelMeterTest, APeakMeterRisesAtOnceAndFallsAfterItsHoldTimes) {
    feed(1.0f, 256);
    EXPECT_FLOAT_EQ(meter->getLevel(LevelMeter::cLevel), 0.0f);
    EXPECT_FLOAT_EQ(meter->getLevel(LevelMeter::cPeak), 0.0f);
    EXPECT_FALSE(meter->isClipLatched()); // 0 dB is not above 0 dB

    // The audio stops; the display reads every 25 ms: 1102 samples each time.
    const float levelStep = 1102.0f * 150.0f / 44100.0f;
    const float peakStep = 1102.0f * 15.0f / 44100.0f;
    for (int k = 1; k <= 400; ++k) {
        fakeMicroseconds += 25000;
        float level = meter->getLevel(LevelMeter::cLevel);
        float peak = meter->getLevel(LevelMeter::cPeak);
        // The level holds until its count passes 0.05 s (2205 samples), then falls 150 dB/s.
        float expectedLevel = k < 3 ? 0.0f : std::max(-levelStep * float(k - 2), -90.0f);
        // The peak holds for 2 s (88200 samples), then falls 15 dB/s.
        float expectedPeak = k < 81 ? 0.0f : std::max(-peakStep * float(k - 80), -90.0f);
        ASSERT_NEAR(level, expectedLevel, 1e-3f) << "read " << k;
        ASSERT_NEAR(peak, expectedPeak, 1e-3f) << "read " << k;
    }
    EXPECT_EQ(meter->getLevel(LevelMeter::cPeak), -90.0f);
}

TEST_F(LevelMeterTest, AudioMovesTheReadingsByItsOwnSamples) {
    feed(1.0f, 256);
    meter->getLevel(LevelMeter::cLevel);
    feed(0.0f, 2304); // more than the hold time of the level
    meter->getLevel(LevelMeter::cLevel);
    feed(0.0f, 4410); // 0.1 s of silence: 15 dB down
    EXPECT_NEAR(meter->getLevel(LevelMeter::cLevel), -2304.0f * 150.0f / 44100.0f - 15.0f, 0.01f);
    EXPECT_EQ(meter->getLevel(LevelMeter::cPeak), 0.0f);
}

TEST_F(LevelMeterTest, AClipLatchesThePeak) {
    feed(2.0f, 256);
    float peak = meter->getLevel(LevelMeter::cPeak);
    EXPECT_NEAR(peak, 6.0206f, 1e-3f);
    EXPECT_TRUE(meter->isClipLatched());
    for (int k = 0; k < 400; ++k) {
        fakeMicroseconds += 25000;
        meter->getLevel(LevelMeter::cLevel);
    }
    EXPECT_EQ(meter->getLevel(LevelMeter::cPeak), peak);
    EXPECT_EQ(meter->getLevel(LevelMeter::cLevel), -90.0f);
    env.reset();
    EXPECT_EQ(meter->getLevel(LevelMeter::cPeak), -90.0f);
    EXPECT_TRUE(meter->isClipLatched()); // nothing clears it
}

TEST_F(LevelMeterTest, WithoutTheLatchAClipFallsLikeAnyPeak) {
    meter->clipLatchEnabled = false;
    feed(2.0f, 256);
    meter->getLevel(LevelMeter::cPeak);
    for (int k = 0; k < 100; ++k) {
        fakeMicroseconds += 25000;
        meter->getLevel(LevelMeter::cLevel);
    }
    EXPECT_FALSE(meter->isClipLatched());
    EXPECT_LT(meter->getLevel(LevelMeter::cPeak), 0.0f);
}

TEST_F(LevelMeterTest, AnInverseMeterRestsAtItsMaximumAndFallsAtOnce) {
    meter->mode = 0;
    EXPECT_EQ(meter->getLevel(LevelMeter::cLevel), 6.0f);
    feed(0.5f, 256);
    EXPECT_NEAR(meter->getLevel(LevelMeter::cLevel), -6.0206f, 1e-3f);
    for (int k = 0; k < 3; ++k) {
        fakeMicroseconds += 25000;
        meter->getLevel(LevelMeter::cLevel);
    }
    // Rising again at 150 dB/s once the hold passed: one step so far.
    EXPECT_NEAR(meter->getLevel(LevelMeter::cLevel), -6.0206f + 1102.0f * 150.0f / 44100.0f, 1e-3f);
    for (int k = 0; k < 100; ++k) {
        fakeMicroseconds += 25000;
        meter->getLevel(LevelMeter::cLevel);
    }
    EXPECT_EQ(meter->getLevel(LevelMeter::cLevel), 6.0f);
}

TEST_F(LevelMeterTest, ReadingsWithinTheUpdateIntervalOrAtRestStayPut) {
    feed(1.0f, 256);
    meter->getLevel(LevelMeter::cLevel);
    for (int k = 0; k < 100; ++k) {
        fakeMicroseconds += 10000; // 10 ms: the timer restarts only with an update
        meter->getLevel(LevelMeter::cLevel);
    }
    EXPECT_LT(meter->getLevel(LevelMeter::cLevel), -50.0f);
    meter->setInput(nullptr); // also resets
    EXPECT_EQ(meter->getLevel(LevelMeter::cLevel), -90.0f);
    fakeMicroseconds += 10000000;
    EXPECT_EQ(meter->getLevel(LevelMeter::cPeak), -90.0f);
}

} // namespace

#include "dsp/modulation/ModulationGenerator.h"
#include "dsp/support/signal_test_nodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using signal_test::render;
using signal_test::TableSource;

namespace {

struct RateCase {
    float tempo;
    float length; // whole notes per cycle
    float hertz;
};

class LfoSyncRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(LfoSyncRate, IsTheTempoOverTheLengthTimes240) {
    const RateCase c = GetParam();
    wave::Environment env(256);
    ModulationGenerator lfo(&env, 1);
    lfo.sync(c.tempo, 0.0f, c.length);
    EXPECT_FLOAT_EQ(lfo.rate.getParameter().getTarget(), c.hertz);
}

INSTANTIATE_TEST_SUITE_P(Lengths, LfoSyncRate,
                         ::testing::Values(RateCase{120.0f, 0.25f, 2.0f},      // a quarter
                                           RateCase{90.0f, 1.0f, 0.375f},      // a whole note
                                           RateCase{120.0f, 0.375f, 4.0f / 3}, // dotted quarter
                                           RateCase{140.0f, 0.125f * 0.75f,
                                                    140.0f / 22.5f},            // eighth triplet
                                           RateCase{60.0f, 256.0f, 0.001f},     // 60/61440 limited
                                           RateCase{300.0f, 0.001f, 1000.0f})); // limited

TEST(LfoSync, TheSynchronisedRateSetsTheCycleLength) {
    wave::Environment env(256);
    ModulationGenerator lfo(&env, 1);
    lfo.sync(120.0f, 3.0f, 0.25f); // 2 Hz: a cycle of 22050 samples
    std::vector<float> out = render(env, lfo, 22050, 256);
    EXPECT_EQ(out[0], -1.0f);
    EXPECT_NEAR(out[11025], 1.0f, 1e-4f);
    EXPECT_NEAR(out[22049], -1.0f, 1e-3f);
}

struct PositionCase {
    float symmetry;
    float position; // quarter notes; a cycle of one quarter note
    double phase;
};

class LfoSyncPosition : public ::testing::TestWithParam<PositionCase> {};

TEST_P(LfoSyncPosition, PutsThePhaseAtThePositionsPlaceInTheCycle) {
    const PositionCase c = GetParam();
    wave::Environment env(256);
    ModulationGenerator lfo(&env, 1);
    lfo.symmetry = c.symmetry;
    lfo.sync(120.0f, c.position, 0.25f);
    EXPECT_NEAR(lfo.getPhase(), c.phase, 1e-6);
    EXPECT_EQ(lfo.isSecondHalf(), c.phase >= 0.5);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, LfoSyncPosition,
    ::testing::Values(PositionCase{0.5f, 3.0f, 0.0}, PositionCase{0.5f, 3.25f, 0.25},
                      PositionCase{0.5f, 3.5f, 0.5},
                      PositionCase{0.25f, 7.125f, 0.25}, // first half, stretched
                      PositionCase{0.25f, 7.625f, 0.75}, // second half, squeezed
                      PositionCase{0.0f, 1.25f, 0.625},  // no first half
                      PositionCase{1.0f, 1.5f, 0.25}));  // no second half

TEST(LfoSync, TheSameSongPositionLeavesTheRunningPhase) {
    wave::Environment env(256);
    ModulationGenerator lfo(&env, 1);
    lfo.sync(120.0f, 3.0f, 0.25f);
    render(env, lfo, 1000, 256);
    double running = lfo.getPhase();
    EXPECT_GT(running, 0.0);
    lfo.sync(120.0f, 3.0f, 0.25f);
    EXPECT_EQ(lfo.getPhase(), running);
}

TEST(LfoSync, RetriggerRestartsTheCycleAndTheSyncCountsFromThere) {
    wave::Environment env(256);
    ModulationGenerator lfo(&env, 1);
    lfo.rate.getParameter() = 1.0f;
    render(env, lfo, 30000, 256);
    ASSERT_TRUE(lfo.isSecondHalf());
    lfo.reset();
    EXPECT_FALSE(lfo.isSecondHalf());
    std::vector<float> out = render(env, lfo, 256, 256);
    EXPECT_EQ(out[0], -1.0f); // the first half of a bipolar triangle starts at its bottom
    EXPECT_GT(out[255], out[0]);

    lfo.sync(120.0f, 5.0f, 0.25f);
    lfo.reset(); // a MIDI note at song position 5
    lfo.sync(120.0f, 5.125f, 0.25f);
    EXPECT_NEAR(lfo.getPhase(), 0.125, 1e-6);
    lfo.resetSyncPositionOffset();
    lfo.sync(120.0f, 5.25f, 0.25f);
    EXPECT_NEAR(lfo.getPhase(), 0.25, 1e-6);
}

TEST(LfoSync, APositionBeforeTheSyncOffsetCountsBackFromTheCycleEnd) {
    wave::Environment env(256);
    ModulationGenerator lfo(&env, 1);
    lfo.sync(120.0f, 4.0f, 0.25f);
    lfo.reset();                    // offset 4
    lfo.sync(120.0f, 3.75f, 0.25f); // the host jumped back
    EXPECT_NEAR(lfo.getPhase(), 0.75, 1e-6);
    std::vector<float> out = render(env, lfo, 2048, 256);
    for (float v : out) {
        ASSERT_GE(v, -1.0f);
        ASSERT_LE(v, 1.0f);
    }
}

TEST(LfoSync, UnusableSyncArgumentsChangeNothing) {
    wave::Environment env(256);
    ModulationGenerator lfo(&env, 1);
    lfo.sync(120.0f, 3.25f, 0.25f);
    const float rate = lfo.rate.getParameter().getTarget();
    lfo.sync(120.0f, 3.5f, 0.0f);
    lfo.sync(120.0f, 3.5f, std::numeric_limits<float>::quiet_NaN());
    lfo.sync(120.0f, std::numeric_limits<float>::quiet_NaN(), 0.25f);
    EXPECT_EQ(lfo.rate.getParameter().getTarget(), rate);
    EXPECT_NEAR(lfo.getPhase(), 0.25, 1e-6);
    // A NaN position does not block the next good one.
    lfo.sync(120.0f, 3.5f, 0.25f);
    EXPECT_NEAR(lfo.getPhase(), 0.5, 1e-6);
}

TEST(LfoSync, TheRateParameterKeepsItsLimits) {
    wave::Environment env(256);
    ModulationGenerator lfo(&env, 1);
    lfo.rate.getParameter() = 5000.0f;
    EXPECT_EQ(lfo.rate.getParameter().getTarget(), 1000.0f);
    lfo.rate.getParameter() = 0.0001f;
    EXPECT_EQ(lfo.rate.getParameter().getTarget(), 0.001f);
}

TEST(LfoSync, TheCycleRunsOnWhileNobodyPullsTheLfo) {
    wave::Environment env(256);
    ModulationGenerator lfo(&env, 1);
    lfo.rate.getParameter() = 1.0f;
    signal_test::idle(env, 22016, 256); // automatic mute calls only
    std::vector<float> out = render(env, lfo, 256, 256);
    EXPECT_NEAR(out[34], 1.0f, 1e-4f); // sample 22050
}

// Rates a controller may deliver on the rate bus: the phase loop must end for each, and the
// output stay inside the wave's range.
TEST(LfoSync, UnusableRatesNeitherHangNorLeaveTheRange) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (float symmetry : {0.0f, 0.3f, 0.5f, 1.0f}) {
        wave::Environment env(256);
        ModulationGenerator lfo(&env, 1);
        lfo.symmetry = symmetry;
        TableSource controller(&env,
                               {5.0f, nan, nan, 5.0f, inf, 5.0f, -inf, -3.0f, 1e30f, 3e38f, 5.0f});
        controller.markConstant = false;
        lfo.rate.setController(&controller);
        std::vector<float> out = render(env, lfo, 512, 1);
        out = render(env, lfo, 2048, 256);
        for (float v : out) {
            ASSERT_TRUE(v >= -1.0f && v <= 1.0f) << v;
        }
        EXPECT_GE(lfo.getPhase(), 0.0);
        EXPECT_LT(lfo.getPhase(), 1.0);
        // 5 Hz again: the wave moves (a ramp covers 2 x 0.23 in 2048 samples).
        EXPECT_GT(*std::max_element(out.begin(), out.end()) -
                      *std::min_element(out.begin(), out.end()),
                  0.4f);
    }
}

// A call that starts in the second half of a cycle without second half (symmetry raised to 1 in
// the second half) skips that half at sample 0: the last output it keeps is the previous call's,
// never a sample before the block (AddressSanitizer would report that read).
TEST(LfoSync, ACallStartingInASkippedSecondHalfKeepsThePreviousOutput) {
    wave::Environment env(256);
    ModulationGenerator lfo(&env, 99);
    lfo.waveForm = ModulationGenerator::TriangleRandom;
    lfo.rate.getParameter() = 1.0f;
    std::vector<float> before = render(env, lfo, 30000, 256);
    ASSERT_TRUE(lfo.isSecondHalf());
    lfo.symmetry = 1.0f;
    std::vector<float> after = render(env, lfo, 256, 256);
    // The new first half starts from where the signal was.
    EXPECT_EQ(lfo.getLevel(), before.back());
    EXPECT_FALSE(lfo.isSecondHalf());
    for (float v : after)
        ASSERT_TRUE(v >= -1.0f && v <= 1.0f) << v;
}

} // namespace

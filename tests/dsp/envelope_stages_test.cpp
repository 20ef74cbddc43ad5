#include "dsp/modulation/EnvelopeGenerator.h"
#include "dsp/support/envelope_test_support.h"
#include "dsp/support/signal_test_nodes.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

using envelope_test::setTimes;
using envelope_test::Times;
using signal_test::render;

namespace {

constexpr float cPeak = 1.0f - FLT_EPSILON;

class EnvelopeStages : public ::testing::Test {
protected:
    wave::Environment env{256};
    EnvelopeGenerator eg{&env, nullptr, EnvelopeGenerator::cParametersPulledWhenMuted};

    // Starts at sample 0 and finishes at sample finishAt (never for -1).
    std::vector<float> play(const Times& times, int total, int finishAt = -1, int slice = 256) {
        setTimes(eg, times);
        eg.start();
        return render(env, eg, total, slice, [&](int sample) {
            if (sample == finishAt)
                eg.finish();
        });
    }
};

TEST_F(EnvelopeStages, TheAttackRisesLinearlyOverWholeGroupsOfFour) {
    Times t;
    t.attack = 0.01f; // 441 samples, 444 counted
    std::vector<float> out = play(t, 1024);
    for (int k = 0; k <= 441; ++k)
        ASSERT_NEAR(out[size_t(k)], cPeak * float(k) / 441.0f, 2e-6f) << k;
    EXPECT_EQ(out[443], cPeak);
    EXPECT_EQ(eg.getRemainingAttack(), 0);
    // Sustain 1: no decay; the output rests on the sustain level.
    for (int k = 444; k < 1024; ++k)
        ASSERT_EQ(out[size_t(k)], 1.0f) << k;
}

TEST_F(EnvelopeStages, TheDecayFallsToTheSustainLevelAndHolds) {
    Times t;
    t.attack = 0.01f;
    t.decay = 0.1f; // 4410 samples
    t.sustain = 0.5f;
    std::vector<float> out = play(t, 8192);
    EXPECT_NEAR(out[444], cPeak, 1e-6f);
    EXPECT_NEAR(out[444 + 2205], 0.75f, 1e-4f);
    for (int k = 445; k < 444 + 4410; ++k)
        ASSERT_LE(out[size_t(k)], out[size_t(k - 1)]) << k;
    for (int k = 444 + 4410; k < 8192; ++k)
        ASSERT_EQ(out[size_t(k)], 0.5f) << k;
}

TEST_F(EnvelopeStages, AFinishWithoutHoldReleasesAtOnce) {
    Times t;
    t.sustain = 0.6f;
    t.release = 0.01f; // 441 samples
    const int finishAt = 2048;
    std::vector<float> out = play(t, 4096, finishAt);
    EXPECT_EQ(out[finishAt - 1], 0.6f);
    EXPECT_EQ(out[finishAt], 0.6f); // the release starts from the last output
    EXPECT_NEAR(out[finishAt + 220], 0.6f * (1.0f - 220.0f / 441.0f), 1e-5f);
    // The curve's end falls on sample 441 or, by the rounding of its steps, one after it.
    EXPECT_NEAR(out[finishAt + 441], 0.0f, 1e-6f);
    EXPECT_EQ(out[finishAt + 442], 0.0f);
    EXPECT_TRUE(eg.isMute());
}

TEST_F(EnvelopeStages, TheHoldKeepsTheStagesRunningForItsTime) {
    Times t;
    t.sustain = 0.6f;
    t.release = 0.01f;
    t.hold = 0.5f; // 22050 samples
    const int finishAt = 1024;
    std::vector<float> out = play(t, 24576, finishAt);
    EXPECT_EQ(out[finishAt + 22049], 0.6f);
    EXPECT_EQ(out[finishAt + 22050], 0.6f); // first release sample
    EXPECT_LT(out[finishAt + 22051], 0.6f);
    EXPECT_EQ(out[finishAt + 22050 + 442], 0.0f);
}

TEST_F(EnvelopeStages, IsMuteFromTheEndOfTheReleaseToTheNextStart) {
    Times t;
    t.release = 0.01f;
    setTimes(eg, t);
    EXPECT_TRUE(eg.isMute());
    eg.start();
    EXPECT_FALSE(eg.isMute());
    render(env, eg, 512, 256);
    eg.finish();
    EXPECT_FALSE(eg.isMute());
    // 441 release samples end inside the third slice: release finished, not yet idle.
    render(env, eg, 512, 256);
    EXPECT_FALSE(eg.isMute());
    EXPECT_EQ(eg.getRunState(), EnvelopeGenerator::cReleaseFinished);
    render(env, eg, 256, 256);
    EXPECT_TRUE(eg.isMute());
    EXPECT_EQ(eg.getRunState(), EnvelopeGenerator::cIdle);
}

TEST_F(EnvelopeStages, SustainRelativeShiftsTheEnvelopeDownBySustain) {
    Times t;
    t.attack = 0.01f;
    t.sustain = 0.3f;
    t.release = 0.01f;
    setTimes(eg, t);
    std::vector<float> rest = render(env, eg, 256, 256); // reads the sustain level
    eg.sustainRelative = true;
    EXPECT_FLOAT_EQ(eg.getCurrentOutput(), -0.3f);
    rest = render(env, eg, 256, 256);
    EXPECT_FLOAT_EQ(rest[255], -0.3f);
    eg.start();
    std::vector<float> out = render(env, eg, 2048, 256, [&](int sample) {
        if (sample == 1024)
            eg.finish();
    });
    EXPECT_FLOAT_EQ(out[0], -0.3f);
    EXPECT_FLOAT_EQ(out[443], 0.7f - FLT_EPSILON);
    EXPECT_EQ(out[1023], 0.0f);
    EXPECT_FLOAT_EQ(out[1024 + 441], -0.3f);
}

TEST_F(EnvelopeStages, RaisingTheSustainDuringTheSustainRisesAlongTheDecayCurve) {
    Times t;
    t.decay = 0.05f; // 2205 samples
    t.sustain = 0.4f;
    std::vector<float> out = play(t, 4096);
    ASSERT_EQ(out[4095], 0.4f);
    eg.sustain.getParameter().setInterpolated(0.8f, 0.0f);
    out = render(env, eg, 3072, 256);
    EXPECT_NEAR(out[0], 0.4f, 1e-6f);
    for (int k = 1; k < 2205; ++k)
        ASSERT_GE(out[size_t(k)], out[size_t(k - 1)]) << k;
    EXPECT_NEAR(out[1102], 0.6f, 1e-3f);
    EXPECT_EQ(out[3071], 0.8f);
}

TEST_F(EnvelopeStages, AStartWhileRunningRestartsFromTheCurrentOutput) {
    Times t;
    t.attack = 0.01f;
    t.release = 0.1f;
    std::vector<float> out = play(t, 1024, 512);
    float reached = out[1023];
    ASSERT_GT(reached, 0.5f);
    ASSERT_LT(reached, 1.0f);
    eg.start();
    out = render(env, eg, 512, 256);
    EXPECT_EQ(out[0], reached);
    EXPECT_GT(out[1], reached);
    EXPECT_EQ(out[443], cPeak);
}

TEST_F(EnvelopeStages, TimesOutsideTheLimitsAreLimited) {
    Times t;
    t.attack = 0.0001f;
    setTimes(eg, t);
    EXPECT_EQ(eg.attack.getParameter().getTarget(), EnvelopeGenerator::cMinTime);
    eg.attack.getParameter().setInterpolated(500.0f, 0.0f);
    EXPECT_EQ(eg.attack.getParameter().getTarget(), EnvelopeGenerator::cMaxTime);

    // Values arriving through a controller are limited as well: 64 attack samples.
    for (float wild : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN()}) {
        wave::Environment localEnv(256);
        EnvelopeGenerator local(&localEnv, nullptr, EnvelopeGenerator::cParametersPulledWhenMuted);
        signal_test::ConstantSource controller(&localEnv, wild);
        local.attack.setController(&controller);
        local.start();
        std::vector<float> out = render(localEnv, local, 256, 256);
        EXPECT_NEAR(out[32], 0.5f * cPeak, 2e-6f) << wild;
        EXPECT_EQ(out[64], 1.0f) << wild;
    }
}

TEST_F(EnvelopeStages, MuteCallsMoveTheStagesOn) {
    Times t;
    t.attack = 0.01f;
    t.decay = 0.01f;
    t.sustain = 0.5f;
    setTimes(eg, t);
    eg.start();
    signal_test::idle(env, 2048, 256); // nobody pulls it
    std::vector<float> out = render(env, eg, 256, 256);
    EXPECT_EQ(out[0], 0.5f);
    EXPECT_EQ(out[255], 0.5f);
}

TEST_F(EnvelopeStages, AnEnvironmentResetSilencesIt) {
    Times t;
    std::vector<float> out = play(t, 512);
    ASSERT_EQ(out[511], 1.0f);
    env.reset();
    EXPECT_TRUE(eg.isMute());
    EXPECT_FALSE(eg.isGateOpen());
    out = render(env, eg, 256, 256);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[255], 0.0f);
}

TEST(EnvelopeStyle, EachStageFollowsItsCurve) {
    struct Squared : FunctionTableFunction {
        double operator()(double x) const override { return x * x; }
    };
    struct FallingSquared : FunctionTableFunction {
        double operator()(double x) const override { return (1.0 - x) * (1.0 - x); }
    };
    Squared up;
    FallingSquared down;
    EnvelopeGenerator::Style style(up, down, up, down);
    wave::Environment env(256);
    EnvelopeGenerator eg(&env, &style, EnvelopeGenerator::cParametersPulledWhenMuted);
    EXPECT_EQ(eg.getStyle(), &style);
    Times t;
    t.attack = 0.01f; // 441 samples
    t.decay = 0.01f;
    t.sustain = 0.5f;
    t.release = 0.01f;
    setTimes(eg, t);
    eg.start();
    std::vector<float> out = render(env, eg, 2048, 256, [&](int sample) {
        if (sample == 1024)
            eg.finish();
    });
    EXPECT_NEAR(out[220], cPeak * 0.2489f, 1e-3f);             // (220/441)^2
    EXPECT_NEAR(out[444 + 220], 0.5f + 0.5f * 0.2511f, 1e-3f); // (1 - 220/441)^2 of the depth
    EXPECT_NEAR(out[1024 + 220], 0.5f * 0.2511f, 1e-3f);
    style.setReleaseCurve(EnvelopeGenerator::DefaultDownCurve());
    eg.start();
    out = render(env, eg, 2048, 256, [&](int sample) {
        if (sample == 1024)
            eg.finish();
    });
    EXPECT_NEAR(out[1024 + 220], 0.5f * (1.0f - 220.0f / 441.0f), 1e-5f);
}

TEST(EnvelopeHandling, WithHandlingZeroMuteCallsLeaveTheParametersAlone) {
    wave::Environment env(256);
    EnvelopeGenerator quiet(&env, nullptr, EnvelopeGenerator::cParametersIdleWhenMuted);
    signal_test::ConstantSource attack(&env, 0.01f);
    quiet.attack.setController(&attack);
    quiet.start();
    signal_test::idle(env, 1024, 256);
    EXPECT_EQ(attack.produceCount, 0);
    EXPECT_FALSE(quiet.isMute());                           // started in a mute call all the same
    EXPECT_EQ(env.getEndBlockSubscribers().back(), &quiet); // queued last

    EnvelopeGenerator pulling(&env, nullptr, EnvelopeGenerator::cParametersPulledWhenMuted);
    signal_test::ConstantSource release(&env, 0.01f);
    pulling.release.setController(&release);
    signal_test::idle(env, 1024, 256);
    EXPECT_EQ(release.produceCount, 4);
    EXPECT_EQ(env.getEndBlockSubscribers().front(),
              &pulling); // right after the (empty) front group
}

// A change of the delay while it runs keeps what has run of it.
TEST_F(EnvelopeStages, ChangingTheDelayWhileItRunsMovesItsEnd) {
    for (float newDelay : {0.01f, 0.04f}) { // 444 or 1764 samples
        wave::Environment localEnv(256);
        EnvelopeGenerator local(&localEnv, nullptr, EnvelopeGenerator::cParametersPulledWhenMuted);
        Times t;
        t.delay = 0.02f; // 884 samples
        t.attack = 0.01f;
        setTimes(local, t);
        local.start();
        std::vector<float> out = render(localEnv, local, 4096, 256, [&](int sample) {
            if (sample == 256)
                local.delay.getParameter().setInterpolated(newDelay, 0.0f);
        });
        int end = newDelay < 0.02f ? 444 : 1764;
        EXPECT_EQ(out[size_t(end)], 0.0f) << newDelay; // the attack's first sample
        EXPECT_GT(out[size_t(end + 1)], 0.0f) << newDelay;
        EXPECT_EQ(out[size_t(end - 1)], 0.0f) << newDelay;
    }
}

// Once the delay is over, a change of it waits for the next start: the running stages go on.
TEST_F(EnvelopeStages, ChangingTheDelayAfterItLeavesTheRunningStages) {
    Times t;
    t.delay = 0.005f; // 224 samples
    t.attack = 0.1f;  // 4412 samples
    std::vector<float> out = play(t, 2048);
    ASSERT_GT(out[2047], out[1024]);
    eg.delay.getParameter().setInterpolated(0.05f, 0.0f);
    out = render(env, eg, 2048, 256);
    for (int k = 1; k < 2048; ++k)
        ASSERT_GT(out[size_t(k)], out[size_t(k - 1)]) << k;
    EXPECT_EQ(eg.getRemainingDelay(), 0);

    // The next start uses the new delay: 2208 samples.
    eg.start();
    out = render(env, eg, 4096, 256);
    EXPECT_EQ(out[2207], out[0]);
    EXPECT_GT(out[2209], out[2208]);
}

// With constant parameters an envelope started and finished by calls gives the same signal for
// any slicing: the stage ends fall on the same samples, and the values agree to within the float
// rounding of the curve progress, which the curve kernel stores once per call.
TEST(EnvelopeSlicing, SlicesOfAnyLengthGiveTheSameEnvelope) {
    Times t;
    t.delay = 0.01f;  // 444 samples
    t.attack = 0.02f; // 884
    t.decay = 0.05f;  // 2205 along the curve
    t.sustain = 0.6f;
    t.release = 0.03f; // 1323
    t.hold = 0.005f;   // 220
    const int finishAt = 768 * 8;
    const int total = 768 * 12;
    auto play = [&](int slice) {
        wave::Environment env(256);
        EnvelopeGenerator eg(&env, nullptr, EnvelopeGenerator::cParametersPulledWhenMuted);
        setTimes(eg, t);
        eg.start();
        return render(env, eg, total, slice, [&](int sample) {
            if (sample == finishAt)
                eg.finish();
        });
    };
    const std::vector<float> reference = play(256);
    // The stage ends, checked on the reference.
    EXPECT_EQ(reference[443], 0.0f);
    EXPECT_EQ(reference[444], 0.0f);
    EXPECT_GT(reference[445], 0.0f);
    EXPECT_NEAR(reference[444 + 883], cPeak, 1e-6f);
    EXPECT_LT(reference[444 + 884 + 1], reference[444 + 884]);
    EXPECT_EQ(reference[finishAt + 219], 0.6f);
    EXPECT_EQ(reference[finishAt + 220], 0.6f);
    EXPECT_LT(reference[finishAt + 221], 0.6f);
    EXPECT_EQ(reference[finishAt + 220 + 1323], 0.0f);

    for (int slice : {1, 3, 64}) {
        std::vector<float> out = play(slice);
        float largest = 0.0f;
        for (size_t k = 0; k < out.size(); ++k) {
            // Exact where a stage holds a value: delay, sustain, rest.
            bool held = reference[k] == 0.0f || reference[k] == 0.6f;
            if (held) {
                ASSERT_EQ(out[k], reference[k]) << "slice " << slice << " sample " << k;
            }
            largest = std::max(largest, std::fabs(out[k] - reference[k]));
        }
        // Measured: 1.8e-7 for slices of 1, 2.4e-7 for slices of 3, 0 for 64: two float steps.
        EXPECT_LT(largest, 5e-7f) << "slice " << slice;
    }
}

} // namespace

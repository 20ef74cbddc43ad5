#include "dsp/SignalSmoother.h"
#include "dsp/support/signal_test_nodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using signal_test::ConstantSource;
using signal_test::render;

namespace {

struct CoefficientCase {
    float frequency;
    double expected;
};

class SmootherCoefficient : public ::testing::TestWithParam<CoefficientCase> {};

TEST_P(SmootherCoefficient, IsTwiceTheSineOfTheRelativeFrequencyUpTo095) {
    wave::Environment env(256);
    SignalSmoother smoother(&env);
    smoother.frequency = GetParam().frequency;
    EXPECT_NEAR(smoother.getCoefficient(), GetParam().expected, GetParam().expected * 2e-6 + 1e-12)
        << GetParam().frequency;
}

const double cPi = 3.14159265358979323846;
INSTANTIATE_TEST_SUITE_P(
    Frequencies, SmootherCoefficient,
    ::testing::Values(CoefficientCase{5.0f, 2.0 * std::sin(cPi * 5.0 / 44100.0)},
                      CoefficientCase{1000.0f, 2.0 * std::sin(cPi * 1000.0 / 44100.0)},
                      CoefficientCase{6900.0f, 2.0 * std::sin(cPi * 6900.0 / 44100.0)},
                      CoefficientCase{7000.0f, 0.95},  // 2 sin(pi r) passes 0.95 near r = 0.1576
                      CoefficientCase{40000.0f, 0.95}, // above half the rate too
                      CoefficientCase{44100.0f, 0.95}, CoefficientCase{0.0f, 0.0}));

TEST(SignalSmoother, TheCoefficientStartsAt5HzAndFollowsTheSampleRateOnlyAtAChange) {
    wave::Environment env(256);
    SignalSmoother smoother(&env);
    EXPECT_NEAR(smoother.getCoefficient(), 0.000712, 1e-6);
    env.setSampleRate(88200.0f);
    EXPECT_NEAR(smoother.getCoefficient(), 0.000712, 1e-6);
    smoother.rectify = 1;
    EXPECT_NEAR(smoother.getCoefficient(), 0.000356, 1e-6);
}

TEST(SignalSmoother, SettlesOnTheInputOrOnItsMagnitude) {
    for (int rectify : {0, 1}) {
        wave::Environment env(256);
        ConstantSource in(&env, -1.0f);
        SignalSmoother smoother(&env);
        smoother.setInput(&in);
        smoother.rectify = rectify;
        std::vector<float> out = render(env, smoother, 44100, 256);
        EXPECT_NEAR(out.back(), rectify ? 1.0f : -1.0f, 1e-3f);
        // A two-pole low-pass: no overshoot.
        for (float v : out)
            ASSERT_LE(std::fabs(v), 1.0f + 1e-6f);
        EXPECT_LT(std::fabs(out[441]), 0.5f); // 10 ms in, still far from the input
    }
}

TEST(SignalSmoother, AResetClearsItsStateAndAMuteCallKeepsIt) {
    wave::Environment env(256);
    ConstantSource in(&env, 1.0f);
    SignalSmoother smoother(&env);
    smoother.setInput(&in);
    std::vector<float> out = render(env, smoother, 4096, 256);
    float reached = out.back();
    ASSERT_GT(reached, 0.1f);
    env.beginBlock();
    smoother.produce(smoother.getOwnBlock(), 256, wave::cMuteCall);
    env.endBlock(256);
    out = render(env, smoother, 1, 1);
    EXPECT_GT(out[0], reached); // went on from where it was
    env.reset();
    out = render(env, smoother, 1, 1);
    EXPECT_LT(out[0], 1e-6f); // from zero again: the first sample barely moves
}

} // namespace

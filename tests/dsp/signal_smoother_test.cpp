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

// Two smoothers pulled as a pair give what pulling one after the other gives, whether they run
// side by side (both inputs ready) or fall back (an input not yet produced, one already pulled,
// or one feeding the other).
TEST(SignalSmoother, APairSoundsAsTheTwoPulledOneByOne) {
    enum Mode { cInputsReady, cInputsNotReady, cSecondPulledFirst, cSecondFedByFirst };
    struct Graph {
        explicit Graph(Mode mode)
            : mode(mode), env(256), sourceA(&env, noise(1)), sourceB(&env, noise(2)), a(&env),
              b(&env) {
            a.rectify = 1;
            b.rectify = 1;
            b.frequency = 50.0f;
            a.setInput(&sourceA);
            b.setInput(mode == cSecondFedByFirst ? static_cast<wave::Producer*>(&a) : &sourceB);
        }
        static std::vector<float> noise(uint32_t seed) {
            std::vector<float> out(5000);
            for (float& x : out) {
                seed = seed * 1664525u + 1013904223u;
                x = float(seed >> 8) * (1.0f / 16777216.0f) - 0.5f;
            }
            return out;
        }
        // One slice; paired or one by one.
        void slice(int n, bool paired) {
            env.beginBlock();
            if (paired) {
                if (mode == cInputsReady) {
                    sourceA.pull(n, wave::cNormalPull);
                    sourceB.pull(n, wave::cNormalPull);
                }
                if (mode == cSecondPulledFirst)
                    b.pull(n, wave::cNormalPull);
                SignalSmoother::pullPair(a, b, n, wave::cNormalPull);
            }
            const float* outA = a.pull(n, wave::cNormalPull)->getData();
            const float* outB = b.pull(n, wave::cNormalPull)->getData();
            left.assign(outA, outA + n);
            right.assign(outB, outB + n);
            env.endBlock(n);
        }
        Mode mode;
        wave::Environment env;
        signal_test::TableSource sourceA, sourceB;
        SignalSmoother a, b;
        std::vector<float> left, right;
    };
    for (Mode mode : {cInputsReady, cInputsNotReady, cSecondPulledFirst, cSecondFedByFirst}) {
        Graph paired(mode), single(mode);
        const int sizes[] = {256, 1, 7, 64, 255};
        for (int s = 0; s < 15; ++s) {
            const int n = sizes[s % 5];
            paired.slice(n, true);
            single.slice(n, false);
            ASSERT_EQ(single.left, paired.left) << "mode " << mode << ", slice " << s;
            ASSERT_EQ(single.right, paired.right) << "mode " << mode << ", slice " << s;
        }
    }
}

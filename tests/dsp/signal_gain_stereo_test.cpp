/*
 * Checks a gain stage driven by two levels and the nodes that turn a pair of signals into another
 * pair. The two-output nodes share one rule: pulling output 0 computes both, after which output 1
 * is read through getCurrentBlock without a pull of its own. The tests therefore pull in that
 * order between beginBlock and the reads. Expected values come from tables of weights, and address
 * comparisons show where a block is handed on uncopied.
 */
#include "dsp/GainAdjuster.h"
#include "dsp/StereoUtilities.h"
#include "dsp/support/signal_test_nodes.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using signal_test::ConstantSource;
using signal_test::ramp;
using signal_test::TableSource;

namespace {

constexpr int N = 64;

// The factor is a / b limited to 0.1 .. 1, times the gain. If b is zero or negative the ratio is
// left out and the gain stands alone.
struct GainCase {
    float a;
    float b;
    float gain;
    float factor; // of the input
};

class GainAdjusterRatio : public ::testing::TestWithParam<GainCase> {};

TEST_P(GainAdjusterRatio, ScalesByTheLimitedRatioAndTheGain) {
    const GainCase c = GetParam();
    wave::Environment env(256);
    TableSource in(&env, ramp(-1.0f, 1.0f, N));
    ConstantSource a(&env, c.a);
    ConstantSource b(&env, c.b);
    GainAdjuster adjuster(&env);
    adjuster.setInput(&in);
    adjuster.setGainInputs(&a, &b);
    adjuster.gain = c.gain;
    env.beginBlock();
    const float* out = adjuster.pull(N, wave::cNormalPull)->getData();
    for (int i = 0; i < N; ++i)
        ASSERT_NEAR(out[i], c.factor * in.samples[size_t(i)], 1e-6f) << "a " << c.a << " b " << c.b;
}

// A NaN compares false with everything, so a plain limit could let it through to the output; the
// table expects the lower limit 0.1 instead.
const float cNaN = std::numeric_limits<float>::quiet_NaN();
// With b = -1 the factor is 1, not the 0.1 that limiting -0.5 would give, which shows that the
// ratio is dropped. The gain has no lower limit at zero: -0.5 turns the signal over, 0.5 * -0.5 =
// -0.25.
INSTANTIATE_TEST_SUITE_P(
    Levels, GainAdjusterRatio,
    ::testing::Values(GainCase{0.5f, 2.0f, 1.0f, 0.25f},
                      GainCase{0.5f, 0.0f, 0.8f, 0.8f},  // b = 0: the gain alone
                      GainCase{3.0f, 1.0f, 1.0f, 1.0f},  // ratio limited to 1
                      GainCase{0.01f, 1.0f, 1.0f, 0.1f}, // and to 0.1
                      GainCase{cNaN, 1.0f, 1.0f, 0.1f}, GainCase{0.5f, -1.0f, 1.0f, 1.0f},
                      GainCase{0.5f, 1.0f, -0.5f, -0.25f},
                      GainCase{0.5f, 1.0f, 2.0f, 0.5f})); // gain limited to 1

// One missing level switches off the gain as well: the output equals the input exactly, not half
// of it. It is still a copy in the adjuster's own block.
TEST(GainAdjuster, WithoutBothLevelsCopiesItsInput) {
    wave::Environment env(256);
    TableSource in(&env, ramp(-1.0f, 1.0f, N));
    ConstantSource a(&env, 0.5f);
    GainAdjuster adjuster(&env);
    adjuster.setInput(&in);
    adjuster.setGainInputs(&a, nullptr);
    adjuster.gain = 0.5f;
    env.beginBlock();
    const wave::Block* out = adjuster.pull(N, wave::cNormalPull);
    EXPECT_EQ(out, adjuster.getOwnBlock());
    for (int i = 0; i < N; ++i)
        ASSERT_EQ(out->getData()[i], in.samples[size_t(i)]);
}

// Up to a spread of 1 the mid stays at 1 and the side follows the spread; above that the mid falls
// as 2 - spread while the side keeps rising. So 1.5 gives 0.5 and 1.5.
struct SpreadCase {
    float spread;
    float midGain;
    float sideGain;
};

class StereoSpreadWidth : public ::testing::TestWithParam<SpreadCase> {};

TEST_P(StereoSpreadWidth, WeighsMidAndSide) {
    const SpreadCase c = GetParam();
    wave::Environment env(256);
    TableSource left(&env, ramp(-1.0f, 1.0f, N));
    ConstantSource right(&env, 0.3f);
    StereoSpread spread(&env);
    spread.setInputs(&left, &right);
    // The range is set before the value because the table goes up to 2.
    spread.spread.getParameter().setLimits(0.0f, 2.0f, 0.0f);
    spread.spread.getParameter() = c.spread;
    env.beginBlock();
    const float* out0 = spread.getOutput(0)->pull(N, wave::cNormalPull)->getData();
    const float* out1 = spread.getOutput(1)->getCurrentBlock()->getData();
    for (int i = 0; i < N; ++i) {
        float l = left.samples[size_t(i)];
        // For l = 0.5 the mid is 0.4 and the side 0.1. Spread 1 restores 0.5 and 0.3, spread 0
        // puts 0.4 on both outputs, and spread 2 gives 0.2 and -0.2.
        float mid = (l + 0.3f) * 0.5f, side = (l - 0.3f) * 0.5f;
        ASSERT_NEAR(out0[i], c.midGain * mid + c.sideGain * side, 1e-6f) << c.spread;
        ASSERT_NEAR(out1[i], c.midGain * mid - c.sideGain * side, 1e-6f) << c.spread;
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, StereoSpreadWidth,
                         ::testing::Values(SpreadCase{0.0f, 1.0f, 0.0f}, // mono
                                           SpreadCase{0.5f, 1.0f, 0.5f},
                                           SpreadCase{1.0f, 1.0f, 1.0f}, // as it came
                                           SpreadCase{1.5f, 0.5f, 1.5f},
                                           SpreadCase{2.0f, 0.0f, 2.0f})); // side only, doubled

// Halving happens only on the way in, so the way back is a plain sum and difference. Left -1 and
// right 0.5 become mid -0.25 and side -0.75, and these give -1 and 0.5 again.
TEST(MidSideConverter, TurnsLeftRightIntoMidSideAndBack) {
    wave::Environment env(256);
    TableSource left(&env, ramp(-1.0f, 1.0f, N));
    TableSource right(&env, ramp(0.5f, -0.25f, N));
    MidSideConverter encode(&env);
    encode.mode = 1;
    encode.firstInput = &left;
    encode.secondInput = &right;
    MidSideConverter decode(&env);
    decode.mode = 2;
    decode.firstInput = encode.getOutput(0);
    decode.secondInput = encode.getOutput(1);
    env.beginBlock();
    // This single pull runs the whole chain: the decoder pulls the encoder, which pulls both
    // tables. The other three blocks are just read afterwards.
    const float* l = decode.getOutput(0)->pull(N, wave::cNormalPull)->getData();
    const float* r = decode.getOutput(1)->getCurrentBlock()->getData();
    const float* mid = encode.getOutput(0)->getCurrentBlock()->getData();
    const float* side = encode.getOutput(1)->getCurrentBlock()->getData();
    for (int i = 0; i < N; ++i) {
        float a = left.samples[size_t(i)], b = right.samples[size_t(i)];
        ASSERT_NEAR(mid[i], (a + b) * 0.5f, 1e-6f);
        ASSERT_NEAR(side[i], (a - b) * 0.5f, 1e-6f);
        ASSERT_NEAR(l[i], a, 1e-6f);
        ASSERT_NEAR(r[i], b, 1e-6f);
    }
}

// Without a mode set, each output's current block is the matching input's own block. The constant
// flag has to travel with it, as the second output shows.
TEST(MidSideConverter, ModeZeroHandsTheInputBlocksOn) {
    wave::Environment env(256);
    TableSource left(&env, ramp(-1.0f, 1.0f, N));
    ConstantSource right(&env, 0.5f);
    MidSideConverter pass(&env);
    pass.firstInput = &left;
    pass.secondInput = &right;
    env.beginBlock();
    EXPECT_EQ(pass.getOutput(0)->pull(N, wave::cNormalPull), left.getOwnBlock());
    EXPECT_EQ(pass.getOutput(1)->getCurrentBlock(), right.getOwnBlock());
    EXPECT_TRUE(pass.getOutput(1)->isConstant());
}

// A positive pan lowers the first output to 1 - pan, a negative one the second to 1 + pan; the
// other side keeps the full level. At level 2, a pan of 0.25 gives 1.5 and 2.
struct PanCase {
    float pan;
    float first;
    float second;
};

class LevelPan : public ::testing::TestWithParam<PanCase> {};

TEST_P(LevelPan, AttenuatesOneSide) {
    const PanCase c = GetParam();
    wave::Environment env(256);
    LevelPanConverter converter(&env);
    converter.level.getParameter() = 2.0f;
    converter.pan.getParameter() = c.pan;
    env.beginBlock();
    const float* out0 = converter.getOutput(0)->pull(N, wave::cNormalPull)->getData();
    const float* out1 = converter.getOutput(1)->getCurrentBlock()->getData();
    EXPECT_FLOAT_EQ(out0[N - 1], 2.0f * c.first);
    EXPECT_FLOAT_EQ(out1[N - 1], 2.0f * c.second);
}

INSTANTIATE_TEST_SUITE_P(Pans, LevelPan,
                         ::testing::Values(PanCase{-1.0f, 1.0f, 0.0f}, PanCase{-0.5f, 1.0f, 0.5f},
                                           PanCase{0.0f, 1.0f, 1.0f}, PanCase{0.25f, 0.75f, 1.0f},
                                           PanCase{1.0f, 0.0f, 1.0f}));

// The pan is left at its start value, the centre, where neither side is attenuated and both
// outputs can share the level's block. The constant flag follows the level: off for the ramp, on
// once the controller is removed.
TEST(LevelPanConverter, AtACentrePanBothOutputsAreTheLevelsBlock) {
    wave::Environment env(256);
    LevelPanConverter converter(&env);
    TableSource level(&env, ramp(0.0f, 1.0f, N));
    level.markConstant = false;
    converter.level.setController(&level);
    env.beginBlock();
    EXPECT_EQ(converter.getOutput(0)->pull(N, wave::cNormalPull), level.getOwnBlock());
    EXPECT_EQ(converter.getOutput(1)->getCurrentBlock(), level.getOwnBlock());
    EXPECT_FALSE(converter.getOutput(0)->isConstant());
    env.endBlock(N);

    converter.level.setController(nullptr);
    env.beginBlock();
    converter.getOutput(0)->pull(N, wave::cNormalPull);
    EXPECT_TRUE(converter.getOutput(1)->isConstant());
}

} // namespace

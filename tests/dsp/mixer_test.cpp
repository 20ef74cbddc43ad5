/*
 * Checks three mixing nodes by wiring small sources to them, pulling a single block of N samples
 * and comparing it with values worked out by hand. Where a node may hand on a block instead of
 * writing one, the tests compare block addresses, and produceCount shows whether a source was
 * pulled at all. Mute calls bypass pullOnce: the test opens the block itself and calls produce
 * directly. Modes and crossfade settings are table-driven, so a new case is a new row.
 */
#include "dsp/modulation/Mixer.h"
#include "dsp/support/signal_test_nodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

using signal_test::ConstantSource;
using signal_test::pullOnce;
using signal_test::ramp;
using signal_test::TableSource;

namespace {

constexpr int N = 64;

// The expected function receives the raw inputs, not the weighted ones, so each lambda has to
// apply the gains 1, 2 and 0.5 itself wherever its mode uses them.
struct ModeCase {
    int mode;
    int inputs; // the first two or all three of a, b, c
    std::function<float(float a, float b, float c)> expected;
    const char* name;
};

class MixerModes : public ::testing::TestWithParam<ModeCase> {};

// Inputs a (a ramp), b = -0.25 and c = 3 at gains 1, 2 and 0.5.
TEST_P(MixerModes, CombinesItsInputs) {
    const ModeCase c = GetParam();
    wave::Environment env(256);
    TableSource a(&env, ramp(-1.0f, 1.0f, N));
    ConstantSource b(&env, -0.25f);
    ConstantSource third(&env, 3.0f);
    Mixer mixer(&env, c.inputs);
    mixer.mode = c.mode;
    wave::Producer* producers[] = {&a, &b, &third};
    const float gains[] = {1.0f, 2.0f, 0.5f};
    for (int i = 0; i < c.inputs; ++i) {
        mixer.getInput(i)->input = producers[i];
        // The range is widened before the gain is assigned, because the second gain, 2, lies
        // outside the starting range.
        mixer.getInput(i)->gain.getParameter().setLimits(-4.0f, 4.0f,
                                                         0.0f); // 0 .. 1 from the start value
        mixer.getInput(i)->gain.getParameter() = gains[i];
    }
    const float* out = pullOnce(env, mixer, N)->getData();
    for (int i = 0; i < N; ++i)
        ASSERT_NEAR(out[i], c.expected(a.samples[size_t(i)], -0.25f, 3.0f), 1e-6f)
            << c.name << " sample " << i;
}

// Limits to 0 .. 1, the range the ratio mode keeps its result in.
float limited(float x) {
    return std::min(std::max(x, 0.0f), 1.0f);
}

// Worked through for a = -1, where the weighted inputs are -1, -0.5 and 1.5: the sum is 0, the
// difference -2, the maximum 3, the product 0.75, the ratio of two 1 and the ratio of three 0.667.
// Mode 7 stands for a number outside the listed modes, which yields the first input.
INSTANTIATE_TEST_SUITE_P(
    Table, MixerModes,
    ::testing::Values(
        ModeCase{0, 3, [](float a, float b, float c) { return a + 2 * b + 0.5f * c; }, "sum"},
        ModeCase{1, 3, [](float a, float b, float c) { return a - 2 * b - 0.5f * c; },
                 "difference"},
        ModeCase{2, 3,
                 [](float a, float b, float c) {
                     // No gains here: this mode compares the bare magnitudes, so c counts as 3 and
                     // not as 1.5. With all three inputs the result is 3 throughout; the row with
                     // two inputs lets the ramp show.
                     return std::max({std::fabs(a), std::fabs(b), std::fabs(c)});
                 },
                 "abs max"},
        ModeCase{2, 2, [](float a, float b, float) { return std::max(std::fabs(a), std::fabs(b)); },
                 "abs max of two"},
        ModeCase{3, 3, [](float a, float b, float c) { return a * (2 * b) * (0.5f * c); },
                 "product"},
        ModeCase{4, 2,
                 [](float a, float b, float) { return limited(std::fabs(a) / std::fabs(2 * b)); },
                 "ratio"},
        ModeCase{4, 3,
                 [](float a, float b, float c) {
                     // The limit applies after each division, not just at the end. For |a| = 1 the
                     // first quotient 2 becomes 1, and 1 / 1.5 gives 0.667; limiting only the
                     // final value would give 1.
                     return limited(limited(std::fabs(a) / std::fabs(2 * b)) / std::fabs(0.5f * c));
                 },
                 "ratio of three"},
        ModeCase{7, 3, [](float a, float, float) { return a; }, "other"}));

// Dividing 0.5 by zero would give infinity, which the limit would turn into 1, so a zero divisor
// needs its own result of 0. Only the four samples of the table are compared.
TEST(Mixer, TheRatioIsZeroWhereTheDivisorIs) {
    wave::Environment env(256);
    ConstantSource a(&env, 0.5f);
    TableSource b(&env, {0.0f, 1.0f, 0.0f, 0.25f});
    Mixer mixer(&env, 2);
    mixer.mode = Mixer::cRatio;
    mixer.getInput(0)->input = &a;
    mixer.getInput(1)->input = &b;
    const float* out = pullOnce(env, mixer, N)->getData();
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 0.5f);
    EXPECT_EQ(out[2], 0.0f);
    EXPECT_EQ(out[3], 1.0f); // 2, limited
}

// Compares addresses, not samples: with one connected input at its starting gain of 1, the mixer
// returns the source's own block and copies nothing. Whoever pulls the mixer may therefore be
// holding a block that belongs to the source.
TEST(Mixer, ASingleUnityInputIsPassedOnAsItsBlock) {
    wave::Environment env(256);
    TableSource a(&env, ramp(0.0f, 1.0f, N));
    Mixer mixer(&env, 2);
    mixer.getInput(0)->input = &a; // the second input has no producer
    const wave::Block* out = pullOnce(env, mixer, N);
    EXPECT_EQ(out, a.getCurrentBlock());
    EXPECT_EQ(out, a.getOwnBlock());
}

// With a second connected input the shortcut no longer applies. The sum has to land in the mixer's
// own block, since adding in place would change the source's samples.
TEST(Mixer, TwoUnityInputsAreSummed) {
    wave::Environment env(256);
    TableSource a(&env, ramp(0.0f, 1.0f, N));
    ConstantSource b(&env, 0.5f);
    Mixer mixer(&env, 2);
    mixer.getInput(0)->input = &a;
    mixer.getInput(1)->input = &b;
    const wave::Block* out = pullOnce(env, mixer, N);
    EXPECT_EQ(out, mixer.getOwnBlock());
    for (int i = 0; i < N; ++i)
        ASSERT_FLOAT_EQ(out->getData()[i], a.samples[size_t(i)] + 0.5f);
}

// Two ways to silence: all gains at zero, or nothing to read from. Either way the result is the
// environment's shared silent block, recognised by its address.
TEST(Mixer, SilentGainsOrNoInputsGiveTheSilentBlockWithoutPulling) {
    wave::Environment env(256);
    ConstantSource a(&env, 0.5f);
    ConstantSource b(&env, 0.5f);
    Mixer mixer(&env, 2);
    mixer.getInput(0)->input = &a;
    mixer.getInput(1)->input = &b;
    mixer.getInput(0)->gain.getParameter() = 0.0f;
    mixer.getInput(1)->gain.getParameter() = 0.0f;
    EXPECT_EQ(pullOnce(env, mixer, N), env.getSilentBlock());
    EXPECT_TRUE(mixer.isConstant());
    // Neither count can be negative, so a sum of 0 proves that both sources were left alone.
    EXPECT_EQ(a.produceCount + b.produceCount, 0);

    Mixer empty(&env, 0);
    EXPECT_EQ(pullOnce(env, empty, N), env.getSilentBlock());
    Mixer unconnected(&env, 3);
    EXPECT_EQ(pullOnce(env, unconnected, N), env.getSilentBlock());
}

// A controller on a gain supplies one weight per sample, while the other input keeps its fixed
// 0.5. Where the ramp stands at 0.5, the output is 2 * 0.5 + 1 * 0.5 = 1.5.
TEST(Mixer, AVaryingGainWeighsEverySample) {
    wave::Environment env(256);
    ConstantSource a(&env, 2.0f);
    ConstantSource b(&env, 1.0f);
    TableSource gain(&env, ramp(0.0f, 1.0f, N));
    Mixer mixer(&env, 2);
    mixer.getInput(0)->input = &a;
    mixer.getInput(0)->gain.setController(&gain);
    mixer.getInput(1)->input = &b;
    mixer.getInput(1)->gain.getParameter() = 0.5f;
    const float* out = pullOnce(env, mixer, N)->getData();
    for (int i = 0; i < N; ++i)
        ASSERT_FLOAT_EQ(out[i], 2.0f * gain.samples[size_t(i)] + 0.5f);
}

// A mute call must still leave a defined result: although produce is handed the mixer's own block,
// the current block afterwards is the silent one. The source is shared by the three modes, so its
// count covers all of them.
TEST(Mixer, AMuteCallOutputsSilenceAndPullsNothing) {
    wave::Environment env(256);
    ConstantSource a(&env, 1.0f);
    for (int mode : {0, 1, 2}) {
        Mixer mixer(&env, 1);
        mixer.mode = mode;
        mixer.getInput(0)->input = &a;
        env.beginBlock();
        mixer.produce(mixer.getOwnBlock(), N, wave::cMuteCall);
        EXPECT_EQ(mixer.getCurrentBlock(), env.getSilentBlock());
        env.endBlock(N);
    }
    EXPECT_EQ(a.produceCount, 0);
}

// Shrinking to one input and growing to four must not move or reset the first, because callers
// hold pointers to it. Added inputs start without a producer and at gain 1.
TEST(Mixer, ChangingTheNumberOfInputsKeepsTheFirstOnes) {
    wave::Environment env(256);
    ConstantSource a(&env, 1.0f);
    Mixer mixer(&env, 3);
    mixer.getInput(0)->input = &a;
    mixer.getInput(0)->gain.getParameter() = 0.25f;
    Mixer::MixerInput* first = mixer.getInput(0);
    mixer.numberOfInputs = 1;
    EXPECT_EQ(mixer.getInputCount(), 1);
    mixer.numberOfInputs = 4;
    ASSERT_EQ(mixer.getInputCount(), 4);
    EXPECT_EQ(mixer.getInput(0), first);
    EXPECT_EQ(mixer.getInput(3)->input, nullptr);
    EXPECT_EQ(mixer.getInput(3)->gain.getParameter().getTarget(), 1.0f);
    // Only the first input has a producer, so the result is 1 * 0.25, which also shows that its
    // gain survived both changes.
    EXPECT_FLOAT_EQ(pullOnce(env, mixer, N)->getData()[0], 0.25f);
}

// The constant contributes 0.5 * 0.5 = 0.25 to each sample. Had the call with index 2 been
// accepted, another 0.5 would be added.
TEST(StaticMixer, AveragesTwoInputsAtHalfGain) {
    wave::Environment env(256);
    TableSource a(&env, ramp(-1.0f, 1.0f, N));
    ConstantSource b(&env, 0.5f);
    StaticMixer mixer(&env, 2);
    mixer.setInput(0, &a, 0.5f);
    mixer.setInput(1, &b, 0.5f);
    mixer.setInput(2, &b, 1.0f); // beyond the count: ignored
    const float* out = pullOnce(env, mixer, N)->getData();
    for (int i = 0; i < N; ++i)
        ASSERT_FLOAT_EQ(out[i], 0.5f * a.samples[size_t(i)] + 0.25f);
}

// The shortcut for a single input at gain 1 works from any slot, here the second with the first
// left empty.
TEST(StaticMixer, PassesASingleUnityInputOnAndStillTakesAZeroGain) {
    wave::Environment env(256);
    TableSource a(&env, ramp(-1.0f, 1.0f, N));
    ConstantSource b(&env, 0.5f);
    StaticMixer single(&env, 2);
    single.setInput(1, &a, 1.0f);
    const wave::Block* passed = pullOnce(env, single, N);
    EXPECT_EQ(passed, a.getOwnBlock());

    // Unlike Mixer, this node does not skip a zero gain: it pulls the source once and writes zeros
    // to its own block. Only missing inputs lead to the silent block.
    StaticMixer zero(&env, 1);
    zero.setInput(0, &b, 0.0f);
    const wave::Block* out = pullOnce(env, zero, N);
    EXPECT_EQ(out, zero.getOwnBlock());
    EXPECT_EQ(b.produceCount, 1);
    EXPECT_EQ(out->getData()[0], 0.0f);

    StaticMixer none(&env, 0);
    EXPECT_EQ(pullOnce(env, none, N), env.getSilentBlock());
    StaticMixer unconnected(&env, 2);
    EXPECT_EQ(pullOnce(env, unconnected, N), env.getSilentBlock());
}

// Here a mute call leaves the own block as it was, still 0; producing would have written 0.5.
// Mixer differs in that it switches its current block to silence.
TEST(StaticMixer, AMuteCallDoesNothing) {
    wave::Environment env(256);
    ConstantSource a(&env, 1.0f);
    StaticMixer mixer(&env, 1);
    mixer.setInput(0, &a, 0.5f);
    env.beginBlock();
    mixer.produce(mixer.getOwnBlock(), N, wave::cMuteCall);
    EXPECT_EQ(a.produceCount, 0);
    EXPECT_EQ(mixer.getOwnBlock()->getData()[0], 0.0f);
}

// A positive mix lowers the first gain to 1 - mix, a negative one lowers the second to 1 + mix,
// and at 0 both inputs pass in full. So -0.5 gives 1 and 0.5.
struct MixCase {
    float mix;
    float first;  // gain of the first input
    float second; // gain of the second
};

class EffectMix : public ::testing::TestWithParam<MixCase> {};

TEST_P(EffectMix, CrossfadesTheTwoInputs) {
    const MixCase c = GetParam();
    wave::Environment env(256);
    TableSource a(&env, ramp(-1.0f, 1.0f, N));
    ConstantSource b(&env, 0.75f);
    EffectMixer mixer(&env, &a, &b);
    mixer.mix.getParameter() = c.mix;
    const float* out = pullOnce(env, mixer, N)->getData();
    for (int i = 0; i < N; ++i)
        ASSERT_NEAR(out[i], c.first * a.samples[size_t(i)] + c.second * 0.75f, 1e-6f)
            << "mix " << c.mix;
}

// The last row lies outside the range and has to act like -1, which leaves only the first input.
INSTANTIATE_TEST_SUITE_P(Mixes, EffectMix,
                         ::testing::Values(MixCase{-1.0f, 1.0f, 0.0f}, MixCase{-0.5f, 1.0f, 0.5f},
                                           MixCase{0.0f, 1.0f, 1.0f}, MixCase{0.5f, 0.5f, 1.0f},
                                           MixCase{1.0f, 0.0f, 1.0f}, MixCase{-3.0f, 1.0f, 0.0f}));

// With no second input just the first gain is visible: it stays at 1 while the mix is negative and
// falls as 1 - m from there, so m = 0.25 gives 0.75.
TEST(EffectMixer, FollowsAVaryingMixAndReadsAMissingInputAsSilence) {
    wave::Environment env(256);
    ConstantSource a(&env, 1.0f);
    TableSource mix(&env, ramp(-1.0f, 1.0f, N));
    EffectMixer mixer(&env, &a, nullptr);
    mixer.mix.setController(&mix);
    const float* out = pullOnce(env, mixer, N)->getData();
    for (int i = 0; i < N; ++i) {
        float m = mix.samples[size_t(i)];
        ASSERT_FLOAT_EQ(out[i], m >= 0.0f ? 1.0f - m : 1.0f);
    }
    // A second block on the same mixer: after a block with real output, a mute call has to replace
    // the current block with the silent one.
    env.beginBlock();
    mixer.produce(mixer.getOwnBlock(), N, wave::cMuteCall);
    EXPECT_EQ(mixer.getCurrentBlock(), env.getSilentBlock());
}

} // namespace

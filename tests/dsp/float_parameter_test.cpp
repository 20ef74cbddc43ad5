/*
 * Pins down how FloatParameter turns a new value into a linear ramp: how long it takes, which
 * samples each slice gets, and when the value jumps or stays as it is. Position in a ramp follows
 * the clock of a wave::Environment, which the tests move by rendering slices or by letting samples
 * pass. The first tests check single rules on traced samples. The later ones deal with the resting
 * block, first in a table of situations, then by running step sequences on two parameters, one
 * free to take the shortcut and one rendered in full. Sample counts assume 44.1 kHz, so 20 ms are
 * 882 samples.
 */
#include "dsp/support/float_parameter_ramp_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

using float_parameter_test::countRampSamples;
using float_parameter_test::renderSlice;
using float_parameter_test::skipSamples;

namespace {

// The gap between 1 and the next float. Near 0.5 floats lie half as far apart, so 0.5f + cEpsilon
// is a value of its own and not rounded back to 0.5.
constexpr float cEpsilon = 1.1920929e-7f;

// A clock that has run a little, so that a ramp set now is not taken for one set before any
// rendering (which jumps).
struct FloatParameterRamp : ::testing::Test {
    wave::Environment env{256};
    void SetUp() override { skipSamples(env, 256); }
};

// The limits start as 0 and 1 and are widened only on the side where the start value lies outside.
// For -2 the minimum becomes -2 and the maximum stays 1, which gives a range of 3.
TEST(FloatParameterLimits, DefaultLimitsEncloseTheStartValue) {
    wave::Environment env(256);
    struct Case {
        float value, minimum, maximum;
    };
    for (Case c : {Case{0.5f, 0.0f, 1.0f}, Case{3.0f, 0.0f, 3.0f}, Case{-2.0f, -2.0f, 1.0f}}) {
        FloatParameter parameter(&env, c.value);
        EXPECT_EQ(parameter.getMinimum(), c.minimum) << c.value;
        EXPECT_EQ(parameter.getMaximum(), c.maximum) << c.value;
        EXPECT_EQ(parameter.getRange(), c.maximum - c.minimum) << c.value;
        EXPECT_EQ(parameter.getTarget(), c.value);
    }
}

TEST_F(FloatParameterRamp, AutomaticRampLengthFollowsTheSizeOfTheChange) {
    // Relative change -> samples at 44.1 kHz. 30 % and more: 20 ms; 15 %: 52.5 ms; a step far
    // below the float resolution of 0.3: the full 150 ms.
    struct Case {
        // A range of 0 means maximum minus minimum, here 1. The 100 in the last row shrinks a step
        // of 1e-6 to a relative change of 1e-8, while the step itself is still larger than
        // cEpsilon and so not ignored.
        float from, to, range;
        int samples;
    };
    // The counts fit 20 + 130 * (1 - change / 0.3)^2 ms, cut to whole samples. A change of 5 %
    // gives 20 + 130 * 0.694 = 110.28 ms, or 4863 samples; one of 25 % gives 23.61 ms, or 1041.
    const Case cases[] = {
        {0.0f, 1.0f, 0.0f, 882},   {0.0f, 0.6f, 0.0f, 882},     {0.0f, 0.3f, 0.0f, 882},
        {1.0f, 0.7f, 0.0f, 882},   {0.0f, 0.25f, 0.0f, 1041},   {0.0f, 0.15f, 0.0f, 2315},
        {0.0f, 0.05f, 0.0f, 4863}, {0.0f, 1e-6f, 100.0f, 6615},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        FloatParameter parameter(&env, c.from);
        parameter.setLimits(0.0f, 1.0f, c.range);
        parameter = c.to;
        EXPECT_EQ(parameter.getRampLength(), c.samples);
        // The announced length is compared with the samples the ramp really takes when it is
        // rendered.
        EXPECT_EQ(countRampSamples(env, parameter), c.samples);
    }
}

// On the same curve 3e-6 of the range is only about 0.0026 ms short of 150 ms, so just under 6615
// samples. The bounds leave room for float rounding in the relative change.
TEST_F(FloatParameterRamp, AFewMillionthsOfTheRangeTakeAlmost150Ms) {
    FloatParameter parameter(&env, 0.0f);
    parameter = 3e-6f;
    EXPECT_GE(parameter.getRampLength(), 6610);
    EXPECT_LE(parameter.getRampLength(), 6615);
}

// A change of 0.01 would take over 140 ms by itself, so the short counts show that a given time
// wins over the automatic one. Fractions of a sample are cut: 1 ms is 44.1 samples and gives 44.
TEST_F(FloatParameterRamp, ExplicitTimesGiveExactSampleCounts) {
    struct Case {
        float ms;
        int samples;
    };
    for (Case c : {Case{20.0f, 882}, Case{150.0f, 6615}, Case{1.0f, 44}}) {
        FloatParameter parameter(&env, 0.0f);
        parameter.setInterpolated(0.01f, c.ms);
        EXPECT_EQ(countRampSamples(env, parameter), c.samples) << c.ms;
    }
}

TEST_F(FloatParameterRamp, TheRampIsLinearAndEndsExactlyOnTarget) {
    FloatParameter parameter(&env, 0.0f);
    parameter = 0.6f;
    std::vector<float> samples;
    for (int slice = 0; slice < 4; ++slice) {
        bool constant = true;
        std::vector<float> block = renderSlice(env, parameter, 256, constant);
        EXPECT_FALSE(constant); // 882 samples span four blocks; the ramp ends in the last one
        samples.insert(samples.end(), block.begin(), block.end());
    }
    float increment = 0.6f / 882.0f;
    // Sample 0 still has the old value, so sample i is i steps up, and 881 is the last one below
    // the target.
    for (int i = 0; i < 882; ++i)
        ASSERT_NEAR(samples[i], i * increment, 1e-6f) << i;
    EXPECT_LT(samples[881], 0.6f);
    // Compared exactly: adding up 882 rounded steps could miss 0.6 by a little, and the resting
    // value must not carry such an error.
    for (int i = 882; i < 1024; ++i)
        ASSERT_EQ(samples[i], 0.6f) << i;

    bool constant = false;
    std::vector<float> after = renderSlice(env, parameter, 256, constant);
    EXPECT_TRUE(constant);
    EXPECT_EQ(after[0], 0.6f);
    EXPECT_EQ(after[255], 0.6f);
}

TEST_F(FloatParameterRamp, ChangesWithinEpsilonOfTheTargetChangeNothing) {
    FloatParameter parameter(&env, 0.0f);
    parameter = 0.5f;
    bool constant = false;
    std::vector<float> first = renderSlice(env, parameter, 100, constant);
    parameter = 0.5f;
    // A difference of exactly cEpsilon still counts as no change. The target is not moved either,
    // as the check on getTarget() below shows.
    parameter = 0.5f + cEpsilon;
    std::vector<float> second = renderSlice(env, parameter, 100, constant);
    // The running ramp went on: the second block continues the first.
    EXPECT_NEAR(second[0] - first[99], first[99] - first[98], 1e-7f);
    EXPECT_EQ(parameter.getTarget(), 0.5f);
    EXPECT_EQ(parameter.getRampLength(), 882);

    // Just past epsilon: a new 20 ms ramp from the value reached, with a shallower slope.
    parameter = 0.5f + 4 * cEpsilon;
    EXPECT_EQ(parameter.getTarget(), 0.5f + 4 * cEpsilon);
    std::vector<float> third = renderSlice(env, parameter, 100, constant);
    EXPECT_NEAR(third[0] - second[99], second[99] - second[98], 1e-7f);
    // After 200 samples the value is about 0.113. The remaining 0.387 is spread over a fresh 882
    // samples, so the step falls from 0.00057 to 0.00044. The length is measured from the value
    // reached, not from the old target: that tiny difference would have given nearly 150 ms.
    EXPECT_NEAR(third[2] - third[1], (0.5f - third[0]) / 882.0f, 1e-8f);
}

// A value that is not a number is dropped. A resting parameter keeps its value and starts no ramp,
// and a running ramp goes on to the target it had.
TEST_F(FloatParameterRamp, NaNNeverEntersARamp) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    FloatParameter resting(&env, 0.25f);
    resting = nan;
    resting.setInterpolated(nan, 0.0f);
    EXPECT_EQ(resting.getTarget(), 0.25f);
    EXPECT_EQ(resting.getRampLength(), 0);
    bool constant = false;
    EXPECT_EQ(renderSlice(env, resting, 8, constant)[7], 0.25f);
    EXPECT_TRUE(constant);

    FloatParameter ramping(&env, 0.0f);
    ramping = 1.0f;
    renderSlice(env, ramping, 100, constant);
    ramping = nan;
    EXPECT_EQ(ramping.getTarget(), 1.0f);
    // With the 100 samples before, five slices reach sample 1380, well past the end of the ramp at
    // 882, so the next sample must be the target exactly.
    for (int slice = 0; slice < 5; ++slice)
        for (float sample : renderSlice(env, ramping, 256, constant))
            ASSERT_FALSE(std::isnan(sample));
    EXPECT_EQ(renderSlice(env, ramping, 1, constant)[0], 1.0f);

    // A time that is not a number falls back to the automatic time.
    FloatParameter timed(&env, 0.0f);
    timed.setInterpolated(1.0f, nan);
    EXPECT_EQ(timed.getRampLength(), 882);
}

// After a jump the new value stands at sample 0 already, whereas a ramp has the old value there.
// The slice therefore counts as constant.
TEST_F(FloatParameterRamp, AZeroTimeJumps) {
    FloatParameter parameter(&env, 0.0f);
    parameter.setInterpolated(0.8f, 0.0f);
    bool constant = false;
    std::vector<float> block = renderSlice(env, parameter, 256, constant);
    EXPECT_TRUE(constant);
    EXPECT_EQ(block[0], 0.8f);
    EXPECT_EQ(block[255], 0.8f);
}

TEST_F(FloatParameterRamp, ValuesOutsideTheLimitsRampToTheNearerLimit) {
    FloatParameter parameter(&env, 0.5f);
    parameter = 7.0f;
    EXPECT_EQ(parameter.getTarget(), 1.0f);
    parameter = -3.0f;
    EXPECT_EQ(parameter.getTarget(), 0.0f);
    // Infinity is clamped like any other value outside the limits, unlike NaN, which is dropped.
    parameter = std::numeric_limits<float>::infinity();
    EXPECT_EQ(parameter.getTarget(), 1.0f);
}

TEST_F(FloatParameterRamp, AMuteCallAdvancesTheRampWithoutWriting) {
    FloatParameter parameter(&env, 0.0f);
    parameter.setInterpolated(1.0f, 20.0f);
    bool constant = false;
    renderSlice(env, parameter, 100, constant);

    env.beginBlock();
    // The mute call reports a constant block but leaves the earlier samples in it, so the contents
    // are not this slice's signal.
    const wave::Block* block = parameter.getInterpolatedBlock(200, wave::cMuteCall, constant);
    EXPECT_TRUE(constant);
    std::vector<float> untouched(block->getData(), block->getData() + 100);
    EXPECT_NEAR(untouched[99], 99.0f / 882.0f, 1e-6f); // still the previous slice's samples
    env.endBlock(200);

    std::vector<float> next = renderSlice(env, parameter, 10, constant);
    EXPECT_FALSE(constant);
    // The 100 rendered and 200 muted samples put the ramp at 300 / 882, about 0.34. Without the
    // advance it would go on from 100 / 882.
    EXPECT_NEAR(next[0], 300.0f / 882.0f, 1e-6f);
}

TEST_F(FloatParameterRamp, ARampRunsOnTimeWhileNotRendered) {
    FloatParameter parameter(&env, 0.0f);
    parameter.setInterpolated(1.0f, 20.0f);
    // Half of the 882 samples pass without a rendering, so the next sample is the halfway value.
    // The ramp goes by the clock, not by how much of it was rendered.
    skipSamples(env, 441);
    bool constant = false;
    EXPECT_NEAR(renderSlice(env, parameter, 1, constant)[0], 0.5f, 1e-6f);
    skipSamples(env, 1000);
    EXPECT_EQ(renderSlice(env, parameter, 1, constant)[0], 1.0f);
    EXPECT_TRUE(constant);
}

// The new ramp must start from the 0.5 reached. Starting from the old target 1 would put a jump
// into the signal and make the slope twice as steep as -0.5 / 441.
TEST_F(FloatParameterRamp, ANewValueDuringARampStartsFromTheValueReached) {
    FloatParameter parameter(&env, 0.0f);
    parameter.setInterpolated(1.0f, 20.0f);
    bool constant = false;
    renderSlice(env, parameter, 256, constant);
    renderSlice(env, parameter, 185, constant); // halfway: 0.5
    parameter.setInterpolated(0.0f, 10.0f);     // back down over 441 samples
    std::vector<float> block = renderSlice(env, parameter, 256, constant);
    EXPECT_NEAR(block[0], 0.5f, 1e-6f);
    EXPECT_NEAR(block[1] - block[0], -0.5f / 441.0f, 1e-6f);
}

// A parameter read by two nodes in one slice must not advance twice. In the second slice the ramp
// ends at sample 185 (441 - 256), so the repeated call has to reproduce ramp, end and rest alike.
TEST_F(FloatParameterRamp, RenderingTwiceInOneSliceGivesTheSameSamples) {
    FloatParameter parameter(&env, 0.0f);
    parameter.setInterpolated(1.0f, 10.0f); // 441 samples: ends inside the second block
    bool constant = false;
    renderSlice(env, parameter, 256, constant);
    env.beginBlock();
    const float* data = parameter.getInterpolatedBlock(256, wave::cNormalPull, constant)->getData();
    // The samples are copied because both calls may return the same block, and comparing that with
    // itself would prove nothing.
    std::vector<float> first(data, data + 256);
    data = parameter.getInterpolatedBlock(256, wave::cNormalPull, constant)->getData();
    std::vector<float> second(data, data + 256);
    env.endBlock(256);
    EXPECT_EQ(first, second);
    EXPECT_FALSE(constant);
}

// The reset does not freeze the value where the ramp was, near 0.11, but puts it on the target
// from the next sample on.
TEST_F(FloatParameterRamp, AResetEndsARunningRamp) {
    FloatParameter parameter(&env, 0.0f);
    parameter = 1.0f;
    bool constant = false;
    renderSlice(env, parameter, 100, constant);
    env.reset();
    std::vector<float> block = renderSlice(env, parameter, 256, constant);
    EXPECT_TRUE(constant);
    EXPECT_EQ(block[0], 1.0f);
    EXPECT_EQ(block[255], 1.0f);
}

// Needs an environment of its own, since the fixture's clock has already run.
TEST_F(FloatParameterRamp, AValueSetBeforeAnythingRanJumps) {
    wave::Environment fresh(256);
    FloatParameter parameter(&fresh, 0.0f);
    parameter = 1.0f;
    bool constant = false;
    EXPECT_EQ(renderSlice(fresh, parameter, 1, constant)[0], 1.0f);
    EXPECT_TRUE(constant);
}

// Ends the ramp before any slice is rendered, so not even the first sample shows the old value.
TEST_F(FloatParameterRamp, InitializeEndsARampAtOnce) {
    FloatParameter parameter(&env, 0.0f);
    parameter = 1.0f;
    parameter.initialize();
    bool constant = false;
    EXPECT_EQ(renderSlice(env, parameter, 4, constant)[0], 1.0f);
    EXPECT_TRUE(constant);
}

// The range given to setLimits() is the measure for the ramp length and may differ from the span
// of the limits: here 2 for limits of 0 and 1. Only a range of 0 is replaced by the span.
TEST_F(FloatParameterRamp, SetLimitsMeasuresChangesAgainstTheGivenRange) {
    FloatParameter zeroRange(&env, 0.0f);
    zeroRange.setLimits(0.0f, 4.0f, 0.0f);
    EXPECT_EQ(zeroRange.getRange(), 4.0f);

    FloatParameter wide(&env, 0.0f);
    wide.setLimits(0.0f, 1.0f, 2.0f);
    EXPECT_EQ(wide.getRange(), 2.0f);
    wide = 0.6f; // 30 % of 2
    EXPECT_EQ(wide.getRampLength(), 882);
    // Discards the ramp to 0.6 and puts the value back to 0, from where the next change is
    // measured.
    wide.setInterpolated(0.0f, 0.0f);
    wide = 0.3f; // 15 % of 2
    EXPECT_EQ(wide.getRampLength(), 2315);
}

// The target is clamped as soon as the limits are set, and the next slice holds 0.5 from sample 0
// on. Narrowing the limits makes the value jump instead of ramp.
TEST_F(FloatParameterRamp, NarrowedLimitsClampTheTargetInTheNextBlock) {
    FloatParameter parameter(&env, 0.8f);
    bool constant = false;
    renderSlice(env, parameter, 256, constant);
    parameter.setLimits(0.0f, 0.5f, 0.0f);
    EXPECT_EQ(parameter.getTarget(), 0.5f);
    std::vector<float> block = renderSlice(env, parameter, 256, constant);
    EXPECT_TRUE(constant);
    EXPECT_EQ(block[0], 0.5f);
    EXPECT_EQ(block[255], 0.5f);

    parameter.setLimits(1.0f, 0.0f, 0.0f); // reversed: ignored
    // Limits that are not valid are dropped as a pair: the maximum stays 0.5 although 1 would be
    // fine on its own.
    parameter.setLimits(std::numeric_limits<float>::quiet_NaN(), 1.0f, 0.0f);
    EXPECT_EQ(parameter.getMinimum(), 0.0f);
    EXPECT_EQ(parameter.getMaximum(), 0.5f);
}

// A copy takes over target and limits and stands on the target from its first sample. Assigning
// one parameter to another is a change of value instead: 1.5 is clamped to the follower's maximum
// of 1 and approached over 882 samples.
TEST_F(FloatParameterRamp, CopiesTakeTheTargetButNoRamp) {
    FloatParameter original(&env, 0.0f);
    original.setLimits(-1.0f, 2.0f, 0.0f);
    original = 1.5f;
    FloatParameter copy(original);
    EXPECT_EQ(copy.getTarget(), 1.5f);
    EXPECT_EQ(copy.getMinimum(), -1.0f);
    EXPECT_EQ(copy.getMaximum(), 2.0f);
    bool constant = false;
    EXPECT_EQ(renderSlice(env, copy, 4, constant)[0], 1.5f);
    EXPECT_TRUE(constant);

    FloatParameter follower(&env, 0.0f);
    follower = original; // glides to the other's target, keeps its own limits
    EXPECT_EQ(follower.getTarget(), 1.0f);
    EXPECT_EQ(follower.getMaximum(), 1.0f);
    EXPECT_EQ(follower.getRampLength(), 882);
}

// Moves the clock on by one slice and fills the parameter's block; samples and constant flag are
// dropped.
void render(wave::Environment& env, FloatParameter& parameter, int n) {
    bool constant = false;
    renderSlice(env, parameter, n, constant);
}

// A caller that gets the resting block skips the rendering: it must be offered only when the
// rendering would hand out that very block, constant and full of the value.
TEST_F(FloatParameterRamp, TheRestingBlockIsOfferedOnlyWhenRenderingWouldChangeNothing) {
    using Setup = void (*)(wave::Environment&, FloatParameter&);
    struct Case {
        const char* name;
        Setup setup;
        int n;
        bool resting;
    };
    // The parameter starts at 0.5 in each case. A rendering at rest vouches only for the samples
    // it filled: after 64 of them a request for 64 or for 1 is served, but not one for 65.
    const Case cases[] = {
        {"never rendered", [](wave::Environment&, FloatParameter&) {}, 1, false},
        {"rendered", [](wave::Environment& e, FloatParameter& p) { render(e, p, 64); }, 64, true},
        {"shorter than rendered", [](wave::Environment& e, FloatParameter& p) { render(e, p, 64); },
         1, true},
        {"longer than rendered", [](wave::Environment& e, FloatParameter& p) { render(e, p, 64); },
         65, false},
        {"a ramp set",
         [](wave::Environment& e, FloatParameter& p) {
             render(e, p, 256);
             p = 1.0f;
         },
         16, false},
        {"a ramp running",
         [](wave::Environment& e, FloatParameter& p) {
             render(e, p, 256);
             p = 1.0f;
             render(e, p, 16);
         },
         16, false},
        {"a ramp that ended",
         [](wave::Environment& e, FloatParameter& p) {
             p = 1.0f;
             countRampSamples(e, p);
             // The slice in which a ramp ends can still contain samples of the ramp, so another
             // one is rendered to fill the whole block with the value.
             render(e, p, 256);
         },
         256, true},
        {"a jump",
         [](wave::Environment& e, FloatParameter& p) {
             render(e, p, 256);
             // No ramp is running after this, yet the block still holds 256 samples of 0.5 and
             // must not be offered for a value of 0.25.
             p.setInterpolated(0.25f, 0.0f);
         },
         16, false},
        {"a jump rendered by a mute call",
         [](wave::Environment& e, FloatParameter& p) {
             render(e, p, 256);
             p.setInterpolated(0.25f, 0.0f);
             e.beginBlock();
             bool constant = false;
             // Takes the jump without writing a sample, so the block is as stale as before
             // although the parameter is at rest.
             p.getInterpolatedBlock(16, wave::cMuteCall, constant);
             e.endBlock(16);
         },
         16, false},
        {"the same value again",
         [](wave::Environment& e, FloatParameter& p) {
             render(e, p, 256);
             // Setting the target again is no change, so the block stays on offer.
             p = p.getTarget();
         },
         256, true},
        {"narrowed limits",
         [](wave::Environment& e, FloatParameter& p) {
             render(e, p, 256);
             // The value 0.5 lies above the new maximum and moves to 0.25, which makes the block's
             // samples wrong.
             p.setLimits(0.0f, 0.25f, 0.0f);
         },
         16, false},
        {"initialized",
         [](wave::Environment& e, FloatParameter& p) {
             render(e, p, 256);
             // Changes no value here, but the block is not offered again until it has been
             // rendered anew.
             p.initialize();
         },
         16, false},
        {"a reset during a ramp",
         [](wave::Environment& e, FloatParameter& p) {
             render(e, p, 256);
             p = 1.0f;
             // Puts the value on 1 at once, so the slice rendered next is filled with 1 and can be
             // offered.
             e.reset();
             render(e, p, 256);
         },
         256, true},
    };
    for (const Case& c : cases) {
        FloatParameter parameter(&env, 0.5f);
        c.setup(env, parameter);
        env.beginBlock();
        // Has to be asked before the rendering below, which would fill the block and thereby
        // change the answer.
        const wave::Block* resting = parameter.getRestingBlock(c.n);
        EXPECT_EQ(c.resting, resting != nullptr) << c.name;
        bool constant = false;
        const wave::Block* rendered = parameter.getInterpolatedBlock(c.n, 0, constant);
        env.endBlock(c.n);
        if (!resting)
            continue;
        // The offered block must be the very one the rendering returns, since a caller uses it in
        // place of that rendering.
        EXPECT_EQ(resting, rendered) << c.name;
        EXPECT_TRUE(constant) << c.name;
        for (int i = 0; i < c.n; ++i)
            ASSERT_EQ(parameter.getTarget(), rendered->getData()[i]) << c.name << ", sample " << i;
    }
}

// One step of a parameter's life: a slice of n samples (rendered, or with skip only passed), a new
// value with a ramp time, a reset of the clock, new limits, or an initialize.
struct ParameterStep {
    enum Kind { cRender, cSkip, cSet, cReset, cLimits, cInitialize } kind;
    // For cSet, a is the value and b the time in ms; for cLimits they are minimum and maximum.
    // Only cRender and cSkip use n, so the other kinds can leave it at 0.
    float a = 0.0f;
    float b = 0.0f;
    int n = 0;
};

struct ParameterSequence {
    const char* name;
    std::vector<ParameterStep> steps;
};

// GoogleTest finds this function through the namespace of the type and uses it to print a sequence
// by its name. Without it a failure would show the raw bytes of the struct.
void PrintTo(const ParameterSequence& sequence, std::ostream* os) {
    *os << sequence.name;
}

ParameterStep renderStep(int n) {
    return {ParameterStep::cRender, 0.0f, 0.0f, n};
}
ParameterStep skipStep(int n) {
    return {ParameterStep::cSkip, 0.0f, 0.0f, n};
}
ParameterStep setStep(float value, float ms) {
    return {ParameterStep::cSet, value, ms, 0};
}

// Adds nothing to its base; the name is what ties the TEST_P below to its table of sequences.
class FloatParameterRestingSequence : public ::testing::TestWithParam<ParameterSequence> {};

// A resting rendering takes a shortcut that leaves the ramp's clock where it was. Against a twin
// that goes through the full rendering every slice, every slice, ramp and reset after it gives the
// same samples.
TEST_P(FloatParameterRestingSequence, SkippedRenderingsChangeNoLaterSample) {
    wave::Environment env(256);
    skipSamples(env, 256);
    // Both parameters hang on the same environment, so passing time and resets reach them alike
    // and only the way of rendering differs.
    FloatParameter skipping(&env, 0.5f);
    FloatParameter full(&env, 0.5f);
    int index = 0;
    for (const ParameterStep& step : GetParam().steps) {
        SCOPED_TRACE(testing::Message() << "step " << index++);
        switch (step.kind) {
        case ParameterStep::cRender: {
            env.beginBlock();
            bool constantSkipping = false, constantFull = false;
            const float* x = skipping.getInterpolatedBlock(step.n, 0, constantSkipping)->getData();
            // Calls the full rendering directly, past the shortcut that getInterpolatedBlock() may
            // take. Both run inside the same slice, so they see the same clock.
            const float* y = full.renderBlock(step.n, 0, constantFull)->getData();
            EXPECT_EQ(constantSkipping, constantFull);
            // Compared without tolerance: a ramp whose clock is off by a single sample gives
            // different values here.
            for (int i = 0; i < step.n; ++i)
                ASSERT_EQ(x[i], y[i]) << "sample " << i;
            env.endBlock(step.n);
            break;
        }
        case ParameterStep::cSkip:
            skipSamples(env, step.n);
            break;
        case ParameterStep::cSet:
            skipping.setInterpolated(step.a, step.b);
            full.setInterpolated(step.a, step.b);
            // The automatic length depends on the value reached, so a difference between the two
            // can show here before a sample is rendered.
            EXPECT_EQ(skipping.getRampLength(), full.getRampLength());
            break;
        case ParameterStep::cReset:
            env.reset();
            break;
        case ParameterStep::cLimits:
            skipping.setLimits(step.a, step.b, 0.0f);
            full.setLimits(step.a, step.b, 0.0f);
            break;
        case ParameterStep::cInitialize:
            skipping.initialize();
            full.initialize();
            break;
        }
    }
}

// The short times let ramps end within a few slices. In RampEndsThenRests 0.2 ms are 8 samples, so
// two slices of 4 hold the ramp and the next three rest. In RestAcrossUnrenderedTime 2 ms are 88
// samples: 16 rendered and 40 skipped leave 32, so the ramp ends in the middle of the slice of 64.
// RestThenLongerSlice asks for 64 samples when only 4 were filled. The lambda at the end names the
// tests after the sequences, so those names must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, FloatParameterRestingSequence,
    ::testing::Values(
        ParameterSequence{"RestThenRamp",
                          {renderStep(4), renderStep(4), renderStep(4), setStep(1.0f, 1.0f),
                           renderStep(16), renderStep(32), renderStep(4)}},
        ParameterSequence{"RestThenLongerSlice",
                          {renderStep(4), renderStep(4), renderStep(64), renderStep(4),
                           setStep(0.0f, 0.5f), renderStep(8), renderStep(64)}},
        ParameterSequence{"RestAcrossUnrenderedTime",
                          {renderStep(4), skipStep(300), renderStep(4), setStep(0.25f, 2.0f),
                           renderStep(16), skipStep(40), renderStep(64)}},
        ParameterSequence{"RampEndsThenRests",
                          {setStep(1.0f, 0.2f), renderStep(4), renderStep(4), renderStep(4),
                           renderStep(4), renderStep(4), setStep(0.0f, 0.2f), renderStep(8)}},
        ParameterSequence{"NewValueWhileResting",
                          {renderStep(4), setStep(0.75f, -1.0f), renderStep(4), renderStep(256),
                           renderStep(256), renderStep(4), setStep(0.5f, -1.0f), renderStep(4)}},
        ParameterSequence{"ResetWhileResting",
                          {renderStep(4),
                           renderStep(4),
                           {ParameterStep::cReset},
                           renderStep(4),
                           setStep(1.0f, 1.0f),
                           renderStep(16)}},
        ParameterSequence{"ResetDuringARamp",
                          {renderStep(4),
                           setStep(1.0f, 1.0f),
                           renderStep(8),
                           {ParameterStep::cReset},
                           renderStep(4),
                           renderStep(4),
                           setStep(0.0f, 1.0f),
                           renderStep(8)}},
        ParameterSequence{"JumpWhileResting",
                          {renderStep(4), setStep(0.1f, 0.0f), renderStep(4), renderStep(4),
                           setStep(0.9f, 0.3f), renderStep(32)}},
        ParameterSequence{"LimitsWhileResting",
                          {renderStep(4),
                           {ParameterStep::cLimits, 0.0f, 0.4f},
                           renderStep(4),
                           renderStep(4),
                           setStep(0.1f, 0.2f),
                           renderStep(16)}},
        ParameterSequence{"InitializeWhileResting",
                          {renderStep(4),
                           setStep(1.0f, 1.0f),
                           renderStep(4),
                           {ParameterStep::cInitialize},
                           renderStep(4),
                           renderStep(4),
                           setStep(0.0f, 1.0f),
                           renderStep(16)}}),
    [](const ::testing::TestParamInfo<ParameterSequence>& info) { return info.param.name; });

} // namespace

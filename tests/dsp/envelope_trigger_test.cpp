#include "dsp/modulation/EnvelopeGenerator.h"
#include "dsp/modulation/Trigger.h"
#include "dsp/support/envelope_test_support.h"
#include "dsp/support/signal_test_nodes.h"

#include <gtest/gtest.h>

#include <vector>

using envelope_test::setTimes;
using envelope_test::Times;
using signal_test::levels;
using signal_test::render;
using signal_test::TableSource;

namespace {

class EnvelopeTrigger : public ::testing::Test {
protected:
    void SetUp() override {
        trigger.setInput(&level);
        eg.setTrigger(&trigger);
        eg.onGateChange = makeHandler(this, &EnvelopeTrigger::gateChanged);
        Times t;
        t.sustain = 0.5f;
        t.release = 0.01f; // 441 samples
        setTimes(eg, t);
    }
    void gateChanged(void* sender) {
        EXPECT_EQ(sender, &eg);
        gateEvents.push_back(int(env.getSamplePosition()));
    }

    wave::Environment env{256};
    EnvelopeGenerator eg{&env, nullptr, EnvelopeGenerator::cParametersPulledWhenMuted};
    Trigger trigger{&env};
    TableSource level{&env};
    std::vector<int> gateEvents; // sample position of the slice that reported
};

TEST_F(EnvelopeTrigger, EventsStartAndReleaseAtTheirOffsetRoundedDownToFour) {
    // On at sample 10; below the release level from 100, so off at 100 + 661.
    level.samples = levels({{0.0f, 10}, {1.0f, 90}, {0.0f, 4000}});
    std::vector<float> out = render(env, eg, 2048, 256);
    EXPECT_EQ(out[7], 0.0f);
    EXPECT_EQ(out[8], 0.0f); // the attack's first sample is its start value
    EXPECT_GT(out[9], 0.0f);
    EXPECT_EQ(out[759], 0.5f);
    EXPECT_EQ(out[760], 0.5f); // off at 761: the release starts at 760 from the last output
    EXPECT_LT(out[761], 0.5f);
    EXPECT_EQ(out[760 + 442], 0.0f);
    EXPECT_FALSE(eg.isGateOpen());
}

TEST_F(EnvelopeTrigger, WithAHoldTheStagesRunOnAfterTheClosingEvent) {
    eg.hold.getParameter().setInterpolated(0.5f, 0.0f);
    level.samples = levels({{0.0f, 10}, {1.0f, 90}, {0.0f, 40000}});
    std::vector<float> out = render(env, eg, 24576, 256);
    EXPECT_EQ(out[760 + 22049], 0.5f);
    EXPECT_EQ(out[760 + 22050], 0.5f);
    EXPECT_LT(out[760 + 22051], 0.5f);
}

TEST_F(EnvelopeTrigger, AClosingEventDuringTheAttackReleasesFromTheValueReached) {
    eg.attack.getParameter().setInterpolated(0.1f, 0.0f);
    trigger.holdTime = 0.0f;
    level.samples = levels({{1.0f, 4}, {0.0f, 1000}}); // on at 0, off at 5
    std::vector<float> out = render(env, eg, 1024, 256);
    EXPECT_GT(out[3], 0.0f);
    EXPECT_EQ(out[4], out[3]);
    EXPECT_LT(out[5], out[4]);
    EXPECT_EQ(out[4 + 442], 0.0f);
}

TEST_F(EnvelopeTrigger, GateChangesAreReportedAtMostEveryTenthOfASecond) {
    level.samples = levels({{1.0f, 20000}, {0.0f, 10000}});
    render(env, eg, 17 * 256, 256);
    EXPECT_TRUE(gateEvents.empty()); // 4352 samples: not yet 4410
    render(env, eg, 256, 256);
    ASSERT_EQ(gateEvents.size(), 1u); // pending since the first slice
    // The close at 20000 + 661 comes well after the last report: told in its own slice, the
    // one from 20480 to 20736.
    render(env, eg, 20480 - 18 * 256, 256);
    EXPECT_EQ(gateEvents.size(), 1u);
    render(env, eg, 256, 256);
    ASSERT_EQ(gateEvents.size(), 2u);
    EXPECT_EQ(gateEvents[1], 20480);
}

TEST_F(EnvelopeTrigger, AGateOpenedAndClosedWithinOneSliceIsNotReported) {
    trigger.holdTime = 0.0f;
    level.samples = levels({{0.0f, 10}, {1.0f, 2}, {0.0f, 10000}});
    std::vector<float> out = render(env, eg, 8192, 256);
    EXPECT_TRUE(gateEvents.empty());
    EXPECT_GT(out[9], 0.0f); // started at 8 all the same
}

TEST_F(EnvelopeTrigger, ADisabledTriggerLeavesTheEnvelopeToItsCalls) {
    trigger.enabled = false;
    level.samples = {1.0f};
    std::vector<float> out = render(env, eg, 512, 256);
    EXPECT_EQ(out[511], 0.0f);
    EXPECT_TRUE(eg.isMute());
    eg.start();
    out = render(env, eg, 512, 256);
    EXPECT_EQ(out[511], 0.5f);
}

TEST_F(EnvelopeTrigger, TheTriggerStartsAnEnvelopeThatNobodyPulls) {
    level.samples = levels({{0.0f, 100}, {1.0f, 100000}});
    signal_test::idle(env, 2048, 256);
    EXPECT_TRUE(eg.isGateOpen());
    std::vector<float> out = render(env, eg, 256, 256);
    EXPECT_EQ(out[0], 0.5f);
}

} // namespace

namespace {

// The envelope of a gate opened and closed twice by the input level while its inputs glide, in
// slices of the given size.
std::vector<float> glidingInputs(int slice) {
    wave::Environment env(256);
    EnvelopeGenerator eg(&env, nullptr, EnvelopeGenerator::cParametersPulledWhenMuted);
    Trigger trigger(&env);
    TableSource level(&env);
    trigger.setInput(&level);
    eg.setTrigger(&trigger);
    Times t;
    t.attack = 0.01f;
    t.decay = 0.02f;
    t.sustain = 0.5f;
    t.release = 0.01f;
    setTimes(eg, t);
    level.samples = levels({{0.0f, 10}, {1.0f, 3000}, {0.0f, 3000}, {1.0f, 2000}, {0.0f, 8000}});
    return render(env, eg, 16384, slice, [&](int done) {
        if (done == 1024) {
            eg.sustain.getParameter().setInterpolated(0.2f, 20.0f);
            eg.decay.getParameter().setInterpolated(0.05f, 10.0f);
        }
        if (done == 2048)
            eg.release.getParameter().setInterpolated(0.05f, 5.0f);
        if (done == 5120)
            eg.attack.getParameter().setInterpolated(0.02f, 10.0f);
    });
}

} // namespace

// The inputs are read every 64 samples, at a start and after a gate event, and pulled only in the
// slices that read them: slices of 4 and 8 (mostly not pulled) must follow the gliding times and
// levels as slices of 64 (each pulled) do. Slicing moves the curves by rounding only; an input
// missed or read stale moves a stage by whole milliseconds.
TEST(EnvelopeTriggerSlices, ShortSlicesReadTheGlidingInputsAsLongOnesDo) {
    const std::vector<float> reference = glidingInputs(64);
    for (int slice : {4, 8}) {
        const std::vector<float> out = glidingInputs(slice);
        ASSERT_EQ(out.size(), reference.size());
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR(out[i], reference[i], 1e-4f) << "sample " << i << " in slices of " << slice;
    }
    EXPECT_LT(reference[2900], 0.45f) << "the decay heads for the new sustain level";
}

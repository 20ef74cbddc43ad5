/*
 * Feeds levels of known run lengths to a Trigger and checks at which samples it switches On and
 * Off. A TableSource supplies the level, the environment frames the blocks, and the helper
 * evaluate() joins the events of successive blocks into one list, so expected positions can be
 * counted straight from the table. Opening and closing use different levels, 0.9 and half of it by
 * default. Closing also waits for the hold count, whose conversion from milliseconds the
 * parameterized suite checks on its own.
 */
#include "dsp/modulation/Trigger.h"
#include "dsp/support/signal_test_nodes.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using signal_test::levels;
using signal_test::TableSource;

namespace {

// Evaluates the trigger over total samples in slices of 256; returns the events with their offsets
// counted from the first sample.
std::vector<Trigger::TriggerEvent> evaluate(wave::Environment& env, Trigger& trigger, int total) {
    std::vector<Trigger::TriggerEvent> all;
    for (int done = 0; done < total; done += 256) {
        int n = std::min(256, total - done);
        // Events are read before the next evaluate, whose offsets start at 0 again: sample 762
        // arrives as offset 250 of the slice that starts at 512.
        env.beginBlock();
        trigger.evaluate(n, wave::cNormalPull);
        for (const Trigger::TriggerEvent& event : trigger.getEvents())
            all.push_back({event.state, done + event.offset});
        env.endBlock(n);
    }
    return all;
}

struct HoldCase {
    float milliseconds;
    int samples;
};

class TriggerHold : public ::testing::TestWithParam<HoldCase> {};

TEST_P(TriggerHold, CountsTheHoldTimeInSamples) {
    wave::Environment env(256);
    Trigger trigger(&env);
    trigger.holdTime = GetParam().milliseconds;
    EXPECT_EQ(trigger.getHoldSamples(), GetParam().samples);
}

// The count is milliseconds times samples per millisecond, cut to an integer and kept between 1
// and the largest int: 15 * 44.1 = 661.5 gives 661, 0.01 ms gives 0.441 and so 1, and 1e12 ms
// would overflow.
INSTANTIATE_TEST_SUITE_P(Times, TriggerHold,
                         ::testing::Values(HoldCase{15.0f, 661}, HoldCase{0.0f, 1},
                                           HoldCase{1.0f, 44}, HoldCase{-5.0f, 1},
                                           HoldCase{0.01f, 1}, HoldCase{1e12f, 2147483647}));

TEST(Trigger, OpensAtTheThresholdAndClosesAfterTheHoldBelowHalfOfIt) {
    wave::Environment env(256);
    Trigger trigger(&env);
    EXPECT_EQ(trigger.getHoldSamples(), 661); // 15 ms at 44100 Hz
    TableSource level(&env, levels({{0.0f, 100}, {0.9f, 1}, {0.44f, 2000}}));
    trigger.setInput(&level);
    std::vector<Trigger::TriggerEvent> events = evaluate(env, trigger, 2048);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].state, Trigger::On);
    EXPECT_EQ(events[0].offset, 100);
    // Samples 101 .. 762 are the 662 below 0.45; the last of them closes it.
    EXPECT_EQ(events[1].state, Trigger::Off);
    EXPECT_EQ(events[1].offset, 762);
}

TEST(Trigger, ALevelAtHalfTheThresholdOrAboveKeepsItOpen) {
    wave::Environment env(256);
    Trigger trigger(&env);
    // 0.45 is exactly half of the threshold 0.9, and its 1000 samples outlast the hold of 661, so
    // the closing comparison has to be strictly below.
    TableSource level(&env,
                      levels({{0.95f, 1}, {0.5f, 1000}, {0.45f, 1000}, {0.9f, 10}, {0.5f, 1}}));
    trigger.setInput(&level);
    std::vector<Trigger::TriggerEvent> events = evaluate(env, trigger, 44100);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].offset, 0);
    EXPECT_EQ(trigger.getState(), Trigger::On);
}

TEST(Trigger, ABriefDipResetsTheHoldCount) {
    wave::Environment env(256);
    Trigger trigger(&env);
    // 600 low samples are short of the 662 that close it, and the 0.6 at sample 601 clears them.
    // Were the count kept, the trigger would close at 663 instead of 1263.
    TableSource level(&env, levels({{1.0f, 1}, {0.1f, 600}, {0.6f, 1}, {0.1f, 700}}));
    trigger.setInput(&level);
    std::vector<Trigger::TriggerEvent> events = evaluate(env, trigger, 2048);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].offset, 602 + 661); // counted again from the sample after the dip
}

TEST(Trigger, WithoutHoldTimeItClosesOnTheSecondSampleBelow) {
    wave::Environment env(256);
    Trigger trigger(&env);
    trigger.holdTime = 0.0f;
    // A hold of 0 still counts as one sample: the lows start at 3 and 14, the closings follow at 4
    // and 15.
    TableSource level(&env, levels({{1.0f, 3}, {0.0f, 10}, {1.0f, 1}, {0.0f, 10}}));
    trigger.setInput(&level);
    std::vector<Trigger::TriggerEvent> events = evaluate(env, trigger, 256);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].offset, 0);
    EXPECT_EQ(events[1].offset, 4);
    EXPECT_EQ(events[2].offset, 13);
    EXPECT_EQ(events[3].offset, 15);
}

TEST(Trigger, ADisabledTriggerOrOneWithoutInputGivesNoEvents) {
    wave::Environment env(256);
    Trigger trigger(&env);
    EXPECT_TRUE(evaluate(env, trigger, 512).empty());
    TableSource level(&env, levels({{1.0f, 10}, {0.0f, 1000}}));
    trigger.setInput(&level);
    trigger.enabled = false;
    EXPECT_TRUE(evaluate(env, trigger, 2048).empty());
    EXPECT_EQ(trigger.getState(), Trigger::Off);
}

TEST(Trigger, AMuteCallReadsNothing) {
    wave::Environment env(256);
    Trigger trigger(&env);
    TableSource level(&env, {1.0f});
    trigger.setInput(&level);
    env.beginBlock();
    trigger.evaluate(256, wave::cMuteCall);
    EXPECT_TRUE(trigger.getEvents().empty());
    EXPECT_EQ(level.produceCount, 0);
    EXPECT_EQ(trigger.getState(), Trigger::Off);
}

TEST(Trigger, TheHoldIsComputedWithTheSampleRateOfItsSetting) {
    wave::Environment env(256);
    Trigger trigger(&env);
    env.setSampleRate(48000.0f);
    // The rate change alone leaves the old count in place; assigning holdTime recomputes it, 10 *
    // 48 = 480.
    EXPECT_EQ(trigger.getHoldSamples(), 661);
    trigger.holdTime = 10.0f;
    EXPECT_EQ(trigger.getHoldSamples(), 480);
    trigger.threshold = 1.5f;
    EXPECT_EQ(trigger.threshold.get(), 1.0f);
}

TEST(Trigger, EvaluatesWithoutAllocating) {
    wave::Environment env(256);
    Trigger trigger(&env);
    trigger.holdTime = 0.0f;
    // The pattern 1, 0, 0 with a hold of one sample opens on the 1 and closes on the second 0,
    // which makes 2731 events in 4096 samples. The table is built before counting starts, so its
    // own growth is not measured.
    std::vector<float> toggling;
    for (int i = 0; i < 4096; ++i)
        toggling.push_back(i % 3 == 0 ? 1.0f : 0.0f);
    TableSource level(&env, toggling);
    trigger.setInput(&level);
    size_t events = 0;
    allocation_counter::start();
    for (int slice = 0; slice < 16; ++slice) {
        env.beginBlock();
        trigger.evaluate(256, wave::cNormalPull);
        events += trigger.getEvents().size();
        env.endBlock(256);
    }
    const long allocations = allocation_counter::stop();
    EXPECT_EQ(allocations, 0);
    EXPECT_GT(events, 2000u);
}

} // namespace

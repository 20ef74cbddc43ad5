#include "engine/DelayPanController.h"
#include "engine/DelayTimeController.h"

#include "dsp/graph/WaveEnvironment.h"
#include "engine/support/EngineTestNodes.h"

#include <gtest/gtest.h>

using engine_test::SampleSource;
using engine_test::ValueSource;

namespace {

struct TimeRig {
    TimeRig() : env(256), time(&env, {}), offset(&env, 1.0f), controller(&env, &time, &offset) {
        for (int i = 0; i < 256; ++i)
            time.samples.push_back(100.0f + float(i));
    }
    // Renders one slice of 256 and returns the controller's output.
    const float* pull() {
        env.beginBlock();
        const float* data = controller.pull(256, wave::cNormalPull)->getData();
        std::copy(data, data + 256, last);
        env.endBlock(256);
        return last;
    }
    // Lets the sync time's glide finish.
    float settle() {
        for (int i = 0; i < 100; ++i)
            pull();
        return last[255];
    }

    wave::Environment env;
    SampleSource time;
    ValueSource offset;
    DelayTimeController controller;
    float last[256] = {};
};

} // namespace

TEST(DelayTimeControllerTest, FreePassesTheDelayTimeTargetWhateverTheOffset) {
    TimeRig rig;
    rig.offset.value = 2.0f;
    rig.controller.sync(120.0f);
    const float* out = rig.pull();
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(out[i], 100.0f + float(i));
    EXPECT_EQ(rig.controller.getCurrentBlock(), rig.time.getCurrentBlock()); // no copy
}

struct SyncCase {
    DelaySync mode;
    float tempo;
    float factor;
    float ms;
};

class DelayTimeControllerSync : public ::testing::TestWithParam<SyncCase> {};

TEST_P(DelayTimeControllerSync, NoteValueTimesOffsetWithinLimits) {
    const SyncCase c = GetParam();
    TimeRig rig;
    rig.controller.syncMode = c.mode;
    rig.offset.value = c.factor;
    rig.controller.sync(c.tempo);
    EXPECT_FLOAT_EQ(rig.settle(), c.ms);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DelayTimeControllerSync,
    ::testing::Values(SyncCase{DelaySync::TwoNotes, 120.0f, 1.0f, 1000.0f},
                      SyncCase{DelaySync::Note, 120.0f, 1.0f, 500.0f},
                      SyncCase{DelaySync::HalfNote, 120.0f, 1.0f, 250.0f},
                      SyncCase{DelaySync::QuarterNote, 120.0f, 1.0f, 125.0f},
                      SyncCase{DelaySync::Note, 120.0f, 2.0f, 1000.0f},
                      SyncCase{DelaySync::TwoNotes, 20.0f, 1.0f, 5000.0f}, // 6000 clamped
                      SyncCase{DelaySync::TwoNotes, 40.0f, 2.0f, 5000.0f}, // product clamped
                      SyncCase{DelaySync::Note, 120.0f, 0.0f, 10.0f},
                      SyncCase{DelaySync::Note, 120.0f, -1.0f, 10.0f}));

TEST(DelayTimeControllerTest, SyncTimeIsTenMillisecondsUntilTheFirstTempo) {
    TimeRig rig;
    rig.controller.syncMode = DelaySync::Note;
    EXPECT_EQ(rig.settle(), 10.0f);
}

TEST(DelayTimeControllerTest, NoTempoLeavesTheSyncTimeUnchanged) {
    TimeRig rig;
    rig.controller.syncMode = DelaySync::Note;
    rig.controller.sync(120.0f);
    rig.settle();
    for (float tempo : {0.0f, 1e-7f, -1e-7f}) {
        rig.controller.sync(tempo);
        EXPECT_EQ(rig.settle(), 500.0f);
    }
}

TEST(DelayTimeControllerTest, FreeIgnoresTempoAndKeepsTheOldSyncTime) {
    TimeRig rig;
    rig.controller.sync(120.0f); // free: not taken
    rig.controller.syncMode = DelaySync::Note;
    EXPECT_EQ(rig.settle(), 10.0f);
}

TEST(DelayTimeControllerTest, SyncTimeGlidesToANewTempo) {
    TimeRig rig;
    rig.controller.syncMode = DelaySync::Note;
    rig.controller.sync(120.0f);
    rig.settle();
    rig.controller.sync(60.0f); // 500 -> 1000 ms, a tenth of the range: a slow glide
    const float* out = rig.pull();
    EXPECT_GT(out[255], 500.0f);
    EXPECT_LT(out[255], 1000.0f);
    EXPECT_EQ(rig.settle(), 1000.0f);
}

struct PanCase {
    float pan;
    float left;
    float right;
};

class DelayPanControllerLaw : public ::testing::TestWithParam<PanCase> {};

TEST_P(DelayPanControllerLaw, LinearBalance) {
    const PanCase c = GetParam();
    wave::Environment env(256);
    ValueSource pan(&env, c.pan);
    DelayPanController controller(&env, &pan);
    env.beginBlock();
    const float* left = controller.getOutput(0)->pull(64, wave::cNormalPull)->getData();
    const float* right = controller.getOutput(1)->pull(64, wave::cNormalPull)->getData();
    EXPECT_EQ(left[63], c.left);
    EXPECT_EQ(right[63], c.right);
    EXPECT_TRUE(controller.getOutput(0)->isConstant());
    env.endBlock(64);
}

INSTANTIATE_TEST_SUITE_P(Table, DelayPanControllerLaw,
                         ::testing::Values(PanCase{-1.0f, 1.0f, 0.0f}, PanCase{0.0f, 1.0f, 1.0f},
                                           PanCase{0.5f, 0.5f, 1.0f}, PanCase{-0.25f, 1.0f, 0.75f},
                                           PanCase{1.0f, 0.0f, 1.0f}));

TEST(DelayPanControllerTest, MuteCallLeavesTheOutputsAsTheyWere) {
    wave::Environment env(256);
    ValueSource pan(&env, 0.5f);
    DelayPanController controller(&env, &pan);
    env.beginBlock();
    controller.getOutput(0)->pull(16, wave::cNormalPull);
    env.endBlock(16);
    pan.value = -0.5f;
    controller.produce(
        std::vector<wave::Block*>{controller.getBlock(0), controller.getBlock(1)}.data(), 16,
        wave::cMuteCall);
    EXPECT_EQ(controller.getBlock(0)->getData()[0], 0.5f);
    EXPECT_EQ(controller.getBlock(1)->getData()[0], 1.0f);
}

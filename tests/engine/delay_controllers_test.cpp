/*
 * Checks the two controllers that turn parameters into a delay's time and its left and right
 * gains. Small sources feed each controller, and slices are pulled between beginBlock() and
 * endBlock(). To get a synced time, the mode is set before sync(), since a tempo that arrives in
 * free mode is not kept, and settle() lets the glide finish before the value is compared. The pan
 * tests compare both outputs with a linear law, the sequences bit for bit.
 */
#include "engine/DelayPanController.h"
#include "engine/DelayTimeController.h"

#include "dsp/graph/WaveEnvironment.h"
#include "engine/support/EngineTestNodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

using engine_test::SampleSource;
using engine_test::ValueSource;

namespace {

struct TimeRig {
    TimeRig() : env(256), time(&env, {}), offset(&env, 1.0f), controller(&env, &time, &offset) {
        // A ramp from 100 to 355, so a slice passed through cannot be mistaken for a steady sync
        // time.
        for (int i = 0; i < 256; ++i)
            time.samples.push_back(100.0f + float(i));
    }
    // Renders one slice of 256 and returns the controller's output.
    const float* pull() {
        env.beginBlock();
        const float* data = controller.pull(256, wave::cNormalPull)->getData();
        // Copied inside the block; the returned pointer is to last, which the next pull()
        // overwrites.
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

    // First member, so it is built before the nodes that take its address and destroyed after
    // them.
    wave::Environment env;
    SampleSource time;
    ValueSource offset;
    DelayTimeController controller;
    float last[256] = {};
};

} // namespace

TEST(DelayTimeControllerTest, FreePassesTheDelayTimeTargetWhateverTheOffset) {
    TimeRig rig;
    // With a factor of 2 and a tempo both set, either one leaking into free mode would change the
    // ramp.
    rig.offset.value = 2.0f;
    rig.controller.sync(120.0f);
    const float* out = rig.pull();
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(out[i], 100.0f + float(i));
    EXPECT_EQ(rig.controller.getCurrentBlock(), rig.time.getCurrentBlock()); // no copy
}

// One row of the sync table. The expected ms is 60000 / tempo, times the beats of the note value,
// times the factor, kept within 10 to 5000: Note at 120 gives 500 and QuarterNote 125, TwoNotes at
// 40 with factor 2 comes to 6000 and gives 5000, and a factor of 0 or -1 gives 10.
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
    // A tempo of 1e-7 taken at face value would give about 6e11 ms, clamped to 5000, and a
    // negative one 10; staying at 500 shows that neither was used.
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
    // Strictly between the two times: the glide has begun but has not jumped. After settling the
    // match is exact, so the glide must arrive and not just come close.
    EXPECT_GT(out[255], 500.0f);
    EXPECT_LT(out[255], 1000.0f);
    EXPECT_EQ(rig.settle(), 1000.0f);
}

// The side the pan points to keeps gain 1 and the other falls in a straight line: pan 0.5 gives
// 0.5 and 1, pan -0.25 gives 1 and 0.75, and the centre gives 1 on both.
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
    // The pan is now -0.5, which would give 1 and 0.5, so the 0.5 and 1 checked below can only be
    // the gains of the first slice. The vector is a temporary that lives until the call has
    // returned.
    controller.produce(
        std::vector<wave::Block*>{controller.getBlock(0), controller.getBlock(1)}.data(), 16,
        wave::cMuteCall);
    EXPECT_EQ(controller.getBlock(0)->getData()[0], 0.5f);
    EXPECT_EQ(controller.getBlock(1)->getData()[0], 1.0f);
}

namespace {

// One slice of a pan sequence: a constant pan (or, with varying, a ramp from it), n samples, and
// whether the outputs are reset before it.
struct PanStep {
    float pan;
    int n;
    bool varying = false;
    bool reset = false;
};

struct PanSequence {
    // Also the suffix of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    std::vector<PanStep> steps;
};

void PrintTo(const PanSequence& sequence, std::ostream* os) {
    *os << sequence.name;
}

// A pan that is constant or moves sample by sample, set from outside.
class PanSource : public wave::Source {
public:
    explicit PanSource(wave::Environment* environment) : Source(environment, 0) {}
    void produce(wave::Block* block, int n, int) override {
        for (int i = 0; i < n; ++i)
            block->getData()[i] = step.varying ? step.pan + 0.01f * float(i) : step.pan;
        setConstant(!step.varying);
    }
    PanStep step{0.0f, 1};
};

// Comparing bits lets a NaN equal itself and tells 0.0 from -0.0, which == does not.
uint32_t bitsOf(float x) {
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof(bits));
    return bits;
}

} // namespace

class DelayPanControllerSequence : public ::testing::TestWithParam<PanSequence> {};

// Whatever the controller skips while the pan rests, each slice's gains are those of its own pan.
TEST_P(DelayPanControllerSequence, EverySliceHoldsTheGainsOfItsPan) {
    wave::Environment env(64);
    PanSource pan(&env);
    DelayPanController controller(&env, &pan);
    int index = 0;
    for (const PanStep& step : GetParam().steps) {
        if (step.reset)
            controller.reset();
        pan.step = step;
        env.beginBlock();
        const float* left = controller.getOutput(0)->pull(step.n, wave::cNormalPull)->getData();
        const float* right = controller.getOutput(1)->pull(step.n, wave::cNormalPull)->getData();
        EXPECT_EQ(controller.getOutput(0)->isConstant(), !step.varying) << "slice " << index;
        for (int i = 0; i < step.n; ++i) {
            float p = step.varying ? step.pan + 0.01f * float(i) : step.pan;
            // NaN fails p >= 0, so the left gain wanted is 1 and the right one NaN; -0.0 passes
            // and gives 1 on both sides.
            float wantLeft = p >= 0.0f ? 1.0f - p : 1.0f;
            float wantRight = p >= 0.0f ? 1.0f : 1.0f + p;
            ASSERT_EQ(bitsOf(left[i]), bitsOf(wantLeft)) << "slice " << index << " sample " << i;
            ASSERT_EQ(bitsOf(right[i]), bitsOf(wantRight)) << "slice " << index << " sample " << i;
        }
        env.endBlock(step.n);
        ++index;
    }
}

// ShorterThenLonger writes 4 samples of the new pan and then asks for 16, where the rest could
// still hold the gains of the first slice. AfterAMovingPan has a ramp that starts at the resting
// 0.5, so a look at its first sample alone would miss the change. No slice is longer than the
// environment's 64.
INSTANTIATE_TEST_SUITE_P(
    Table, DelayPanControllerSequence,
    ::testing::Values(PanSequence{"Resting", {{0.5f, 4}, {0.5f, 4}, {0.5f, 4}}},
                      PanSequence{"LongerSlice", {{0.5f, 4}, {0.5f, 9}, {0.5f, 64}}},
                      PanSequence{"ShorterThenLonger", {{0.5f, 16}, {-0.5f, 4}, {-0.5f, 16}}},
                      PanSequence{"NewValue", {{0.5f, 8}, {-0.25f, 8}, {0.5f, 8}}},
                      PanSequence{"AfterAMovingPan", {{0.5f, 8}, {0.5f, 8, true}, {0.5f, 8}}},
                      PanSequence{"AfterAReset", {{0.5f, 8}, {0.5f, 8, false, true}}},
                      PanSequence{"SignedZero", {{0.0f, 8}, {-0.0f, 8}, {0.0f, 8}}},
                      PanSequence{"NotANumber", {{0.5f, 8}, {std::nanf(""), 8}, {0.5f, 8}}}),
    [](const ::testing::TestParamInfo<PanSequence>& info) { return info.param.name; });

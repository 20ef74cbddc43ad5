/*
 * Plays a modulation matrix slice by slice and compares the blocks it hands out with sums worked
 * out by hand. Each test builds a fresh Rig, sets static values, slots and source signals, then
 * opens a slice, pulls producers and closes it again. Two kinds of evidence are used: sample
 * values show that the arithmetic is right, and block addresses show whether a block was passed
 * through or computed. The tests begin with single targets and go on to level and pan pairs, mute
 * calls, replaced producers, voices and finally allocations.
 */
#include "plugin/modmatrix/LevelPanTarget.h"
#include "plugin/modmatrix/ModulationMatrixController.h"
#include "plugin/modmatrix/ModulationVoices.h"
#include "plugin/support/modmatrix_support.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

using namespace modmatrix_test;

namespace {

constexpr ModulationMatrix::Interpolation cJump = ModulationMatrix::cInterpolationJump;

// The product's matrix with a constant signal of 1 on every source, its clock started.
struct Rig {
    // The matrix is configured before the signals are connected to it. The slice opened and closed
    // at the end is empty: it moves the clock on by 256 samples before a test pulls anything.
    Rig() : environment(256), matrix(&environment, cSources, cTargets, cClasses, cSlots) {
        configureProductMatrix(matrix);
        signals = connectSignals(matrix, 1.0f);
        controller = matrix.getInternalController();
        environment.beginBlock();
        environment.endBlock(256);
    }

    // Source and target go through the internal controller, but the level is written straight to
    // the slot's level target, so it is the raw value before range and inversion. A raw 0.5 with a
    // range of 2 therefore acts as 1.
    void connect(int slot, int source, int target, float level) {
        controller->setSlotSource(slot, source);
        controller->setSlotTarget(slot, target);
        setLevel(slot, level);
    }
    // Raw slot level and static values, jumping so that the next block is constant.
    void setLevel(int slot, float level) { setStatic(levelTargetOf(slot), level); }
    void setStatic(int target, float value) {
        matrix.getTarget(target)->setStaticValue(value, cJump);
    }
    // The block the target's static value source shows at the moment. Tests compare its address
    // with a controller's block: equal means passed through, different means computed.
    const wave::Block* staticBlockOf(int target) {
        return matrix.getTarget(target)->getStaticValueSource()->getCurrentBlock();
    }
    // Runs slices until every glide has ended (more than 150 ms).
    void settle(const std::vector<wave::Producer*>& producers) {
        // 30 slices of 256 are 7680 samples, about 174 ms at the rate where 20 ms are 882 samples.
        // The producers are pulled in every slice, so they all advance with the clock.
        for (int i = 0; i < 30; ++i) {
            environment.beginBlock();
            for (wave::Producer* p : producers)
                p->pull(256, 0);
            environment.endBlock(256);
        }
    }

    // Members are built in this order and destroyed in reverse. The environment comes first
    // because the matrix gets its address in the constructor, and the signals go before the matrix
    // and the environment they were connected to.
    wave::Environment environment;
    ModulationMatrix matrix;
    std::vector<std::unique_ptr<TestSignal>> signals;
    ModulationMatrix::InternalController* controller;
};

// The assertion leaves only this helper at the first wrong sample: a bad block is reported once
// instead of n times, and the calling test carries on with its next check.
void expectAll(const wave::Block* block, int n, float value, const char* what) {
    for (int i = 0; i < n; ++i)
        ASSERT_FLOAT_EQ(value, block->getData()[i]) << what << ", sample " << i;
}

// Checks the pass-through at rest, during a glide and after it. The controller must show the
// static source's own block in the first two phases, and its constant flag must follow that source
// in all three.
TEST(ModMatrixSignal, TargetWithoutSlotsPassesItsStaticBlockThroughUntouched) {
    Rig rig;
    wave::Producer* controller = rig.matrix.getGlobalTargetController(cDryLevel);
    EXPECT_EQ(controller, rig.matrix.getGlobalTargetController(cDryLevel));
    rig.setStatic(cDryLevel, 0.25f);
    const wave::Block* block = pullSlice(rig.environment, controller, 256);
    EXPECT_EQ(rig.staticBlockOf(cDryLevel), block) << "passed through, not copied";
    EXPECT_TRUE(controller->isConstant());
    expectAll(block, 256, 0.25f, "resting");

    // Half the range: the fast glide of 20 ms, 882 samples.
    rig.matrix.getTarget(cDryLevel)->setStaticValue(0.75f, ModulationMatrix::cInterpolationGlide);
    block = pullSlice(rig.environment, controller, 256);
    EXPECT_EQ(rig.staticBlockOf(cDryLevel), block);
    EXPECT_FALSE(controller->isConstant());
    EXPECT_GT(block->getData()[255], block->getData()[0]);
    // Together with the slice above these make 1024 samples, so the glide of 882 ends inside the
    // fourth slice. Its last sample is already 0.75, but only the fifth slice is constant from its
    // first sample on.
    for (int slice = 0; slice < 3; ++slice)
        block = pullSlice(rig.environment, controller, 256);
    EXPECT_FLOAT_EQ(0.75f, block->getData()[255]);
    block = pullSlice(rig.environment, controller, 256);
    EXPECT_TRUE(controller->isConstant());
    expectAll(block, 256, 0.75f, "after the glide");
}

// A slot can be invalid in two ways here: by its bypass switch, or because cLfo1 on cLfo1Freq
// would feed back into itself. Either way the controller must behave as if the target had no slot
// at all.
TEST(ModMatrixSignal, OnlyInvalidOrBypassedSlotsLeaveTheStaticBlock) {
    struct Case {
        const char* name;
        int source, target;
        bool bypassed;
    };
    const Case cases[] = {
        {"bypassed", cLfo1, cDryLevel, true},
        {"looping", cLfo1, cLfo1Freq, false},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.connect(0, c.source, c.target, 1.0f);
        rig.controller->setSlotBypassed(0, c.bypassed);
        ASSERT_FALSE(rig.matrix.getSlot(0)->isValid()) << c.name;
        wave::Producer* controller = rig.matrix.getGlobalTargetController(c.target);
        const wave::Block* block = pullSlice(rig.environment, controller, 128);
        EXPECT_EQ(rig.staticBlockOf(c.target), block) << c.name;
        EXPECT_TRUE(controller->isConstant()) << c.name;
    }
}

// The expected result is the static value plus signal x level x range, limited to 0..1 after
// adding. The unlimited sums of the four cases are 1.4, 0.8, -0.3 and 0.1 + 0.2 x 0.5 x 2 = 0.3.
TEST(ModMatrixSignal, SumOfStaticValueAndSlotsIsLimited) {
    struct Case {
        const char* name;
        float staticValue;
        int source; // Mod Wheel ranges 1 on Dry Level, Velocity 2
        float signal, level, expected;
    };
    const Case cases[] = {
        {"0.9 + 0.5 clamps to 1.0", 0.9f, cModWheel, 1.0f, 0.5f, 1.0f},
        {"0.3 + 0.5", 0.3f, cModWheel, 1.0f, 0.5f, 0.8f},
        {"falls to the minimum", 0.2f, cModWheel, -1.0f, 0.5f, 0.0f},
        {"level x range", 0.1f, cVelocity, 0.2f, 0.5f, 0.3f},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.setStatic(cDryLevel, c.staticValue);
        rig.signals[size_t(c.source)]->value = c.signal;
        rig.connect(0, c.source, cDryLevel, c.level);
        wave::Producer* controller = rig.matrix.getGlobalTargetController(cDryLevel);
        const wave::Block* block = pullSlice(rig.environment, controller, 256);
        // A valid slot makes the controller compute a block of its own. The constant flag is false
        // even though all 256 samples are equal, so it must not be read as a statement about the
        // values.
        EXPECT_NE(rig.staticBlockOf(cDryLevel), block) << c.name;
        EXPECT_FALSE(controller->isConstant()) << c.name;
        expectAll(block, 256, c.expected, c.name);
    }
}

// Lets a signal and its level move at the same time, so a product taken once per block instead of
// once per sample would show. The largest possible sum, 0.1 + 0.51 x 0.5 + 0.25 = 0.605, stays
// below 1, so the limit cannot hide an error.
TEST(ModMatrixSignal, MovingLevelsAndSourcesAddSampleBySample) {
    Rig rig;
    rig.setStatic(cDryLevel, 0.1f);
    TestSignal& lfo = *rig.signals[cLfo1];
    lfo.value = 0.0f;
    lfo.step = 0.002f;
    rig.connect(0, cLfo1, cDryLevel, 0.0f);
    rig.connect(1, cModWheel, cDryLevel, 0.25f); // constant: the scalar mul-add, after slot 0
    rig.matrix.getTarget(levelTargetOf(0))
        ->setStaticValue(0.5f, ModulationMatrix::cInterpolationGlide);
    wave::Producer* controller = rig.matrix.getGlobalTargetController(cDryLevel);
    // This producer delivers the level that slot 0 multiplies with, which lets the test use the
    // real glide curve instead of repeating its formula.
    wave::Producer* level = rig.matrix.getGlobalModulationProducer(levelTargetOf(0));
    rig.environment.beginBlock();
    const float* out = controller->pull(256, 0)->getData();
    // The controller has already been pulled in this slice, so this second request sees the same
    // level samples that went into the sum. In another slice the glide would have moved on.
    const float* levels = level->pull(256, 0)->getData();
    EXPECT_FALSE(level->isConstant());
    for (int i = 0; i < 256; ++i) {
        float expected =
            std::min(1.0f, std::max(0.0f, 0.1f + (float(i) * 0.002f) * levels[i] + 0.25f));
        ASSERT_NEAR(expected, out[i], 1e-6f) << i;
    }
    // Closed only after the comparison, because both pointers refer to blocks of the slice that is
    // still open.
    rig.environment.endBlock(256);
}

// cLfo1 feeds three targets, and cModWheel is reached both through slot 0's level and by pulling
// that level directly. cDryLevel is even pulled twice per slice, yet each source may produce only
// once.
TEST(ModMatrixSignal, SharedSourcesAndLevelsAreProducedOncePerSlice) {
    Rig rig;
    rig.connect(0, cLfo1, cDryLevel, 0.5f);
    rig.connect(1, cLfo1, cWetLevel, 0.5f);
    rig.connect(2, cLfo1, cFilter1Freq, 0.5f);
    rig.connect(3, cModWheel, levelTargetOf(0), 0.5f);
    std::vector<wave::Producer*> pulled = {
        rig.matrix.getGlobalTargetController(cDryLevel),
        rig.matrix.getGlobalTargetController(cWetLevel),
        rig.matrix.getGlobalTargetController(cFilter1Freq),
        rig.matrix.getGlobalModulationProducer(levelTargetOf(0)),
        rig.matrix.getGlobalTargetController(cDryLevel),
    };
    for (int slice = 0; slice < 3; ++slice) {
        rig.environment.beginBlock();
        for (wave::Producer* p : pulled)
            p->pull(64, 0);
        rig.environment.endBlock(64);
    }
    for (int source : {int(cLfo1), int(cModWheel)}) {
        const TestSignal& s = *rig.signals[size_t(source)];
        EXPECT_EQ(3, s.produced) << source;
        // The count alone would also be 3 if one slice were produced twice and another skipped.
        // Three different entries rule that out.
        EXPECT_EQ(3u, std::set<int64_t>(s.slices.begin(), s.slices.end()).size()) << source;
    }
    EXPECT_EQ(0, rig.signals[cLfo2]->produced) << "an unused source is never pulled";
}

// An inverted level may be weakened down to zero by other slots but must not change its sign, or
// the modulation would turn round.
TEST(ModMatrixSignal, InvertedLevelNeverTurnsPositive) {
    Rig rig;
    const int L0 = levelTargetOf(0);
    rig.setStatic(cDryLevel, 0.9f);
    rig.connect(0, cVelocity, cDryLevel, 0.5f); // range 2
    rig.controller->setSlotInverted(0, true);
    // Both producers are fetched before slot 1 is connected and pulled again afterwards, so the
    // pointers have to survive slot edits.
    wave::Producer* level = rig.matrix.getGlobalModulationProducer(L0);
    wave::Producer* dry = rig.matrix.getGlobalTargetController(cDryLevel);
    rig.environment.beginBlock();
    // The raw level of 0.5 times the range of 2, negated, gives -1. With a source of 1 the
    // target's sum is 0.9 - 1 = -0.1, which the limit lifts to 0.
    expectAll(level->pull(128, 0), 128, -1.0f, "inverted level");
    expectAll(dry->pull(128, 0), 128, 0.0f, "0.9 - 1 clamps to 0");
    rig.environment.endBlock(128);

    // Slot 1 pushes the level upward at full strength: +2 against -1.
    rig.connect(1, cModWheel, L0, 1.0f);
    rig.controller->setSlotInverted(1, true);
    // With both slots inverted the multiplier is +2 and not -2, which makes the push go upward.
    // Without the stop at zero the level would reach -1 + 2 = +1 and drive cDryLevel to its
    // maximum.
    ASSERT_FLOAT_EQ(2.0f, rig.matrix.getTarget(levelTargetOf(1))->getMultiplier());
    rig.environment.beginBlock();
    const wave::Block* levels = level->pull(128, 0);
    expectAll(levels, 128, 0.0f, "stops at zero");
    expectAll(dry->pull(128, 0), 128, 0.9f, "no modulation left");
    rig.environment.endBlock(128);
}

// One level and pan setting with the outputs expected from both paths. In volume mode a pan above
// 0 scales the left side by 1 - pan and a pan below 0 scales the right side by 1 + pan, so 0.8 at
// pan 0.5 gives 0.4 and 0.8. In frequency mode the pan is added on the left and subtracted on the
// right, so 5 at pan 1 gives 6 and 4.
struct LawRow {
    const char* name;
    LevelPanTarget::Mode mode;
    float level, pan;
    float left, right;             // the law
    float staticLeft, staticRight; // the same clamped to the level's class
};

TEST(ModMatrixSignal, LevelPanLaws) {
    const LawRow rows[] = {
        {"volume, pan +1", LevelPanTarget::cModeVolume, 1, 1, 0, 1, 0, 1},
        {"volume, pan -0.5", LevelPanTarget::cModeVolume, 1, -0.5f, 1, 0.5f, 1, 0.5f},
        {"volume, pan 0.5 at 0.8", LevelPanTarget::cModeVolume, 0.8f, 0.5f, 0.4f, 0.8f, 0.4f, 0.8f},
        {"volume, centre", LevelPanTarget::cModeVolume, 0.6f, 0, 0.6f, 0.6f, 0.6f, 0.6f},
        {"frequency, pan +1", LevelPanTarget::cModeFrequency, 5, 1, 6, 4, 6, 4},
        {"frequency, pan -0.5", LevelPanTarget::cModeFrequency, 5, -0.5f, 4.5f, 5.5f, 4.5f, 5.5f},
        {"frequency, below the class", LevelPanTarget::cModeFrequency, 3, 1, 4, 2, 4, 2.2666f},
        {"frequency, above the class", LevelPanTarget::cModeFrequency, 16, 1, 17, 15, 16.2064f, 15},
    };
    for (const LawRow& row : rows) {
        // Each row runs twice. Without a slot the pair uses its static left and right values,
        // which are limited to the level's class. With one it computes from level and pan and
        // leaves the result unlimited, so 3 at pan 1 gives 2 on the right instead of 2.2666.
        for (bool withSlot : {false, true}) {
            Rig rig;
            bool volume = row.mode == LevelPanTarget::cModeVolume;
            int levelTarget = volume ? cDryLevel : cFilter1Freq;
            int panTarget = volume ? cDryPan : cFilter1Pan;
            rig.setStatic(levelTarget, row.level);
            rig.setStatic(panTarget, row.pan);
            if (withSlot) { // a bypassed slot: the lists are not empty, nothing is added
                rig.connect(0, cLfo1, panTarget, 1.0f);
                rig.controller->setSlotBypassed(0, true);
            }
            LevelPanTarget pair(&rig.environment, &rig.matrix, levelTarget, panTarget, row.mode);
            // The create call hands over ownership, so the result goes into a unique_ptr. It is
            // declared after the pair and is therefore destroyed before it.
            std::unique_ptr<LevelPanTarget::VoiceController> controller(
                pair.createGlobalController(&rig.matrix));
            wave::Producer* left = controller->getOutput(0);
            wave::Producer* right = controller->getOutput(1);
            // Runs past any glide so that the slice compared below is flat and one expected value
            // fits all its samples.
            rig.settle({left, right});
            rig.environment.beginBlock();
            const wave::Block* l = left->pull(256, 0);
            const wave::Block* r = right->pull(256, 0);
            rig.environment.endBlock(256);
            std::string name = std::string(row.name) + (withSlot ? ", computed" : ", static");
            // The static columns apply only to a panned pair without slots. A centred pan takes
            // the level block on either path.
            float expectedLeft = withSlot || row.pan == 0 ? row.left : row.staticLeft;
            float expectedRight = withSlot || row.pan == 0 ? row.right : row.staticRight;
            expectAll(l, 256, expectedLeft, (name + ", left").c_str());
            expectAll(r, 256, expectedRight, (name + ", right").c_str());
            if (row.pan == 0) {
                EXPECT_EQ(rig.matrix.getGlobalTargetController(levelTarget)->getCurrentBlock(), l)
                    << name << ": a centred pan passes the level block itself";
                EXPECT_EQ(l, r) << name;
            }
        }
    }
}

// The values are set after the pair exists, and they are set with a jump. The left output must
// glide nevertheless, because the pair smooths its own static left and right values. At level 1
// and pan 1 the left side ends at 0.
TEST(ModMatrixSignal, StaticPairGlidesToItsValues) {
    Rig rig;
    LevelPanTarget pair(&rig.environment, &rig.matrix, cDryLevel, cDryPan,
                        LevelPanTarget::cModeVolume);
    std::unique_ptr<LevelPanTarget::VoiceController> controller(
        pair.createGlobalController(&rig.matrix));
    rig.setStatic(cDryLevel, 1.0f);
    rig.setStatic(cDryPan, 1.0f);
    rig.environment.beginBlock();
    controller->getOutput(0)->pull(256, 0);
    rig.environment.endBlock(256);
    EXPECT_FALSE(controller->getOutput(0)->isConstant()) << "left glides towards 0";
    rig.settle({controller->getOutput(0)});
    EXPECT_TRUE(controller->getOutput(0)->isConstant());
    // Once at rest, the output shows the block of the pair's own static source and not a copy.
    EXPECT_EQ(pair.getLeftStaticSource()->getCurrentBlock(),
              controller->getOutput(0)->getCurrentBlock());
}

// A pan of 1e-8 has to count as centred. In float, 1 - 1e-8 rounds to 1, so the samples would be
// the same if the law were computed; only the block addresses reveal the pass-through.
TEST(ModMatrixSignal, NearZeroPanPassesTheLevelThroughWhileSlotsModulateIt) {
    Rig rig;
    rig.setStatic(cDryLevel, 0.5f);
    rig.setStatic(cDryPan, 1e-8f);
    rig.signals[cLfo1]->value = 0.5f;
    rig.connect(0, cLfo1, cDryLevel, 0.5f);
    LevelPanTarget pair(&rig.environment, &rig.matrix, cDryLevel, cDryPan,
                        LevelPanTarget::cModeVolume);
    std::unique_ptr<LevelPanTarget::VoiceController> controller(
        pair.createGlobalController(&rig.matrix));
    rig.environment.beginBlock();
    const wave::Block* left = controller->getOutput(0)->pull(128, 0);
    const wave::Block* right = controller->getOutput(1)->pull(128, 0);
    const wave::Producer* level = rig.matrix.getGlobalTargetController(cDryLevel);
    EXPECT_EQ(level->getCurrentBlock(), left);
    EXPECT_EQ(level->getCurrentBlock(), right);
    EXPECT_FALSE(controller->getOutput(0)->isConstant()) << "the level's flag";
    // 0.5 static plus 0.5 x 0.5 from the slot.
    expectAll(left, 128, 0.75f, "modulated level");
    rig.environment.endBlock(128);
}

// With the pan at 0 both outputs stand for the level itself, so their flags have to change along
// with it when a glide begins.
TEST(ModMatrixSignal, FrequencyPairWithCentredPanFollowsTheLevelsConstantFlag) {
    Rig rig;
    rig.setStatic(cFilter1Freq, 8.0f);
    rig.setStatic(cFilter1Pan, 0.0f);
    LevelPanTarget pair(&rig.environment, &rig.matrix, cFilter1Freq, cFilter1Pan,
                        LevelPanTarget::cModeFrequency);
    std::unique_ptr<LevelPanTarget::VoiceController> controller(
        pair.createGlobalController(&rig.matrix));
    wave::Producer* left = controller->getOutput(0);
    // Only the left output is pulled, here and after the glide starts, yet the right one must
    // report the same flag and block. Consumers may therefore read one side after pulling the
    // other.
    pullSlice(rig.environment, left, 64);
    EXPECT_TRUE(left->isConstant());
    EXPECT_TRUE(controller->getOutput(1)->isConstant());
    rig.matrix.getTarget(cFilter1Freq)
        ->setStaticValue(12.0f, ModulationMatrix::cInterpolationGlide);
    pullSlice(rig.environment, left, 64);
    EXPECT_FALSE(left->isConstant());
    EXPECT_FALSE(controller->getOutput(1)->isConstant());
    EXPECT_EQ(left->getCurrentBlock(), controller->getOutput(1)->getCurrentBlock());
}

// A slice in which nobody pulls the controller ends with a mute call. That call must not compute,
// pull the source or replace the block shown before.
TEST(ModMatrixSignal, MuteCallLeavesTheControllerAsItWas) {
    Rig rig;
    rig.connect(0, cLfo1, cDryLevel, 0.5f);
    wave::Producer* controller = rig.matrix.getGlobalTargetController(cDryLevel);
    // Without this the unused slice below would not produce the mute call under test.
    controller->enableAutomaticMuteCalls(wave::cMuteCallsLast);
    const wave::Block* block = pullSlice(rig.environment, controller, 64);
    int produced = rig.signals[cLfo1]->produced;
    rig.environment.beginBlock();
    rig.environment.endBlock(64); // nobody pulled it: a mute call
    EXPECT_EQ(block, controller->getCurrentBlock());
    EXPECT_EQ(produced, rig.signals[cLfo1]->produced) << "a mute call pulls nothing";
}

// Changing the class swaps the modulation producer, while the controller fetched beforehand stays
// valid and has to find the new one at its next pull.
TEST(ModMatrixSignal, AudioClassReplacesTheProducerUnderItsController) {
    Rig rig;
    const int peak = 12; // no class
    wave::Producer* controller = rig.matrix.getGlobalTargetController(peak);
    pullSlice(rig.environment, controller, 64);
    wave::Producer* before = rig.matrix.getGlobalModulationProducer(peak);
    // The kind is set before the class is assigned, so the target meets an audio class at the
    // moment of assignment.
    rig.matrix.getTargetClass(4)->setKind(ModulationMatrix::TargetClass::cKindAudio);
    rig.matrix.setTargetClass(peak, 4);
    wave::Producer* audio = rig.matrix.getGlobalModulationProducer(peak);
    EXPECT_NE(before, audio);
    // Assigning the same class again must keep the producer, or pointers fetched in between would
    // go stale.
    rig.matrix.setTargetClass(peak, 4);
    EXPECT_EQ(audio, rig.matrix.getGlobalModulationProducer(peak)) << "replaced once";

    // An audio target without slots has no static value to fall back on, so it hands out the
    // environment's shared silent block.
    const wave::Block* block = pullSlice(rig.environment, controller, 64);
    EXPECT_EQ(rig.environment.getSilentBlock(), block);
    EXPECT_TRUE(controller->isConstant());

    // 3 x 0.5 + 1 x 0.25 = 1.75.
    rig.signals[cLfo1]->value = 3.0f;
    rig.connect(0, cLfo1, peak, 0.5f);
    rig.connect(1, cModWheel, peak, 0.25f);
    block = pullSlice(rig.environment, controller, 64);
    EXPECT_FALSE(controller->isConstant());
    expectAll(block, 64, 1.75f, "summed without limits or static value");
}

// The replaced producer took its block with it: a mute call that follows must not show it.
TEST(ModMatrixSignal, MuteCallAfterTheProducerWasReplacedShowsNoFreedBlock) {
    Rig rig;
    const int peak = 12;
    rig.connect(0, cLfo1, peak, 0.5f);
    wave::Producer* controller = rig.matrix.getGlobalTargetController(peak);
    controller->enableAutomaticMuteCalls(wave::cMuteCallsLast);
    const wave::Block* old = pullSlice(rig.environment, controller, 64);
    // Makes sure that the controller really shows the producer's own block. Otherwise replacing
    // the producer would not affect it and the rest would prove nothing.
    ASSERT_EQ(old, rig.matrix.getGlobalModulationProducer(peak)->getCurrentBlock());
    rig.matrix.getTargetClass(4)->setKind(ModulationMatrix::TargetClass::cKindAudio);
    rig.matrix.setTargetClass(peak, 4);

    rig.environment.beginBlock();
    rig.environment.endBlock(64); // nobody pulled it: a mute call
    const wave::Block* shown = controller->getCurrentBlock();
    EXPECT_NE(old, shown);
    // Comparing addresses does not touch the memory. Reading all 64 samples does, so a memory
    // checker can report a block that is already freed.
    float sum = 0.0f;
    for (int i = 0; i < 64; ++i)
        sum += shown->getData()[i]; // read as a consumer would
    (void)sum;

    // The slot survives the class change: the next pull sums 1 x 0.5 through the new producer.
    expectAll(pullSlice(rig.environment, controller, 64), 64, 0.5f, "the new producer's sum");
}

// A global controller has to offer one value for a target that is modulated per voice. It takes
// the sounding voice with the largest value, and the static value alone when none sounds.
TEST(ModMatrixSignal, VoicesGiveTheLoudestVoicesValue) {
    Rig rig;
    const int aftertouch = 6;
    // Removing the global input comes before connecting the slot. It makes the slot non-global,
    // which the assertions below confirm.
    rig.matrix.setGlobalSourceInput(aftertouch, nullptr); // a per-voice source
    rig.setStatic(cDryLevel, 0.1f);
    rig.connect(0, aftertouch, cDryLevel, 0.5f);
    ASSERT_TRUE(rig.matrix.getSlot(0)->isValid());
    ASSERT_FALSE(rig.matrix.getSlot(0)->isGlobal());
    ASSERT_FALSE(rig.matrix.getTarget(cDryLevel)->isGlobalOnly());

    std::unique_ptr<ModulationMatrix::VoiceMatrix> quiet(rig.matrix.createVoiceMatrix());
    std::unique_ptr<ModulationMatrix::VoiceMatrix> loud(rig.matrix.createVoiceMatrix());
    EXPECT_EQ(2, rig.matrix.getVoiceCount());
    TestSignal quietInput(&rig.environment, 0.4f), loudInput(&rig.environment, 0.8f);
    quiet->setSourceInput(aftertouch, &quietInput);
    loud->setSourceInput(aftertouch, &loudInput);
    wave::Producer* controller = rig.matrix.getGlobalTargetController(cDryLevel);

    expectAll(pullSlice(rig.environment, controller, 64), 64, 0.1f, "no voice sounds");
    quiet->noteOn(0.0f);
    loud->noteOn(0.0f);
    loud->noteOn(0.0f);
    EXPECT_EQ(2u, rig.matrix.getActiveVoices().size()) << "a retriggered voice is listed once";
    // The quiet voice alone would give 0.1 + 0.4 x 0.5 = 0.3, and adding up both voices 0.7. The
    // expected 0.5 shows that the loudest wins and voices are not summed.
    expectAll(pullSlice(rig.environment, controller, 64), 64, 0.5f, "0.1 + 0.8 x 0.5");

    LevelPanTarget pair(&rig.environment, &rig.matrix, cDryLevel, cDryPan,
                        LevelPanTarget::cModeVolume);
    // Made from the quiet voice's matrix, this pair follows that voice only, even while the louder
    // one decides the global value.
    std::unique_ptr<LevelPanTarget::VoiceController> voicePair(
        pair.createVoiceController(quiet.get()));
    expectAll(pullSlice(rig.environment, voicePair->getOutput(0), 64), 64, 0.3f,
              "the quiet voice's pair");

    loud->noteOff(0.0f);
    expectAll(pullSlice(rig.environment, controller, 64), 64, 0.3f, "0.1 + 0.4 x 0.5");
    EXPECT_EQ(1u, rig.matrix.getActiveVoices().size()) << "the idle voice was dropped";
    loud.reset();
    // This voice never received a note off and is still listed, so its destruction has to take it
    // off the active list.
    quiet.reset();
    EXPECT_TRUE(rig.matrix.getActiveVoices().empty());
}

// Whatever needs memory is built before the counter starts: pairs, controllers and the list of
// outputs. The measured loop then edits slots and pulls blocks, and must get by without a single
// allocation.
TEST(ModMatrixSignal, AudioPathDoesNotAllocate) {
    Rig rig;
    LevelPanTarget dry(&rig.environment, &rig.matrix, cDryLevel, cDryPan,
                       LevelPanTarget::cModeVolume);
    LevelPanTarget filter(&rig.environment, &rig.matrix, cFilter1Freq, cFilter1Pan,
                          LevelPanTarget::cModeFrequency);
    std::unique_ptr<LevelPanTarget::VoiceController> dryController(
        dry.createGlobalController(&rig.matrix));
    std::unique_ptr<LevelPanTarget::VoiceController> filterController(
        filter.createGlobalController(&rig.matrix));
    std::vector<wave::Producer*> outputs = {
        dryController->getOutput(0), dryController->getOutput(1), filterController->getOutput(0),
        filterController->getOutput(1), rig.matrix.getGlobalTargetController(cDelayTimeLeft)};
    allocation_counter::start();
    for (int step = 0; step < 200; ++step) {
        // Slot edits as parameter updates make them, on the audio thread.
        int slot = step % cSlots;
        // The remainder minus 1 runs from -1 to cSources - 1, so the index below the first source
        // is covered too. The target does the same but advances by 7 per step, which varies the
        // pairings.
        rig.controller->setSlotSource(slot, step % (cSources + 1) - 1);
        rig.controller->setSlotTarget(slot, (step * 7) % (cTargets + 1) - 1);
        rig.controller->setSlotInverted(slot, step % 3 == 0);
        rig.controller->setSlotBypassed(slot, step % 5 == 0);
        rig.controller->setSlotLevel(slot, float(step % 10) / 10.0f);
        // Cycles through -1, 0 and 1, so the pan keeps gliding between both sides and the centre
        // while the slots change.
        rig.matrix.getTarget(cDryPan)->setStaticValue(float(step % 3) - 1.0f,
                                                      ModulationMatrix::cInterpolationGlide);
        rig.environment.beginBlock();
        for (wave::Producer* p : outputs)
            p->pull(256, 0);
        rig.environment.endBlock(256);
    }
    EXPECT_EQ(0, allocation_counter::stop());
}

} // namespace

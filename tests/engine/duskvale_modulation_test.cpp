// The product's sources, target classes and their ranges in the modulation matrix.
#include "engine/DuskvalePlugin.h"

#include "dsp/Curves.h"
#include "dsp/graph/FloatParameterSource.h"
#include "engine/support/DuskvaleRig.h"
#include "plugin/modmatrix/ModulationSlotParameterSet.h"

#include <gtest/gtest.h>

using engine_test::DuskvaleRig;

namespace {

// The expected contents of one target class: its limits, the reach each source class has on it,
// and the targets that must belong to it. A range is what a source value of 1 adds at full slot
// level, so a source that stops at 0.5 needs twice the range for the same reach.
struct ClassRow {
    int targetClass;
    float min;
    float max;
    // Ranges for source classes 0 LFO, 1 EG, 2 Pitch Bend, 3 Mod Wheel, 4 Velocity, 5 Aftertouch,
    // 6 Keyboard Track.
    float ranges[7];
    // Indices into the matrix's targets. Row 0 ends with 27, 38 and 50, which are level targets of
    // slots 0, 11 and 23.
    std::vector<int> targets;
};

// The input level's limits as linear gains: 10^(-36/20) and 10^(36/20), that is -36 dB and +36 dB.
const float cLevelMin = 0.015848929f;
const float cLevelMax = 63.095745f;
const float cLevelRange = cLevelMax - cLevelMin;

// Pitch bend runs from -0.5 to 0.5, so 9980 in class 1 moves a target by up to 4990 either way,
// the whole span from 10 to 5000. Classes 4 and 7 have no row.
const std::vector<ClassRow> cClasses = {
    {0, 0, 1, {1, 1, 2, 1, 2, 1, 1.5126051f}, {3, 8, 20, 23, 25, 27, 38, 50}},
    {1, 10, 5000, {500, 1000, 9980, 4990, 4990, 4990, 4990}, {0, 5}},
    {2, -0.5f, 2, {0.5f, 1, 2, 1, 1, 1, 1}, {1, 6}},
    {3, 0, 2, {2, 2, 4, 2, 2, 2, 2}, {2, 7}},
    {5, 2.2666f, 16.2064f, {4.2f, 10, 20, 10, 10, 10, 10}, {10, 13}},
    {6, -3.5f, 3.5f, {7, 7, 10, 10, 5, 7, 5}, {11, 14}},
    {8, 0.02f, 500, {25, 25, 50, 25, 50, 25, 60.5042f}, {16, 17}},
    {9,
     cLevelMin,
     cLevelMax,
     {cLevelRange, cLevelRange, 2 * cLevelRange, cLevelRange, cLevelRange, cLevelRange,
      cLevelRange},
     {22}},
    {10, -1, 1, {2, 2, 2, 2, 2, 2, 5.042017f}, {4, 9, 24, 26}},
    {11, 0.0014512470f, 3, {1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 3.0252099f}, {18}},
    {12, 0.0014512470f, 5, {2.5f, 2.5f, 2.5f, 2.5f, 2.5f, 2.5f, 5.0420165f}, {19}},
    {13, 0.0014512470f, 5, {2.5f, 2.5f, 2.5f, 2.5f, 2.5f, 2.5f, 5.0420165f}, {21}},
};

class DuskvaleModulationTest : public ::testing::Test {
protected:
    ModulationMatrix* matrix() { return rig->getModulationMatrix(); }

    // Aims slot 0 at a target from a source at a level position; applied by the next process.
    void connect(int source, int target, float level, bool inverted = false) {
        ModulationSlotParameterSet* slot = rig->slotParameters.at(0);
        // The slot's source and target parameters keep 0 for "none", so matrix indices, which
        // start at 0, go in one higher.
        rig.set(slot->source, float(source + 1));
        rig.set(slot->target, float(target + 1));
        rig.set(slot->level, level);
        rig.set(slot->inverted, inverted ? 1.0f : 0.0f);
    }
    // Reading a value also advances the engine by one block, which applies settings made just
    // before. The result is the block's last sample, so index 255 belongs with the 256 frames. A
    // value that glides needs a longer silence first.
    float targetValue(int target) {
        rig.silence(256);
        return matrix()->getGlobalTargetController(target)->getCurrentBlock()->getData()[255];
    }

    DuskvaleRig rig;
};

} // namespace

TEST_F(DuskvaleModulationTest, TargetClassesHoldTheirLimitsAndRanges) {
    // These counts are asserted, not just expected, because the loops below index the matrix by
    // them.
    ASSERT_EQ(matrix()->getNumSources(), 8);
    ASSERT_EQ(matrix()->getNumTargets(), 51);
    ASSERT_EQ(matrix()->getNumTargetClasses(), 14);
    ASSERT_EQ(matrix()->getNumSlots(), 24);
    for (const ClassRow& row : cClasses) {
        SCOPED_TRACE(row.targetClass);
        ModulationMatrix::TargetClass* c = matrix()->getTargetClass(row.targetClass);
        float min = 0, max = 0, range = 0;
        c->getLimits(min, max, range);
        EXPECT_FLOAT_EQ(min, row.min);
        EXPECT_FLOAT_EQ(max, row.max);
        for (int s = 0; s < 7; ++s)
            EXPECT_FLOAT_EQ(c->getModulationRange(s), row.ranges[s]) << "source class " << s;
        // Compares pointers: the target must share this very class object, not merely one with
        // equal limits.
        for (int t : row.targets)
            EXPECT_EQ(matrix()->getTarget(t)->getClass(), c) << "target " << t;
    }
    // The peaks keep the matrix's defaults.
    for (int t : {DuskvalePlugin::cTargetFilter1Peak, DuskvalePlugin::cTargetFilter2Peak}) {
        EXPECT_EQ(matrix()->getTarget(t)->getClass(), nullptr);
        EXPECT_EQ(matrix()->getTarget(t)->getMaximum(), 1.0f);
    }
    // Both LFOs share class 0, so eight sources map to the seven columns of ranges.
    const int sourceClasses[8] = {0, 0, 1, 2, 3, 4, 5, 6};
    for (int s = 0; s < 8; ++s)
        EXPECT_EQ(matrix()->getSource(s)->getClass(), sourceClasses[s]);
    // Slot levels are targets themselves and fill the end of the list: slot 23 has target 50, the
    // last of the 51.
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(matrix()->getSlot(i)->getLevelTargetIndex(), 27 + i);
}

// No slot is connected, so the targets show the controls alone: the top position means 2 for
// feedback but 1 for cross feedback. The second of silence lets the values settle before the
// comparison.
TEST_F(DuskvaleModulationTest, FullFeedbackReachesALoopGainOfTwo) {
    rig.set(rig->delayLeft.feedback, 1.0f);
    rig.set(rig->delayLeft.crossFeedback, 1.0f);
    rig.silence(44100);
    EXPECT_FLOAT_EQ(targetValue(DuskvalePlugin::cTargetFeedbackLeft), 2.0f);
    EXPECT_FLOAT_EQ(targetValue(DuskvalePlugin::cTargetCrossFeedbackLeft), 1.0f);
}

// With the dry level at 0, only the modulation is left. Velocity 20 gives 20 / 127 * 2, about
// 0.315. Velocity 127 is first limited to 0.5 at the source, and twice that is exactly 1.
TEST_F(DuskvaleModulationTest, VelocityOnAClassZeroTargetMovesItByTwiceTheVelocity) {
    rig.set(rig->dryLevel, 0.0f);
    connect(DuskvalePlugin::cSourceVelocity, DuskvalePlugin::cTargetDryLevel, 1.0f);
    rig->receiveMidiMessage(MidiMessage{0x90, 60, 20, 0});
    rig.silence(44100);
    EXPECT_NEAR(targetValue(DuskvalePlugin::cTargetDryLevel), 2.0f * 20.0f / 127.0f, 1e-5f);
    rig->receiveMidiMessage(MidiMessage{0x90, 60, 127, 0});
    rig.silence(44100);
    EXPECT_NEAR(targetValue(DuskvalePlugin::cTargetDryLevel), 1.0f, 1e-6f);
}

TEST_F(DuskvaleModulationTest, KeyboardTrackOnDryLevel) {
    rig.set(rig->dryLevel, 0.5f); // convertGain(0.5)
    const float base = convertGain(0.5f);
    connect(DuskvalePlugin::cSourceKeyboardTrack, DuskvalePlugin::cTargetDryLevel, 1.0f);
    rig->receiveMidiMessage(MidiMessage{0x90, 72, 100, 0}); // +0.2
    rig.silence(44100);
    EXPECT_NEAR(targetValue(DuskvalePlugin::cTargetDryLevel), base + 0.2f * 1.5126051f, 1e-5f);
    // Note 1 gives -47 / 120, and times 1.5126 that is about -0.59. This is more than the base
    // level can absorb, so the sum stops at the class minimum of 0.
    rig->receiveMidiMessage(MidiMessage{0x90, 1, 100, 0});
    rig.silence(44100);
    EXPECT_EQ(targetValue(DuskvalePlugin::cTargetDryLevel), 0.0f); // limited
}

// The envelope's range on a delay time is 1000 ms. Inverted at full level, an envelope resting at
// 1 takes all of it away, so 3000 becomes 2000.
TEST_F(DuskvaleModulationTest, AnInvertedEnvelopeSubtractsUpToASecond) {
    rig.set(rig->delayLeft.delayTime, engine_test::positionForDelayTime(*rig, 3000.0f));
    rig.set(rig->egParameters.midiTriggering, 1.0f);
    connect(DuskvalePlugin::cSourceEG, DuskvalePlugin::cTargetDelayTimeLeft, 1.0f, true);
    // Lets the delay time reach 3000 and the switch to MIDI triggering take effect before the note
    // opens the gate.
    rig.silence(44100);
    rig->receiveMidiMessage(MidiMessage{0x90, 60, 100, 0});
    rig.silence(44100); // attack 0, sustain 1: the envelope rests at 1
    EXPECT_NEAR(targetValue(DuskvalePlugin::cTargetDelayTimeLeft), 2000.0f, 0.5f);
}

// The base already sits at a limit and the bend pushes further the same way. Half of the doubled
// range is the full span, so without limiting the sum would be about 126 at the top and about -63
// at the bottom.
TEST_F(DuskvaleModulationTest, InputLevelStaysWithinItsClass) {
    rig.set(rig->inputLevel, 36.0f);
    connect(DuskvalePlugin::cSourcePitchBend, DuskvalePlugin::cTargetInputLevel, 1.0f);
    rig->receiveMidiMessage(MidiMessage{0xE0, 127, 127, 0});
    rig.silence(44100);
    EXPECT_FLOAT_EQ(targetValue(DuskvalePlugin::cTargetInputLevel), cLevelMax);
    rig.set(rig->inputLevel, -36.0f);
    rig->receiveMidiMessage(MidiMessage{0xE0, 0, 0, 0});
    rig.silence(44100);
    EXPECT_FLOAT_EQ(targetValue(DuskvalePlugin::cTargetInputLevel), cLevelMin);
}

// A slot that would feed a source back into its own controls must be reported as invalid. Each
// pass overwrites slot 0, so the pairs are tested one at a time, and the block after connecting
// lets the matrix take up the new pair before its validity is read.
TEST_F(DuskvaleModulationTest, ASourceCannotModulateWhatDrivesIt) {
    struct Loop {
        int source;
        int target;
    };
    for (Loop loop : {Loop{DuskvalePlugin::cSourceLFO1, DuskvalePlugin::cTargetLFO1Freq},
                      Loop{DuskvalePlugin::cSourceLFO2, DuskvalePlugin::cTargetLFO2Freq},
                      Loop{DuskvalePlugin::cSourceEG, DuskvalePlugin::cTargetAttack},
                      Loop{DuskvalePlugin::cSourceEG, DuskvalePlugin::cTargetDecay},
                      Loop{DuskvalePlugin::cSourceEG, DuskvalePlugin::cTargetSustain},
                      Loop{DuskvalePlugin::cSourceEG, DuskvalePlugin::cTargetRelease}}) {
        connect(loop.source, loop.target, 1.0f);
        rig.silence(256);
        EXPECT_FALSE(matrix()->getSlot(0)->isValid()) << loop.source << " -> " << loop.target;
    }
    // The counter-example: one LFO may drive the other's frequency. It also shows that slot 0
    // becomes valid again after the refused pairs.
    connect(DuskvalePlugin::cSourceLFO1, DuskvalePlugin::cTargetLFO2Freq, 1.0f);
    rig.silence(256);
    EXPECT_TRUE(matrix()->getSlot(0)->isValid());
}

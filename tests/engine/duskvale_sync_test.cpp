// Tempo sync: the delay lines' note values at the host tempo and the LFOs' synced cycles.
#include "engine/DuskvalePlugin.h"

#include "dsp/modulation/ModulationGenerator.h"
#include "engine/DelayTimeController.h"
#include "engine/DuskvaleChannel.h"
#include "engine/support/DuskvaleRig.h"
#include "engine/support/EngineTestNodes.h"

#include <gtest/gtest.h>

#include <cmath>

using engine_test::DuskvaleRig;
using engine_test::nonZeroIndices;
using engine_test::StereoBuffer;

namespace {

constexpr int cSettle = 2 * 44100; // the sync time's and the offset's glides are over

// The time the delay line is given, in ms, at the end of the last block.
float delayTimeOf(DuskvaleRig& rig, int channel) {
    return rig->getChannel(channel)->getDelayController()->getCurrentBlock()->getData()[255];
}

} // namespace

struct DelaySyncCase {
    DelaySync mode;
    float tempo;
    float offset; // the Delay Offset parameter: factor 2^offset
    float ms;
};

class DuskvaleDelaySync : public ::testing::TestWithParam<DelaySyncCase> {};

TEST_P(DuskvaleDelaySync, NoteValueAtTheHostTempo) {
    const DelaySyncCase c = GetParam();
    DuskvaleRig rig;
    rig.tempo = c.tempo;
    for (DelayParameterSet* set : {&rig->delayLeft, &rig->delayRight}) {
        rig.set(set->sync, float(c.mode));
        rig.set(set->delayOffset, c.offset);
    }
    rig.silence(cSettle);
    EXPECT_NEAR(delayTimeOf(rig, 0), c.ms, c.ms * 1e-5f);
    EXPECT_NEAR(delayTimeOf(rig, 1), c.ms, c.ms * 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DuskvaleDelaySync,
    ::testing::Values(DelaySyncCase{DelaySync::TwoNotes, 120.0f, 0.0f, 1000.0f},
                      DelaySyncCase{DelaySync::Note, 120.0f, 0.0f, 500.0f},
                      DelaySyncCase{DelaySync::HalfNote, 120.0f, 0.0f, 250.0f},
                      DelaySyncCase{DelaySync::QuarterNote, 120.0f, 0.0f, 125.0f},
                      DelaySyncCase{DelaySync::Note, 120.0f, 1.0f, 1000.0f},
                      DelaySyncCase{DelaySync::Note, 120.0f, -1.0f, 250.0f},
                      DelaySyncCase{DelaySync::QuarterNote, 120.0f, -1.0f, 62.5f},
                      DelaySyncCase{DelaySync::TwoNotes, 20.0f, 0.0f, 5000.0f}, // 6000 clamped
                      DelaySyncCase{DelaySync::TwoNotes, 120.0f, 1.0f, 2000.0f}));

// What a listener hears: the offset -1 halves the note value, and the echo lands on the sample.
TEST(DuskvaleSyncTest, AnEchoAtHalfTheNoteValue) {
    DuskvaleRig rig;
    rig.tempo = 120.0f;
    rig.wetOnly();
    rig.set(rig->delayLeft.sync, float(DelaySync::Note));
    rig.set(rig->delayLeft.delayOffset, -1.0f);
    rig.silence(cSettle);
    std::vector<float> x(20000, 0.0f);
    x[0] = 1.0f;
    StereoBuffer out = rig.run(x, std::vector<float>(x.size(), 0.0f));
    EXPECT_EQ(nonZeroIndices(out.left), std::vector<size_t>{11025}); // 250 ms
}

TEST(DuskvaleSyncTest, WithoutATempoTheDelayKeepsItsLastSyncTime) {
    DuskvaleRig rig;
    rig.tempo = 120.0f;
    rig.set(rig->delayLeft.sync, float(DelaySync::Note));
    rig.silence(cSettle);
    rig.tempo = 0.0f;
    for (int i = 0; i < 50; ++i) {
        rig->sync(0.0f, 0.0f);
        rig.silence(256);
    }
    EXPECT_NEAR(delayTimeOf(rig, 0), 500.0f, 5e-3f);
}

struct LFOSyncCase {
    SyncMode mode;
    float length; // whole notes per cycle at "1 bar"
};

class DuskvaleLFOSync : public ::testing::TestWithParam<LFOSyncCase> {};

// At 120 BPM a whole note lasts 2 s. The triplet factor is 0.75.
TEST_P(DuskvaleLFOSync, CycleLengthAndPhaseFromTheSongPosition) {
    const LFOSyncCase c = GetParam();
    DuskvaleRig rig;
    for (LFOParameterSet* set : {&rig->lfo1Parameters, &rig->lfo2Parameters}) {
        rig.set(set->syncMode, float(c.mode));
        rig.set(set->syncFreq, float(SyncFreq::Bar1));
    }
    rig.silence(256);
    rig->sync(120.0f, 2.0f); // two beats into the song
    for (int i = 0; i < 2; ++i) {
        ModulationGenerator* lfo = rig->getLFO(i);
        EXPECT_FLOAT_EQ(lfo->rate.getParameter().getTarget(), 0.5f / c.length) << i;
        EXPECT_EQ(lfo->rate.getOutput(), &lfo->rate.source) << i; // the host tempo rules
        // Half a whole note into a cycle of c.length, at balance 0.5.
        EXPECT_NEAR(lfo->getPhase(), std::fmod(0.5 / double(c.length), 1.0), 1e-6) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DuskvaleLFOSync,
                         ::testing::Values(LFOSyncCase{SyncMode::Synchronized, 1.0f},
                                           LFOSyncCase{SyncMode::SyncDotted, 1.5f},
                                           LFOSyncCase{SyncMode::SyncTriplets, 0.75f}));

TEST(DuskvaleSyncTest, SyncLengthsHalveFromSixteenBars) {
    DuskvaleRig rig;
    rig.set(rig->lfo1Parameters.syncMode, float(SyncMode::Synchronized));
    float length = 16.0f;
    for (int freq = int(SyncFreq::Bars16); freq <= int(SyncFreq::Bar1_64); ++freq, length /= 2) {
        rig.set(rig->lfo1Parameters.syncFreq, float(freq));
        rig->sync(90.0f, 0.0f);
        EXPECT_FLOAT_EQ(rig->getLFO(0)->rate.getParameter().getTarget(), 90.0f / (240.0f * length))
            << rig->lfo1Parameters.syncFreq.getValueAsString();
    }
}

// While synced the Frequency knob and its modulation do not reach the LFO; back in Free they do.
TEST(DuskvaleSyncTest, FreeAndSyncedHandTheRateOverBothWays) {
    DuskvaleRig rig;
    rig.tempo = 120.0f;
    ModulationGenerator* lfo = rig->getLFO(0);
    wave::Producer* frequencyTarget =
        rig->getModulationMatrix()->getGlobalTargetController(DuskvalePlugin::cTargetLFO1Freq);
    rig.silence(256);
    EXPECT_EQ(lfo->rate.getOutput(), frequencyTarget);

    rig.set(rig->lfo1Parameters.syncMode, float(SyncMode::Synchronized));
    rig.set(rig->lfo1Parameters.syncFreq, float(SyncFreq::Bar1));
    rig.silence(256);
    EXPECT_EQ(lfo->rate.getOutput(), &lfo->rate.source);
    rig.set(rig->lfo1Parameters.frequency, 0.9f);
    rig.silence(4096);
    EXPECT_FLOAT_EQ(lfo->rate.getParameter().getTarget(), 0.5f);
    EXPECT_EQ(
        rig->getLFO(1)->rate.getOutput(),
        rig->getModulationMatrix()->getGlobalTargetController(DuskvalePlugin::cTargetLFO2Freq));

    rig.set(rig->lfo1Parameters.syncMode, float(SyncMode::Free));
    rig.silence(256);
    EXPECT_EQ(lfo->rate.getOutput(), frequencyTarget);
}

// A note restarts a synced LFO with MIDI Trigger On wherever the song is, off the bar grid too:
// its cycle then counts from the note, not from the song's start.
TEST(DuskvaleSyncTest, ANoteRestartsASyncedLfoOffTheBarGrid) {
    DuskvaleRig rig;
    for (LFOParameterSet* set : {&rig->lfo1Parameters, &rig->lfo2Parameters}) {
        rig.set(set->syncMode, float(SyncMode::Synchronized));
        rig.set(set->syncFreq, float(SyncFreq::Bar1));
    }
    rig.set(rig->lfo1Parameters.midiTrigger, 1.0f); // On; LFO 2 stays on the grid
    rig.silence(256);
    rig->sync(120.0f, 2.5f); // five eighths into a bar's cycle
    rig->noteOn(60, 0.5f);
    rig->sync(120.0f, 3.0f); // half a beat later: an eighth of the cycle
    EXPECT_NEAR(rig->getLFO(0)->getPhase(), 0.125, 1e-6);
    EXPECT_NEAR(rig->getLFO(1)->getPhase(), 0.75, 1e-6);
}

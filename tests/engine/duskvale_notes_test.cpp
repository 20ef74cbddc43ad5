// The envelope started by the input level or by MIDI notes, its gate, the LFO retrigger and the
// general changes the editor hears of.
#include "engine/DuskvalePlugin.h"

#include "dsp/graph/FloatParameterSource.h"
#include "dsp/modulation/ModulationGenerator.h"
#include "dsp/modulation/Trigger.h"
#include "engine/support/DuskvaleRig.h"
#include "plugin/midi/ControllerMapping.h"
#include "plugin/modmatrix/ModulationSlotParameterSet.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using engine_test::DuskvaleRig;

namespace {

// The editor's side, on the test's thread: the general changes it was sent.
class GeneralChanges : public GenericPlugin::Listener {
public:
    void postEvent(int code, int argument) override {
        if (code == cEventGeneralChange)
            ids.push_back(argument);
    }
    int count(int id) const { return int(std::count(ids.begin(), ids.end(), id)); }
    std::vector<int> ids;
};

MidiMessage noteOn(int note, int velocity = 100) {
    return MidiMessage{0x90, uint8_t(note), uint8_t(velocity), 0};
}
MidiMessage noteOff(int note) {
    return MidiMessage{0x80, uint8_t(note), 0, 0};
}
const MidiMessage cAllNotesOff{0xB0, 123, 0, 0};

class DuskvaleNotes : public ::testing::Test {
protected:
    DuskvaleNotes() {
        rig->setListener(&changes);
        // The envelope on the dry level, so that the matrix pulls it; attack and release short.
        ModulationSlotParameterSet* slot = rig->slotParameters.at(0);
        rig.set(slot->source, float(1 + DuskvalePlugin::cSourceEG));
        rig.set(slot->target, float(1 + DuskvalePlugin::cTargetDryLevel));
        rig.set(slot->level, 1.0f);
        rig.silence(4096);
    }
    ~DuskvaleNotes() override { rig->setListener(nullptr); }

    void midi(std::initializer_list<MidiMessage> messages) {
        for (const MidiMessage& m : messages)
            rig->receiveMidiMessage(m);
        rig.silence(256);
    }
    // A block of input at a steady level.
    void input(float level, int frames) { rig.run(std::vector<float>(size_t(frames), level)); }
    void useMidiTriggering(bool on) {
        rig.set(rig->egParameters.midiTriggering, on ? 1.0f : 0.0f);
        rig.silence(256);
    }
    EnvelopeGenerator* envelope() { return rig->getEnvelopeGenerator(); }

    // The map a test learns is saved in a home of its own as the rig goes, and goes with it.
    TemporaryHome home;
    DuskvaleRig rig;
    GeneralChanges changes;
};

} // namespace

TEST_F(DuskvaleNotes, TheInputLevelGatesTheEnvelope) {
    input(0.9f, 8192);
    EXPECT_TRUE(envelope()->isGateOpen());
    EXPECT_GT(envelope()->getCurrentOutput(), 0.5f);
    rig->sync(120.0f, 0.0f);
    EXPECT_TRUE(rig->isTriggered());
    EXPECT_GE(changes.count(3), 1);
    // Notes do not start it while it follows the input, but the last note-off closes it.
    input(0.0f, 8192);
    ASSERT_FALSE(envelope()->isGateOpen());
    rig->receiveMidiMessage(noteOn(60));
    input(0.02f, 1024); // below the threshold
    EXPECT_EQ(rig->getHeldNoteCount(), 1);
    EXPECT_FALSE(envelope()->isGateOpen());
    input(0.9f, 1024);
    ASSERT_TRUE(envelope()->isGateOpen());
    rig->receiveMidiMessage(noteOff(60));
    input(0.9f, 256);
    EXPECT_FALSE(envelope()->isGateOpen());
    rig->sync(120.0f, 0.0f);
    EXPECT_FALSE(rig->isTriggered());
    input(0.0f, 4096);
    changes.ids.clear();
    input(0.9f, 8192);
    EXPECT_TRUE(envelope()->isGateOpen());
    // Silence longer than the hold closes it; the editor hears of it within 0.1 s.
    input(0.0f, 8192);
    EXPECT_FALSE(envelope()->isGateOpen());
    EXPECT_FALSE(rig->isTriggered());
    EXPECT_EQ(changes.count(3), 2);
}

TEST_F(DuskvaleNotes, MidiNotesGateTheEnvelopeWhileMidiTriggeringIsOn) {
    useMidiTriggering(true);
    input(0.9f, 8192);
    EXPECT_FALSE(envelope()->isGateOpen()); // the input no longer starts it
    EXPECT_FALSE(rig->isTriggered());
    changes.ids.clear();
    midi({noteOn(60), noteOn(64)});
    EXPECT_TRUE(rig->isTriggered());
    EXPECT_EQ(changes.count(3), 2);
    rig.silence(4096);
    EXPECT_TRUE(envelope()->isGateOpen());
    EXPECT_GT(envelope()->getCurrentOutput(), 0.5f);
    midi({noteOff(64)}); // one of two: still held
    EXPECT_TRUE(rig->isTriggered());
    EXPECT_EQ(changes.count(3), 2);
    midi({noteOff(60)});
    EXPECT_FALSE(rig->isTriggered());
    EXPECT_FALSE(envelope()->isGateOpen());
    EXPECT_EQ(changes.count(3), 3);
    midi({noteOff(60)}); // nothing held: ignored
    EXPECT_EQ(rig->getHeldNoteCount(), 0);
    EXPECT_EQ(changes.count(3), 3);
}

// Every way of letting go of all notes closes the gate, and nothing leaves the count stuck.
TEST_F(DuskvaleNotes, TheGateNeverSticks) {
    struct Case {
        const char* what;
        std::vector<MidiMessage> release;
    };
    const Case cases[] = {
        {"note-on for note 0", {noteOn(0, 1)}},
        {"all notes off (controller 123)", {cAllNotesOff}},
        {"note-on 0 with velocity 0", {MidiMessage{0x90, 0, 0, 0}}},
    };
    useMidiTriggering(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        midi({noteOn(60), noteOn(62), noteOn(64)});
        ASSERT_EQ(rig->getHeldNoteCount(), 3);
        ASSERT_TRUE(rig->isTriggered());
        for (const MidiMessage& m : c.release)
            rig->receiveMidiMessage(m);
        rig.silence(256);
        EXPECT_EQ(rig->getHeldNoteCount(), 0);
        EXPECT_FALSE(rig->isTriggered());
        EXPECT_FALSE(envelope()->isGateOpen());
    }
}

TEST_F(DuskvaleNotes, BlockingMidiReleasesTheHeldNotes) {
    useMidiTriggering(true);
    midi({noteOn(60)});
    ASSERT_TRUE(rig->isTriggered());
    rig.set(rig->receiveMidi, 1.0f); // "Disabled": the note-off will be dropped
    rig.silence(256);
    EXPECT_EQ(rig->getHeldNoteCount(), 0);
    EXPECT_FALSE(rig->isTriggered());
    midi({noteOff(60), noteOn(62)});
    EXPECT_FALSE(rig->isTriggered());
    // A note-on queued before the switch applies is not taken either.
    rig.set(rig->receiveMidi, 0.0f);
    rig.silence(256);
    rig->receiveMidiMessage(MidiMessage{0x90, 67, 100, 100});
    rig.set(rig->receiveMidi, 1.0f);
    rig.silence(256);
    EXPECT_EQ(rig->getHeldNoteCount(), 0);
    EXPECT_FALSE(rig->isTriggered());
    // Let through again, notes count as before.
    rig.set(rig->receiveMidi, 0.0f);
    rig.silence(256);
    midi({noteOn(60)});
    EXPECT_EQ(rig->getHeldNoteCount(), 1);
    EXPECT_TRUE(rig->isTriggered());
}

// The audio trigger can no longer close a gate it opened once MIDI triggering is switched on.
TEST_F(DuskvaleNotes, SwitchingToMidiTriggeringClosesAnInputGate) {
    input(0.9f, 8192);
    ASSERT_TRUE(envelope()->isGateOpen());
    useMidiTriggering(true);
    EXPECT_FALSE(envelope()->isGateOpen());
    EXPECT_FALSE(rig->isTriggered());
    EXPECT_FALSE(rig->getAudioTrigger()->enabled.get());
    useMidiTriggering(false);
    EXPECT_TRUE(rig->getAudioTrigger()->enabled.get());
}

TEST_F(DuskvaleNotes, NoteOnRetriggersTheLFOsThatAskForIt) {
    rig.set(rig->lfo1Parameters.midiTrigger, 1.0f); // On
    for (int i = 0; i < 2; ++i) {
        ModulationSlotParameterSet* slot = rig->slotParameters.at(1 + i);
        rig.set(slot->source, float(1 + DuskvalePlugin::cSourceLFO1 + i));
        rig.set(slot->target, float(1 + DuskvalePlugin::cTargetWetPan));
        rig.set(slot->level, 0.5f);
    }
    rig.silence(10000);
    ModulationGenerator* lfo1 = rig->getLFO(0);
    ModulationGenerator* lfo2 = rig->getLFO(1);
    ASSERT_GT(lfo1->getPhase(), 0.0);
    double phase2 = lfo2->getPhase();
    rig->noteOn(60, 0.5f);
    EXPECT_EQ(lfo1->getPhase(), 0.0);
    EXPECT_EQ(lfo2->getPhase(), phase2);
    // Note 0 touches neither the LFOs nor the note sources.
    rig.silence(1000);
    phase2 = lfo1->getPhase();
    rig->noteOn(0, 0.25f);
    EXPECT_EQ(lfo1->getPhase(), phase2);
    EXPECT_FLOAT_EQ(rig->getMidiSource(DuskvalePlugin::cSourceVelocity)->parameter.getTarget(),
                    0.5f);
    EXPECT_FLOAT_EQ(rig->getMidiSource(DuskvalePlugin::cSourceKeyboardTrack)->parameter.getTarget(),
                    0.1f);
}

TEST_F(DuskvaleNotes, TheModWheelMovesEvenWhenItsControllerIsLearned) {
    GenericPlugin::sControllerMapping->setConnection(1, rig->delayLeft.feedback.getIndex());
    midi({MidiMessage{0xB0, 1, 127, 0}});
    EXPECT_FLOAT_EQ(rig->getMidiSource(DuskvalePlugin::cSourceModWheel)->parameter.getTarget(),
                    1.0f);
    EXPECT_EQ(rig->delayLeft.feedback.getValue(), 1.0f);
}

// The editor hears of each flip of an LFO's light and reads the state it flipped to.
TEST_F(DuskvaleNotes, LFOLightFlipsReachTheEditor) {
    ModulationSlotParameterSet* slot = rig->slotParameters.at(1);
    rig.set(slot->source, float(1 + DuskvalePlugin::cSourceLFO2));
    rig.set(slot->target, float(1 + DuskvalePlugin::cTargetWetPan));
    rig.set(slot->level, 0.5f);
    rig.silence(256);
    changes.ids.clear();
    int flipsSeen = 0;
    for (int block = 0; block < 3 * 44100 / 256; ++block) {
        size_t before = changes.ids.size();
        rig.silence(256);
        for (size_t i = before; i < changes.ids.size(); ++i) {
            if (changes.ids[i] != 2)
                continue;
            ++flipsSeen;
            EXPECT_EQ(rig->getLFOState(1), rig->getLFO(1)->getLedState());
        }
    }
    // 1 Hz for three seconds: the light goes on and off three times.
    EXPECT_GE(flipsSeen, 5);
    EXPECT_LE(flipsSeen, 6);
    EXPECT_EQ(rig->getLFOState(2), 0);
    EXPECT_EQ(rig->getLFOState(-1), 0);
}

TEST_F(DuskvaleNotes, FirstFreeSlot) {
    EXPECT_EQ(rig->getFirstFreeSlotIndex(), 1);       // slot 0 holds the envelope
    rig.set(rig->slotParameters.at(1)->target, 3.0f); // a target alone takes the slot
    EXPECT_EQ(rig->getFirstFreeSlotIndex(), 2);
    for (int slot = 2; slot < 24; ++slot)
        rig.set(rig->slotParameters.at(slot)->source, 1.0f);
    EXPECT_EQ(rig->getFirstFreeSlotIndex(), -1);
}

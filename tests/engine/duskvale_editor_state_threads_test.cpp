// The editor reads the LFO lights and the envelope's state on its own thread while the audio
// thread flips them.
#include "engine/DuskvalePlugin.h"

#include "engine/support/DuskvaleRig.h"
#include "plugin/modmatrix/ModulationSlotParameterSet.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(DuskvaleEditorStateThreadsTest, LightsAndGateAreReadWhileTheAudioThreadChangesThem) {
    engine_test::DuskvaleRig rig;
    // Both LFOs fast, so that their lights flip often; the envelope follows MIDI notes.
    for (int i = 0; i < 2; ++i) {
        LFOParameterSet& set = i == 0 ? rig->lfo1Parameters : rig->lfo2Parameters;
        rig.set(set.frequency, 0.6f);
        ModulationSlotParameterSet* slot = rig->slotParameters.at(i);
        rig.set(slot->source, float(1 + i));
        rig.set(slot->target, float(1 + DuskvalePlugin::cTargetWetPan));
        rig.set(slot->level, 0.2f);
    }
    rig.set(rig->egParameters.midiTriggering, 1.0f);
    rig.silence(256);

    std::atomic<bool> done{false};
    std::atomic<int> seen{0};
    std::thread editor([&] {
        while (!done.load())
            seen.store(rig->getLFOState(0) + rig->getLFOState(1) + (rig->isTriggered() ? 1 : 0));
    });
    for (int block = 0; block < 2000; ++block) {
        if (block % 20 == 0)
            rig->receiveMidiMessage(
                MidiMessage{uint8_t(block % 40 == 0 ? 0x90 : 0x80), 60, 100, 17});
        rig->sync(120.0f, float(block) * 0.01f);
        rig.silence(256);
    }
    done.store(true);
    editor.join();
    // What the editor reads matches the engine once the audio thread rests.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(rig->getLFOState(i), rig->getLFO(i)->getLedState());
    EXPECT_EQ(rig->isTriggered(), rig->getHeldNoteCount() > 0);
}

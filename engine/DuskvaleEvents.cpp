#include "engine/DuskvalePlugin.h"

#include "dsp/FloatParameterSource.h"
#include "dsp/modulation/ModulationGenerator.h"
#include "dsp/modulation/Trigger.h"
#include "engine/DuskvaleChannel.h"
#include "engine/DuskvaleEventReceiver.h"

namespace {
// General-change ids for the editor.
constexpr int cChangeLFO1 = 1;
constexpr int cChangeLFO2 = 2;
constexpr int cChangeEnvelope = 3;

// One cycle of a synced LFO in whole notes, by SyncFreq, and the factor of each SyncMode.
constexpr float cLFOSyncLengths[] = {16.0f, 8.0f,   4.0f,    2.0f,     1.0f,    0.5f,
                                     0.25f, 0.125f, 0.0625f, 0.03125f, 0.015625f};
constexpr float cLFOSyncFactors[] = {1.0f, 1.0f, 1.5f, 0.75f};
constexpr float cKeyboardTrackStep = 0.008333334f; // 1/120 per semitone
constexpr int cKeyboardTrackCentre = 48;
} // namespace

AbstractMusicEventReceiver* DuskvalePlugin::createMusicEventReceiver() {
    return new DuskvaleEventReceiver(GenericPlugin::sControllerMapping, this);
}

void DuskvalePlugin::registerLFOProperties(ModulationGenerator* lfo, LFOParameterSet& set) {
    set.waveForm.addProperty(&lfo->waveForm);
    set.balance.addProperty(&lfo->symmetry);
    // The polarity switch does what its name and hint say.
    set.polarity.addProperty(&lfo->polarity);
}

void DuskvalePlugin::modulationGeneratorFlip(void* sender) {
    if (sender == lfos[0])
        notifyGeneralChange(cChangeLFO1);
    else if (sender == lfos[1])
        notifyGeneralChange(cChangeLFO2);
}

void DuskvalePlugin::trigger(void*) {
    notifyGeneralChange(cChangeEnvelope);
}

void DuskvalePlugin::sync(float tempo, float beatPosition) {
    const int lfoTargets[2] = {cTargetLFO1Freq, cTargetLFO2Freq};
    for (int i = 0; i < 2; ++i) {
        LFOParameterSet* set = lfoParameterSets[i];
        int mode = int(set->syncMode.getTValue());
        if (mode <= 0 || mode > 3) {
            lfos[i]->rate.setController(modulationMatrix->getGlobalTargetController(lfoTargets[i]));
            continue;
        }
        lfos[i]->rate.setController(nullptr);
        int freq = int(set->syncFreq.getTValue());
        if (freq < 0 || freq > 10)
            freq = 2;
        lfos[i]->sync(tempo, beatPosition, cLFOSyncLengths[freq] * cLFOSyncFactors[mode]);
    }
    leftChannel->syncDelay(tempo);
    rightChannel->syncDelay(tempo);
}

// The properties are bound to their parameters once both channels exist.
void DuskvalePlugin::propertyChange(const AbstractProperty* property) {
    if (property == &delayLinkProperty) {
        leftChannel->initializeDelayController();
        rightChannel->initializeDelayController();
    } else if (property == &feedbackLinkProperty) {
        leftChannel->initializeFeedbackControllers();
        rightChannel->initializeFeedbackControllers();
    } else if (property == &filterRoutingProperty) {
        leftChannel->initializeFilterRouting();
        rightChannel->initializeFilterRouting();
    } else if (property == &receiveMidiProperty) {
        setMidiState(receiveMidiProperty.get());
    } else if (property == &egMidiTriggeringProperty) {
        audioTrigger->enabled = egMidiTriggeringProperty.get() == MidiTriggering::Off;
    }
}

void DuskvalePlugin::noteOn(int note, float velocity) {
    if (note == 0) {
        heldNoteCount = 0;
        envelopeGenerator->finish();
        notifyGeneralChange(cChangeEnvelope);
        return;
    }
    ++heldNoteCount;
    for (int i = 0; i < 2; ++i) {
        if (lfoParameterSets[i]->midiTrigger.getTValue() == MidiTriggering::On)
            lfos[i]->reset();
        else
            lfos[i]->resetSyncPositionOffset();
    }
    if (egParameters.midiTriggering.getTValue() == MidiTriggering::On) {
        envelopeGenerator->start();
        notifyGeneralChange(cChangeEnvelope);
    }
    keyboardTrackSource->parameter = float(note - cKeyboardTrackCentre) * cKeyboardTrackStep;
    velocitySource->parameter = velocity;
}

void DuskvalePlugin::noteOff(int, float) {
    if (heldNoteCount < 1)
        return;
    if (--heldNoteCount == 0) {
        envelopeGenerator->finish();
        notifyGeneralChange(cChangeEnvelope);
    }
}

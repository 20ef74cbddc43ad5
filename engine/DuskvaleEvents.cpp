#include "engine/DuskvalePlugin.h"

#include "dsp/graph/FloatParameterSource.h"
#include "dsp/modulation/ModulationGenerator.h"
#include "dsp/modulation/Trigger.h"
#include "engine/DuskvaleChannel.h"
#include "engine/DuskvaleEventReceiver.h"

#include <algorithm>

// Tempo sync, the switch properties and MIDI notes, all on the audio thread (the switches also
// on the main thread while the constructor pushes the parameter values).
//
// The envelope's gate must never stick. Note number 0 means "all notes off" both ways: a note-on
// for it, and a note-off for it, which is also how controller 123 arrives. Blocking MIDI releases
// every held note, since their note-offs will be dropped, and a note-on still queued when MIDI
// was blocked is not taken. Switching MIDI triggering on closes a gate the audio trigger opened,
// since the trigger can no longer close it.

namespace {
// General-change ids for the editor.
constexpr int cChangeLFO1 = 1;
constexpr int cChangeLFO2 = 2;
constexpr int cChangeEnvelope = 3;

// One cycle of a synced LFO in whole notes, by SyncFreq, and the factor of each SyncMode
// (Free, Synchronized, Sync Dotted, Sync Triplets).
constexpr float cLFOSyncLengths[] = {16.0f, 8.0f,   4.0f,    2.0f,     1.0f,     0.5f,
                                     0.25f, 0.125f, 0.0625f, 0.03125f, 0.015625f};
constexpr int cNumSyncLengths = int(sizeof(cLFOSyncLengths) / sizeof(cLFOSyncLengths[0]));
constexpr float cLFOSyncFactors[] = {1.0f, 1.0f, 1.5f, 0.75f};
constexpr int cNumSyncModes = int(sizeof(cLFOSyncFactors) / sizeof(cLFOSyncFactors[0]));
constexpr float cKeyboardTrackStep = 0.008333334f; // 1/120 per semitone
constexpr int cKeyboardTrackCentre = 48;
constexpr int cAllNotesOff = 0;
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
    for (int i = 0; i < 2; ++i) {
        if (sender == lfos[i].get()) {
            lfoStates[i].store(lfos[i]->getLedState(), std::memory_order_relaxed);
            notifyGeneralChange(i == 0 ? cChangeLFO1 : cChangeLFO2);
        }
    }
}

void DuskvalePlugin::trigger(void*) {
    publishEnvelopeState();
    notifyGeneralChange(cChangeEnvelope);
}

void DuskvalePlugin::sync(float tempo, float beatPosition) {
    const int lfoTargets[2] = {cTargetLFO1Freq, cTargetLFO2Freq};
    for (int i = 0; i < 2; ++i) {
        const LFOParameterSet* set = lfoParameterSets[i];
        int mode = int(set->syncMode.getTValue());
        if (mode <= 0 || mode >= cNumSyncModes) {
            lfos[i]->rate.setController(modulationMatrix->getGlobalTargetController(lfoTargets[i]));
            continue;
        }
        lfos[i]->rate.setController(nullptr);
        int freq = std::clamp(int(set->syncFreq.getTValue()), 0, cNumSyncLengths - 1);
        lfos[i]->sync(tempo, beatPosition, cLFOSyncLengths[freq] * cLFOSyncFactors[mode]);
    }
    channels[0]->syncDelay(tempo);
    channels[1]->syncDelay(tempo);
    // Catches what changed without a notification, a reset of the engine for one.
    publishLFOStates();
    publishEnvelopeState();
}

// The properties are bound to their parameters once both channels exist.
void DuskvalePlugin::propertyChange(const AbstractProperty* property) {
    if (property == &delayLinkProperty) {
        channels[0]->initializeDelayController();
        channels[1]->initializeDelayController();
    } else if (property == &feedbackLinkProperty) {
        channels[0]->initializeFeedbackControllers();
        channels[1]->initializeFeedbackControllers();
    } else if (property == &filterRoutingProperty) {
        channels[0]->initializeFilterRouting();
        channels[1]->initializeFilterRouting();
        pairFilterUnits();
    } else if (property == &receiveMidiProperty) {
        setMidiState(receiveMidiProperty.get());
        if (receiveMidiProperty.get() != 0 && heldNoteCount > 0)
            releaseAllNotes();
    } else if (property == &egMidiTriggeringProperty) {
        bool midi = egMidiTriggeringProperty.get() == MidiTriggering::On;
        audioTrigger->enabled = !midi;
        if (midi && heldNoteCount == 0 && envelopeGenerator->isGateOpen())
            finishEnvelope();
    }
}

void DuskvalePlugin::noteOn(int note, float velocity) {
    if (getMidiState() != 0)
        return;
    if (note == cAllNotesOff) {
        releaseAllNotes();
        return;
    }
    ++heldNoteCount;
    for (int i = 0; i < 2; ++i) {
        if (lfoParameterSets[i]->midiTrigger.getTValue() == MidiTriggering::On)
            lfos[i]->reset();
        else
            lfos[i]->resetSyncPositionOffset();
    }
    if (egParameters.midiTriggering.getTValue() == MidiTriggering::On)
        startEnvelope();
    getMidiSource(cSourceKeyboardTrack)->parameter =
        float(note - cKeyboardTrackCentre) * cKeyboardTrackStep;
    getMidiSource(cSourceVelocity)->parameter = velocity;
}

void DuskvalePlugin::noteOff(int note, float) {
    if (heldNoteCount < 1)
        return;
    if (note == cAllNotesOff) {
        releaseAllNotes();
        return;
    }
    if (--heldNoteCount == 0)
        finishEnvelope();
}

void DuskvalePlugin::releaseAllNotes() {
    heldNoteCount = 0;
    finishEnvelope();
}

void DuskvalePlugin::startEnvelope() {
    envelopeGenerator->start();
    publishEnvelopeState();
    notifyGeneralChange(cChangeEnvelope);
}

void DuskvalePlugin::finishEnvelope() {
    envelopeGenerator->finish();
    publishEnvelopeState();
    notifyGeneralChange(cChangeEnvelope);
}

void DuskvalePlugin::publishEnvelopeState() {
    bool gated = envelopeGenerator->isStartRequested() || envelopeGenerator->isGateOpen();
    triggered.store(gated, std::memory_order_relaxed);
}

void DuskvalePlugin::publishLFOStates() {
    for (int i = 0; i < 2; ++i)
        lfoStates[i].store(lfos[i]->getLedState(), std::memory_order_relaxed);
}

int DuskvalePlugin::getLFOState(int lfo) const {
    if (lfo < 0 || lfo > 1)
        return 0;
    return lfoStates[lfo].load(std::memory_order_relaxed);
}

bool DuskvalePlugin::isTriggered() const {
    return triggered.load(std::memory_order_relaxed);
}

int DuskvalePlugin::getFirstFreeSlotIndex() const {
    for (int slot = 0; slot < cNumSlots; ++slot) {
        const ModulationSlotParameterSet* set = slotParameters.at(slot);
        if (set->source.getValue() == 0.0f && set->target.getValue() == 0.0f)
            return slot;
    }
    return -1;
}

/*
 * Builds and configures the controls of one LFO. The constructor assigns names and gives the
 * frequency its modulation target number; initialize then sets limits, option names and hints. A
 * free rate and a host-synchronized rate are kept as separate parameters, with syncMode starting
 * at Free.
 */
#include "engine/LFOParameterSet.h"

#include "dsp/Curves.h"
#include "engine/EngineConstants.h"
#include "engine/ParameterHints.h"
#include "plugin/modmatrix/ModulationMatrixPlugin.h"
#include "plugin/presets/ParameterCollection.h"

LFOParameterSet::LFOParameterSet(ModulationMatrixPlugin* plugin, const std::string& name,
                                 int frequencyTarget)
    : frequency(plugin, name + " Frequency", frequencyTarget), waveForm(plugin, name + " WaveForm"),
      balance(plugin, name + " Balance"), syncFreq(plugin, name + " SyncFreq"),
      syncMode(plugin, name + " SyncMode"), midiTrigger(plugin, name + " MIDI Trigger"),
      polarity(plugin, name + " Polarity") {}

void LFOParameterSet::initialize() {
    // The position that gives 1 Hz.
    float oneHertz =
        extremeExponentialCurveInverse((1.0f - cMinLFOFreq) / (cMaxLFOFreq - cMinLFOFreq));
    // (1 - 0.02) / (500 - 0.02) is about 0.00196 of the range, and the inverse curve turns that
    // share into a control position. It has to use the same curve and limits as the transform
    // below, or the default would no longer be 1 Hz.
    frequency.setLimits(0.0f, 1.0f, oneHertz);
    frequency.transform.setFunction(extremeExponentialCurve, nullptr);
    frequency.transform.setRange(cMinLFOFreq, cMaxLFOFreq);
    frequency.transform.setDisplayUnit("Hz");
    frequency.setHint(cHintLFOFrequency);

    // Names go with values by position, so their order has to follow the enum from Triangle to
    // SampleHold.
    waveForm.setLimits(ModulationGenerator::Triangle, ModulationGenerator::SampleHold,
                       ModulationGenerator::Triangle);
    waveForm.setValueNames("Triangle,Square,Sine,TriangleRandom,SampleHold");
    waveForm.setHint(cHintLFOWaveForm);

    balance.setLimits(0.0f, 1.0f, 0.5f);
    balance.setHint(cHintLFOBalance);

    syncFreq.setLimits(SyncFreq::Bars16, SyncFreq::Bar1_64, cSyncFreqDefault);
    syncFreq.setValueNames(cSyncFreqNames);
    syncFreq.setHint(cHintLFOFrequency);

    syncMode.setLimits(SyncMode::Free, SyncMode::SyncTriplets, SyncMode::Free);
    syncMode.setValueNames(cSyncModeNames);
    syncMode.setHint(cHintLFOSyncMode);

    midiTrigger.setLimits(MidiTriggering::Off, MidiTriggering::On, MidiTriggering::Off);
    midiTrigger.setValueNames(cMidiTriggeringNames);
    midiTrigger.setHint(cHintLFOTrigger);

    // loadBeta1Preset sets the polarity to this default, because earlier presets have none;
    // another default would change how they modulate.
    polarity.setLimits(ModulationGenerator::Bipolar, ModulationGenerator::Unipolar,
                       ModulationGenerator::Bipolar);
    polarity.setValueNames("Bi-polar,Mono-polar");
    polarity.setHint(cHintLFOPolarity);
}

void LFOParameterSet::addToCollection(ParameterCollection* collection) {
    collection->registerParameter(&frequency);
    collection->registerParameter(&waveForm);
    collection->registerParameter(&balance);
    collection->registerParameter(&syncFreq);
    collection->registerParameter(&syncMode);
    collection->registerParameter(&midiTrigger);
}

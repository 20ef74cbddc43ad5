/*
 * Groups the controls of one LFO so that they are built, set up and registered together. An object
 * is constructed first, then initialize supplies limits and hints. When an earlier preset is
 * converted, the polarity is set to its default.
 */
#pragma once

#include "dsp/modulation/ModulationGenerator.h"
#include "plugin/IndexedPluginParameter.h"
#include "plugin/LimFloatPropPluginParameter.h"
#include "plugin/ProductTypes.h"
#include "plugin/PropPluginParameter.h"
#include "plugin/modmatrix/ModulationTargetParameter.h"

class ModulationMatrixPlugin;
class ParameterCollection;

// The seven parameters of one LFO. Its component preset holds the first six.
class LFOParameterSet {
public:
    LFOParameterSet(ModulationMatrixPlugin* plugin, const std::string& name, int frequencyTarget);
    LFOParameterSet(const LFOParameterSet&) = delete;
    LFOParameterSet& operator=(const LFOParameterSet&) = delete;

    void initialize();
    // Leaves out the polarity.
    void addToCollection(ParameterCollection* collection);

    ModulationTargetParameter frequency; // Hz
    PropPluginParameter<ModulationGenerator::WaveForm> waveForm;
    LimFloatPropPluginParameter balance;
    // The rate in bars, for when syncMode is not Free.
    IndexedPluginParameter<SyncFreq> syncFreq;
    IndexedPluginParameter<SyncMode> syncMode;
    PropPluginParameter<MidiTriggering> midiTrigger;
    PropPluginParameter<ModulationGenerator::Polarity> polarity;
};

/*
 * Groups the envelope generator's controls so that they are built, set up and registered together.
 * An object is constructed first, then initialize fills in limits and hints.
 */
#pragma once

#include "plugin/LimFloatPropPluginParameter.h"
#include "plugin/ProductTypes.h"
#include "plugin/PropPluginParameter.h"
#include "plugin/modmatrix/ModulationTargetParameter.h"

class ModulationMatrixPlugin;
class ParameterCollection;

// The six parameters of the envelope generator.
class EGParameterSet {
public:
    EGParameterSet(ModulationMatrixPlugin* plugin, const std::string& name, int attackTarget,
                   int decayTarget, int sustainTarget, int releaseTarget);
    EGParameterSet(const EGParameterSet&) = delete;
    EGParameterSet& operator=(const EGParameterSet&) = delete;
    virtual ~EGParameterSet() = default;

    // Virtual, so a derived set can change the setup; a call from this class's constructor would
    // not reach the override.
    virtual void initialize();
    void addToCollection(ParameterCollection* collection);

    LimFloatPropPluginParameter threshold;
    PropPluginParameter<MidiTriggering> midiTriggering;
    ModulationTargetParameter attack;  // s
    ModulationTargetParameter decay;   // s
    ModulationTargetParameter sustain; // amplitude
    ModulationTargetParameter release; // s
};

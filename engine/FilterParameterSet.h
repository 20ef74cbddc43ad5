#pragma once

#include "dsp/filters/GenericFilter.h"
#include "plugin/IndexedPluginParameter.h"
#include "plugin/PropPluginParameter.h"
#include "plugin/modmatrix/ModulationTargetParameter.h"

#include <vector>

class FloatParameter;
class ModulationMatrixPlugin;
class ParameterCollection;

// The seven parameters of one filter position, shared by that filter in every filter pair.
class FilterParameterSet {
public:
    // On or off: each registered filter mix glides to the raw value, so switching crossfades
    // between the filtered and the dry signal.
    class EnabledParameter : public IndexedPluginParameter<bool> {
    public:
        EnabledParameter(GenericParameterOwner* owner, const std::string& name)
            : IndexedPluginParameter<bool>(owner, name) {}
        using IndexedPluginParameter<bool>::operator=;

        // Not owned; the list is filled while the channels are built.
        void addMixParameter(FloatParameter* parameter) { mixParameters.push_back(parameter); }
        void updateValue(float v) override;

        const std::vector<FloatParameter*>& getMixParameters() const { return mixParameters; }

    private:
        std::vector<FloatParameter*> mixParameters;
    };

    // The cut-off's range in log2 Hz (about 4.81 Hz to 75.6 kHz), 0 to 1 across the control.
    static constexpr float cMinFreqLog2 = 2.2666f;
    static constexpr float cMaxFreqLog2 = 16.2064f;

    FilterParameterSet(ModulationMatrixPlugin* plugin, const std::string& name, int freqTarget,
                       int panTarget, int peakTarget);
    FilterParameterSet(const FilterParameterSet&) = delete;
    FilterParameterSet& operator=(const FilterParameterSet&) = delete;

    void initialize();
    void addToCollection(ParameterCollection* collection);

    ModulationTargetParameter freq; // exp-frequency units
    ModulationTargetParameter pan;  // exp-frequency shift, -3.5 .. 3.5
    ModulationTargetParameter peak;
    PropPluginParameter<int> characteristic;
    PropPluginParameter<GenericFilter::Response> response;
    PropPluginParameter<GenericFilter::Slope> slope;
    EnabledParameter enabled;
};

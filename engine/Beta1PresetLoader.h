#pragma once

#include "plugin/presets/PresetLoader.h"

#include <deque>
#include <vector>

class DelayParameterSet;
class FilterParameterSet;
class LFOParameterSet;

// Reads a preset of the product's earlier version (tag "QDel", version 1): 150 values in the
// earlier order. Each value lands in a float of its own, never in a parameter: the plug-in
// converts the values first and then sets the parameters, so no raw earlier value ever reaches
// the engine. An entry that stands for a parameter starts at that parameter's default, so a file
// with fewer values leaves the rest at their defaults; a value without a parameter starts at 0.
class Beta1PresetLoader : public CustomPresetLoader {
public:
    static constexpr int cFileVersion = 1;
    static constexpr const char* cFileTag = "QDel";

    explicit Beta1PresetLoader(GenericPlugin* plugin) : CustomPresetLoader(plugin) {}

    // An entry for the parameter's value.
    void addParameter(AbstractPluginParameter& parameter);
    // count entries for the registered parameters from first's index on.
    void addParameters(AbstractPluginParameter& first, int count);
    // An entry without a parameter, read into target, which starts at 0.
    void addValue(float* target);
    // The seven filter parameters; the first six LFO parameters (Polarity is newer); the
    // first three delay parameters (Delay Time, Delay Offset, Sync).
    void addFilterParams(FilterParameterSet& set);
    void addLFOParams(LFOParameterSet& set);
    void addDelayParams(DelayParameterSet& set);

    // Every value starts again from its default, so the loader serves any number of loads.
    bool load(Preset* preset) {
        resetTargets();
        return PresetLoader::load(preset, cFileVersion, cFileTag);
    }

    // For each entry of a parameter, values[that parameter's index] := the value read, as the
    // parameter would take it: clamped to its limits and, for a list, cut to a whole index.
    void applyTo(std::vector<float>& values) const;

private:
    struct ParameterEntry {
        AbstractPluginParameter* parameter;
        const float* value;
    };
    std::deque<float> read; // stable addresses for the entries' float targets
    std::vector<ParameterEntry> parameterEntries;
};

// A parameter's value as setValue would store it, for a finite v.
float settleValue(const AbstractPluginParameter& parameter, float v);

// The earlier format's source and target indices in today's numbering; -1 for none. Earlier
// target 21 + k was the level of slot k + 1 (the earlier format had 21 slots).
int convertBeta1SourceIndex(int index);
int convertBeta1TargetIndex(int index);

/*
 * Reads values of the earlier format into floats of its own and translates them for today's
 * parameters. The add calls register one float per file value, so their order must be the file's
 * order. applyTo then writes the settled values into an array indexed by parameter, and the two
 * convert functions renumber the earlier source and target indices.
 */
#include "engine/Beta1PresetLoader.h"

#include "engine/DelayParameterSet.h"
#include "engine/FilterParameterSet.h"
#include "engine/LFOParameterSet.h"
#include "plugin/GenericPlugin.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int cSourceTable[] = {0, 1, 3, 4}; // LFO 1, LFO 2, Pitch Bend, Mod Wheel
// The position is the earlier index and the entry today's: 2 becomes 5, while 5 and 7 have no
// counterpart and give -1.
constexpr int cTargetTable[] = {0,  1,  5,  6,  2,  -1, 3,  -1, 10, 11, 12,
                                13, 14, 15, 16, 17, 22, 23, 24, 25, 26};
// Equals cBeta1Slots only by value: this counts table entries, the other counts slots.
constexpr int cNumTargetEntries = int(sizeof(cTargetTable) / sizeof(cTargetTable[0]));
constexpr int cBeta1Slots = 21;
constexpr int cFirstSlotLevelTarget = 27;
} // namespace

void Beta1PresetLoader::addParameter(AbstractPluginParameter& parameter) {
    // The base class keeps the address, and a deque's push_back does not move existing elements; a
    // vector's could.
    read.push_back(0.0f);
    CustomPresetLoader::add(&read.back(), parameter.getDefault());
    parameterEntries.push_back({&parameter, &read.back()});
}

void Beta1PresetLoader::addParameters(AbstractPluginParameter& first, int count) {
    for (int i = 0; i < count; ++i) {
        AbstractPluginParameter* parameter = getPlugin()->getParameter(first.getIndex() + i);
        if (parameter) {
            addParameter(*parameter);
        } else {
            // A missing parameter still takes up its value, or all later ones would land one entry
            // too early. Without a parameter entry, applyTo passes it over.
            read.push_back(0.0f);
            addValue(&read.back());
        }
    }
}

void Beta1PresetLoader::addValue(float* target) {
    CustomPresetLoader::add(target, 0.0f);
}

void Beta1PresetLoader::addFilterParams(FilterParameterSet& set) {
    // The order of these calls is part of the file format, here and in the two methods below.
    addParameter(set.freq);
    addParameter(set.pan);
    addParameter(set.peak);
    addParameter(set.characteristic);
    addParameter(set.response);
    addParameter(set.slope);
    addParameter(set.enabled);
}

void Beta1PresetLoader::addLFOParams(LFOParameterSet& set) {
    addParameter(set.frequency);
    addParameter(set.waveForm);
    addParameter(set.balance);
    addParameter(set.syncFreq);
    addParameter(set.syncMode);
    addParameter(set.midiTrigger);
}

void Beta1PresetLoader::addDelayParams(DelayParameterSet& set) {
    addParameter(set.delayTime);
    addParameter(set.delayOffset);
    addParameter(set.sync);
}

void Beta1PresetLoader::applyTo(std::vector<float>& values) const {
    for (const ParameterEntry& entry : parameterEntries) {
        // A negative index becomes a huge one in the cast, so the one comparison rejects both
        // ends.
        size_t index = static_cast<size_t>(entry.parameter->getIndex());
        if (index < values.size())
            values[index] = settleValue(*entry.parameter, *entry.value);
    }
}

float settleValue(const AbstractPluginParameter& parameter, float v) {
    // For a list from 0 to 3, 2.9 is cut to 2 and 7.6 is first limited to 3.
    v = std::clamp(v, parameter.getMin(), parameter.getMax());
    if (parameter.getType() == AbstractPluginParameter::cTypeIndexed)
        v = std::trunc(v);
    return v;
}

int convertBeta1SourceIndex(int index) {
    if (index < 0 || index >= int(sizeof(cSourceTable) / sizeof(cSourceTable[0])))
        return 0;
    return cSourceTable[index];
}

int convertBeta1TargetIndex(int index) {
    if (index < 0)
        return -1;
    if (index < cNumTargetEntries)
        return cTargetTable[index];
    // Past the table come the slot levels: 23 is slot offset 2 and gives 29, 41 gives 47, and 42
    // is beyond the last slot and gives -1.
    int slot = index - cNumTargetEntries;
    return slot < cBeta1Slots ? cFirstSlotLevelTarget + slot : -1;
}

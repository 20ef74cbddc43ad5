/*
 * Checks the content of a preset file and then hands its values to a list of targets. The base
 * class does the checking and the grouping, while derived loaders decide what target i is: a
 * parameter of a collection, or an entry of a hand-built list. For the latter the order of the add
 * calls must match the order of values in the file. A refused file never opens the grouped update.
 */
#include "plugin/presets/PresetLoader.h"

#include "plugin/GenericPlugin.h"
#include "plugin/presets/ParameterCollection.h"
#include "plugin/presets/Preset.h"
#include "plugin/presets/PresetValues.h"

#include <algorithm>
#include <cmath>

bool PresetLoader::load(Preset* preset, int version, const std::string& tag) {
    if (const PresetValues* cached = preset->getCachedValues())
        return load(*cached, version, tag);
    PresetValues file;
    return file.read(preset->getPath()) && load(file, version, tag);
}

bool PresetLoader::load(const PresetValues& file, int version, const std::string& tag) {
    bool tagMatches = tag.empty() ? file.hasTag(plugin->getIdentifier()) : file.hasTag(tag);
    if (!tagMatches || file.version != version)
        return false;
    if (requiredCount >= 0 && file.count != requiredCount)
        return false;
    int n = getNumParameters();
    // A file of 5 values for 8 targets sets targets 0 to 4 and leaves 5 to 7 to their defaults;
    // with 10 values the last two are ignored.
    int used = std::clamp(file.count, 0, std::min(n, int(file.values.size())));
    // A separate pass before the first write, so a bad value late in the file cannot leave the
    // targets half changed.
    for (int i = 0; i < used; ++i) {
        if (!std::isfinite(file.values[size_t(i)]))
            return false;
    }

    plugin->beginParameterUpdate();
    for (int i = 0; i < used; ++i)
        setParameterValue(i, file.values[size_t(i)]);
    for (int i = used; i < n; ++i)
        setParameterToDefault(i);
    plugin->endParameterUpdate();
    return true;
}

CollectionPresetLoader::CollectionPresetLoader(ParameterCollection* collection)
    : PresetLoader(collection->getPlugin()), collection(collection) {
    // The count is taken once, so the collection must be complete before the loader is made.
    if (collection->hasExactCount())
        setRequiredCount(collection->getNumParameters());
}

int CollectionPresetLoader::getNumParameters() {
    return collection->getNumParameters();
}

void CollectionPresetLoader::setParameterToDefault(int i) {
    if (AbstractPluginParameter* parameter = collection->getParameter(i))
        parameter->setValue(parameter->getDefault(), 0);
}

void CollectionPresetLoader::setParameterValue(int i, float value) {
    if (AbstractPluginParameter* parameter = collection->getParameter(i))
        parameter->setValue(value, 0);
}

void CustomPresetLoader::add(AbstractPluginParameter& parameter) {
    entries.push_back({&parameter, nullptr, 0.0f});
}

void CustomPresetLoader::add(AbstractPluginParameter& first, int count) {
    // With first at index 10 and a count of 3 this adds parameters 10, 11 and 12. An entry without
    // a parameter still takes up its place, which keeps later entries aligned with the file.
    for (int i = 0; i < count; ++i)
        entries.push_back({getPlugin()->getParameter(first.getIndex() + i), nullptr, 0.0f});
}

// Only the pointer is kept, so the float must outlive the loader's use.
void CustomPresetLoader::add(float* target, float defaultValue) {
    *target = defaultValue;
    entries.push_back({nullptr, target, defaultValue});
}

// Needed between loads because setParameterToDefault does not touch floats: a shorter second file
// would otherwise leave values of the first in them.
void CustomPresetLoader::resetTargets() {
    for (const Entry& entry : entries) {
        if (entry.target)
            *entry.target = entry.defaultValue;
    }
}

int CustomPresetLoader::getNumParameters() {
    return static_cast<int>(entries.size());
}

void CustomPresetLoader::setParameterToDefault(int i) {
    // A float target keeps the default it received when it was added.
    if (AbstractPluginParameter* parameter = entries[static_cast<size_t>(i)].parameter)
        parameter->setValue(parameter->getDefault(), 0);
}

// The index is not checked; load passes only those below getNumParameters.
void CustomPresetLoader::setParameterValue(int i, float value) {
    const Entry& entry = entries[static_cast<size_t>(i)];
    if (entry.parameter)
        entry.parameter->setValue(value, 0);
    if (entry.target)
        *entry.target = value;
}

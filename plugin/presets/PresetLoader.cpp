#include "plugin/presets/PresetLoader.h"

#include "foundation/BinaryData.h"
#include "plugin/GenericPlugin.h"
#include "plugin/presets/ParameterCollection.h"
#include "plugin/presets/Preset.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>

namespace {
constexpr int64_t cHeaderBytes = 12; // tag, version, count
constexpr int64_t cValueBytes = 4;
} // namespace

bool PresetLoader::load(Preset* preset, int version, const std::string& tag) {
    // Only a regular file is opened: a pipe or a device could block or never end.
    const std::string& path = preset->getPath();
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    auto size = std::filesystem::file_size(path, error);
    if (error)
        return false;

    BinaryFileReader reader(path);
    std::string expected = tag.empty() ? plugin->getIdentifier() : tag;
    if (!reader.headerValid(expected) || reader.getVersion() != version)
        return false;
    int count = reader.readInt();
    if (!reader.good() || (requiredCount >= 0 && count != requiredCount))
        return false;
    if (count > 0 && cHeaderBytes + cValueBytes * count > static_cast<int64_t>(size))
        return false;
    int n = getNumParameters();
    int used = std::clamp(count, 0, n);
    std::vector<float> values(static_cast<size_t>(used));
    for (float& value : values)
        value = reader.readFloat();
    if (!reader.good())
        return false;
    for (float value : values) {
        if (!std::isfinite(value))
            return false;
    }

    plugin->beginParameterUpdate();
    for (int i = 0; i < used; ++i)
        setParameterValue(i, values[static_cast<size_t>(i)]);
    for (int i = used; i < n; ++i)
        setParameterToDefault(i);
    plugin->endParameterUpdate();
    return true;
}

CollectionPresetLoader::CollectionPresetLoader(ParameterCollection* collection)
    : PresetLoader(collection->getPlugin()), collection(collection) {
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
    entries.push_back({&parameter, nullptr});
}

void CustomPresetLoader::add(AbstractPluginParameter& first, int count) {
    for (int i = 0; i < count; ++i)
        entries.push_back({getPlugin()->getParameter(first.getIndex() + i), nullptr});
}

void CustomPresetLoader::add(float* target, float defaultValue) {
    *target = defaultValue;
    entries.push_back({nullptr, target});
}

int CustomPresetLoader::getNumParameters() {
    return static_cast<int>(entries.size());
}

void CustomPresetLoader::setParameterToDefault(int i) {
    // A float target keeps the default it received when it was added.
    if (AbstractPluginParameter* parameter = entries[static_cast<size_t>(i)].parameter)
        parameter->setValue(parameter->getDefault(), 0);
}

void CustomPresetLoader::setParameterValue(int i, float value) {
    const Entry& entry = entries[static_cast<size_t>(i)];
    if (entry.parameter)
        entry.parameter->setValue(value, 0);
    if (entry.target)
        *entry.target = value;
}

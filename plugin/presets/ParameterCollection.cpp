/*
 * Saves and loads a list of plug-in parameters as one preset. Values carry no names and are
 * matched by position, so the order of registration is the file layout, and changing it would give
 * stored values to other parameters.
 */
#include "plugin/presets/ParameterCollection.h"

#include "foundation/BinaryData.h"
#include "plugin/GenericPlugin.h"
#include "plugin/presets/Preset.h"
#include "plugin/presets/PresetLoader.h"

#include <cstddef>

int ParameterCollection::registerParameter(AbstractPluginParameter* parameter) {
    parameters.push_back(parameter);
    // Nothing removes or reorders entries, so a position stays valid as long as the collection.
    return static_cast<int>(parameters.size()) - 1;
}

AbstractPluginParameter* ParameterCollection::getParameter(int position) const {
    if (position < 0 || position >= getNumParameters())
        return nullptr;
    return parameters[static_cast<size_t>(position)];
}

bool ParameterCollection::savePreset(Preset* preset, int version) const {
    BinaryFileWriter writer(preset->getPath());
    writer.writeHeader(plugin->getIdentifier(), version);
    writer.writeInt(getNumParameters());
    for (AbstractPluginParameter* parameter : parameters)
        writer.writeFloat(parameter->getValue());
    return writer.commit();
}

bool ParameterCollection::loadPreset(Preset* preset, int version) {
    CollectionPresetLoader loader(this);
    return loader.load(preset, version);
}

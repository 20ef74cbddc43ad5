#pragma once

#include <vector>

class AbstractPluginParameter;
class GenericPlugin;
class Preset;

// An ordered set of parameters that is saved and loaded as one preset. Holds pointers only.
class ParameterCollection {
public:
    explicit ParameterCollection(GenericPlugin* plugin) : plugin(plugin) {}
    ParameterCollection(const ParameterCollection&) = delete;
    ParameterCollection& operator=(const ParameterCollection&) = delete;

    // Appends; returns the parameter's position in this collection.
    int registerParameter(AbstractPluginParameter* parameter);

    int getNumParameters() const { return static_cast<int>(parameters.size()); }
    // A collection with an exact count loads only files holding exactly its number of values.
    // Component presets need it: every section's files have the same tag and version, so only
    // the count tells a file of another section.
    void setExactCount(bool exact) { exactCount = exact; }
    bool hasExactCount() const { return exactCount; }
    // Null for a position outside the collection.
    AbstractPluginParameter* getParameter(int position) const;
    GenericPlugin* getPlugin() const { return plugin; }

    // Writes the preset's file: the plug-in's identifier as tag, the version, the count and
    // each parameter's value. The file is replaced whole or not at all; false when it could not
    // be written.
    bool savePreset(Preset* preset, int version) const;
    // Reads the preset's file into the parameters (PresetLoader::load with the plug-in's tag).
    bool loadPreset(Preset* preset, int version);

private:
    std::vector<AbstractPluginParameter*> parameters;
    GenericPlugin* plugin;
    bool exactCount = false;
};

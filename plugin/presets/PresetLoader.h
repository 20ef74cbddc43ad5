#pragma once

#include <string>
#include <vector>

class AbstractPluginParameter;
class GenericPlugin;
class ParameterCollection;
class Preset;
struct PresetValues;

// Reads a preset file into a list of targets. The file: the tag (the plug-in identifier), an
// int32 version, an int32 count, then count float32 values; all little-endian.
class PresetLoader {
public:
    explicit PresetLoader(GenericPlugin* plugin) : plugin(plugin) {}
    PresetLoader(const PresetLoader&) = delete;
    PresetLoader& operator=(const PresetLoader&) = delete;

    virtual int getNumParameters() = 0;
    virtual void setParameterToDefault(int i) = 0;
    virtual void setParameterValue(int i, float value) = 0;

    // Reads the file and, inside one grouped update, gives the first min(count, targets)
    // targets the file's values and the rest their defaults; a negative count counts as 0. An
    // empty tag means the plug-in's identifier. Every value is read and checked first: a missing
    // file, a wrong tag or version, a file shorter than its count says or a value that is not
    // finite returns false and changes nothing. A preset that carries the values its store read
    // when it scanned is loaded from those, without touching the file (a program change).
    bool load(Preset* preset, int version, const std::string& tag = std::string());
    // The same from a file's content already read; allocates nothing.
    bool load(const PresetValues& file, int version, const std::string& tag);

    GenericPlugin* getPlugin() const { return plugin; }

protected:
    virtual ~PresetLoader() = default;
    // A file whose count differs from count (when not negative) is refused before anything
    // changes.
    void setRequiredCount(int count) { requiredCount = count; }

private:
    GenericPlugin* plugin;
    int requiredCount = -1;
};

// Target i is parameter i of the collection; a collection with an exact count requires it.
class CollectionPresetLoader : public PresetLoader {
public:
    explicit CollectionPresetLoader(ParameterCollection* collection);

    int getNumParameters() override;
    void setParameterToDefault(int i) override;
    void setParameterValue(int i, float value) override;

private:
    ParameterCollection* collection;
};

// A hand-built list of targets, one per value of an older file layout, in the old order: a
// parameter, a plain float (for values that need converting), or both.
class CustomPresetLoader : public PresetLoader {
public:
    explicit CustomPresetLoader(GenericPlugin* plugin) : PresetLoader(plugin) {}

    void add(AbstractPluginParameter& parameter);
    // count entries for the registered parameters from first's index on; an index beyond the
    // plug-in's parameters gives an entry that takes nothing.
    void add(AbstractPluginParameter& first, int count);
    // An entry with only a float target, which receives defaultValue at once.
    void add(float* target, float defaultValue);
    // Gives every float target its default again, for a loader that is used more than once.
    void resetTargets();

    int getNumParameters() override;
    void setParameterToDefault(int i) override;
    void setParameterValue(int i, float value) override;

private:
    struct Entry {
        AbstractPluginParameter* parameter;
        float* target;
        float defaultValue;
    };
    std::vector<Entry> entries;
};

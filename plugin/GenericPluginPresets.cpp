#include "plugin/GenericPlugin.h"

#include "plugin/PresetContext.h"
#include "plugin/presets/Preset.h"
#include "plugin/presets/PresetManager.h"

// Whole-plug-in presets and program changes.
//
// A program change arrives on the audio thread. It loads from the store's program table, whose
// values were read when the store was scanned, so it applies in the block that carries it
// without touching a file, allocating or waiting for a rescan. The preset context's name and
// path are main-thread properties: the audio thread hands over the program (pinning its table),
// and the main thread takes it over whenever it reads or sets the context.

bool GenericPlugin::doLoadPreset(Preset* preset) {
    return loadPresetWithVersion(preset, sPresetFileVersion);
}

bool GenericPlugin::loadPresetWithVersion(Preset* preset, int version) {
    return parameters.loadPreset(preset, version);
}

bool GenericPlugin::loadPresetValues(Preset* preset) {
    beginParameterUpdate();
    bool loaded = doLoadPreset(preset);
    endParameterUpdate();
    return loaded;
}

bool GenericPlugin::loadPreset(Preset* preset) {
    if (!preset)
        return false;
    takeOverPresetChange(); // an older program change must not rename this load afterwards
    if (!loadPresetValues(preset))
        return false;
    setCurrentPreset(preset->getName(),
                     sPresetManager ? sPresetManager->getPresetPath(preset) : preset->getPath());
    if (adapter)
        adapter->pluginPresetChange();
    postEventToListener(cEventPresetChange, 0);
    return true;
}

bool GenericPlugin::loadPresetWithName(const std::string& name) {
    Preset* preset = sPresetManager ? sPresetManager->findPresetByName(name) : nullptr;
    return preset && loadPreset(preset);
}

bool GenericPlugin::savePreset(Preset* preset) {
    if (!preset || !parameters.savePreset(preset, sPresetFileVersion))
        return false;
    // Taken before the rescan, which deletes every preset of the store, the argument perhaps.
    std::string name = preset->getName();
    std::string path = sPresetManager ? sPresetManager->getPresetPath(preset) : preset->getPath();
    if (sPresetManager)
        sPresetManager->initialize(std::string(sPresetManager->getPath()));
    takeOverPresetChange();
    setCurrentPreset(name, path);
    if (adapter)
        adapter->pluginPresetChange();
    postEventToListener(cEventPresetChange, 0);
    return true;
}

void GenericPlugin::setCurrentPreset(const std::string& name, const std::string& path) {
    if (!presetContext)
        return;
    presetContext->name = name;
    presetContext->path = path;
    presetContext->modified = false;
}

void GenericPlugin::receiveProgramChange(int bank, int program) {
    PresetManager* manager = sPresetManager;
    if (!manager)
        return;
    PresetManager::ProgramReader reader(*manager);
    ProgramTable::Program* found = reader.find(bank, program);
    if (!found || !loadPresetValues(&found->preset))
        return;
    handOverPresetChange(found);
    if (presetContext)
        presetContext->modified.set(false);
    if (adapter)
        adapter->pluginPresetChange();
    postEventToListener(cEventPresetChange, 0);
}

// Audio thread, inside a program reader: the table cannot go before it is pinned.
void GenericPlugin::handOverPresetChange(ProgramTable::Program* program) {
    program->table->pin();
    if (ProgramTable::Program* replaced = presetChange.exchange(program))
        replaced->table->unpin();
}

void GenericPlugin::takeOverPresetChange() const {
    ProgramTable::Program* change = presetChange.exchange(nullptr);
    if (change) {
        if (presetContext) {
            presetContext->name = change->preset.getName();
            presetContext->path = change->relativePath;
        }
        change->table->unpin();
        if (sPresetManager)
            sPresetManager->releaseRetiredPrograms();
    }
    if (presetContext)
        presetContext->modified.deliver();
}

PresetContext* GenericPlugin::getPresetContext() const {
    takeOverPresetChange();
    return presetContext.get();
}

void GenericPlugin::definePluginVersion(int, const AbstractPluginParameter& lastParameter) {
    pluginVersions.push_back(lastParameter.getIndex() + 1);
}

int GenericPlugin::getNumParametersForVersion(int version) const {
    if (version < 0 || version >= static_cast<int>(pluginVersions.size()))
        return -1;
    return pluginVersions[static_cast<size_t>(version)];
}

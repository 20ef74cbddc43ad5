#include "plugin/GenericPlugin.h"

#include "plugin/PresetContext.h"
#include "plugin/presets/Preset.h"
#include "plugin/presets/PresetManager.h"

#include <climits>
#include <memory>

// Whole-plug-in presets and program changes.
//
// A program change arrives on the audio thread. It reads the shared store only between
// PresetManager::tryBeginRead and endRead, so a rescan on the main thread (which deletes every
// preset) waits for it and never frees the preset it loads; when a rescan is running, the change
// is kept and tried again at the next process call. The preset context's name and path are
// main-thread properties: the audio thread hands them over in a PresetChange, and the main
// thread takes it over whenever it reads or sets the context.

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
    constexpr int perBank = PresetManager::cProgramsPerBank;
    if (bank < 0 || program < 0 || program >= perBank || bank > (INT_MAX - program) / perBank)
        return;
    pendingProgram.store(-1); // a newer change replaces one still waiting
    if (!runProgramChange(bank, program))
        pendingProgram.store(bank * perBank + program);
}

void GenericPlugin::retryProgramChange() {
    int pending = pendingProgram.exchange(-1);
    if (pending < 0)
        return;
    constexpr int perBank = PresetManager::cProgramsPerBank;
    int expected = -1;
    if (!runProgramChange(pending / perBank, pending % perBank))
        pendingProgram.compare_exchange_strong(expected, pending);
}

// False only when the store is being rescanned.
bool GenericPlugin::runProgramChange(int bank, int program) {
    PresetManager* manager = sPresetManager;
    if (!manager)
        return true;
    if (!manager->tryBeginRead())
        return false;
    bool loaded = false;
    if (Preset* preset = manager->findPresetByBankAndProgram(bank, program)) {
        loaded = loadPresetValues(preset);
        if (loaded)
            delete presetChange.exchange(
                new PresetChange{preset->getName(), manager->getPresetPath(preset)});
    }
    manager->endRead();
    if (loaded) {
        if (presetContext)
            presetContext->modified = false;
        if (adapter)
            adapter->pluginPresetChange();
        postEventToListener(cEventPresetChange, 0);
    }
    return true;
}

void GenericPlugin::takeOverPresetChange() const {
    std::unique_ptr<PresetChange> change(presetChange.exchange(nullptr));
    if (!change || !presetContext)
        return;
    presetContext->name = change->name;
    presetContext->path = change->path;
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

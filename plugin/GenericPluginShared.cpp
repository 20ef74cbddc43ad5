#include "plugin/GenericPlugin.h"

#include "foundation/BinaryData.h"
#include "foundation/Files.h"
#include "foundation/Helpers.h"
#include "foundation/SettingSerializer.h"
#include "foundation/System.h"
#include "foundation/VersionInfo.h"
#include "plugin/GenericPluginSettings.h"
#include "plugin/SettingsSnapshot.h"
#include "plugin/midi/ControllerMapping.h"
#include "plugin/midi/DefaultEventReceiver.h"
#include "plugin/presets/PresetManager.h"
#include "plugin/presets/PresetValues.h"

#include <array>
#include <cstdio>
#include <memory>
#include <optional>

// The objects that all instances of one process share: created by the first instance, saved
// and deleted by the last.
//
// This run is the first run of a new version when the preference "InstalledVersion" does not
// hold the version text of the running product. Reading the preferences decides it once per
// set of shared objects; the factory install asks the same flag; the preferences written at the
// last release then hold the new version, but only when every factory file landed: an install
// that failed (a folder that is a file, a full disk) keeps the version read, so the next start
// tries again, copying only what is still missing.
//
// What the last release writes is only what changed since the start: the preferences keys whose
// values differ from those read, and the MIDI map only when it differs from the one loaded or
// last saved. So the short-lived instance a host makes at start-up writes nothing it did not
// change, and a user's map file that could not be read is not replaced by the factory map.

namespace {

const char* const cMidiMapFileName = "MidiControllerMap.qmm";
const char* const cInstalledVersionKey = "InstalledVersion";
const char* const cPresetExtension = ".qmp";

struct SharedState {
    SettingsSnapshot preferences;
    std::array<int, ControllerMapping::cNumControllers> storedMap{};
    bool newVersionRun = false;
    std::string installedVersion; // as read
    bool installFailed = false;
    // Set once initSharedObjects has run through; a set that never got there is not saved.
    bool filled = false;
};

SharedState& sharedState() {
    static SharedState state;
    return state;
}

std::array<int, ControllerMapping::cNumControllers> mapEntries(const ControllerMapping& map) {
    std::array<int, ControllerMapping::cNumControllers> entries{};
    for (int c = 0; c < ControllerMapping::cNumControllers; ++c)
        entries[static_cast<size_t>(c)] = map.getParameterIndex(c);
    return entries;
}

std::string midiMapPath() {
    return includeTrailingPathDelimiter(GenericPlugin::sVersionInfo->getDataFolder()) +
           cMidiMapFileName;
}

// The CFBundleIdentifier of the registered plug-in bundle; empty without one.
std::string moduleBundleIdentifier() {
    const char* bundle = static_cast<const char*>(getModuleInstance());
    return bundle ? readInfoPlistString(bundle, "CFBundleIdentifier") : std::string();
}

// A preset folder must be absolute: anything else would land relative to the working folder.
bool isUsableFolder(const std::string& folder) {
    return !folder.empty() && folder[0] == '/';
}

} // namespace

void initializeGenericPlugin(GenericPlugin* plugin) {
    std::string identifier = moduleBundleIdentifier();
    if (!identifier.empty())
        registerHelpBook(identifier);
    {
        std::unique_ptr<SettingSerializer> reader(
            createSettingReader(GenericPlugin::sVersionInfo->getSettingsPath()));
        SnapshotSerializer recording(reader.get(), &sharedState().preferences);
        plugin->serialize(&recording);
    }
    if (!identifier.empty()) {
        std::string helpBook = getHelpBookName(identifier);
        GenericPlugin::sSettings->HelpFileName = helpBook; // notifies only a change
    }
}

void finalizeGenericPlugin(GenericPlugin* plugin) {
    // The writer stores the values when it is deleted.
    std::unique_ptr<SettingSerializer> writer(
        createSettingWriter(GenericPlugin::sVersionInfo->getSettingsPath()));
    SnapshotSerializer changedOnly(writer.get(), &sharedState().preferences);
    plugin->serialize(&changedOnly);
}

void GenericPlugin::createSharedObjects(const std::string& name) {
    sharedState() = SharedState();
    sSettings = new Settings();
    sVersionInfo = new VersionInfo(name);
    sPresetManager = new PresetManager("", cPresetExtension);
    sControllerMapping = new ControllerMapping();
}

void GenericPlugin::initSharedObjects() {
    sVersionInfo->setBuildDate(cPluginBuildDay, cPluginBuildMonth, cPluginBuildYear);
    if (!loadMidiSettings())
        loadMidiFactorySettings();
    sharedState().storedMap = mapEntries(*sControllerMapping);
    initializeGenericPlugin(this);
    if (sharedState().newVersionRun) {
        std::string root = sPresetManager->getPath();
        std::string failed;
        // Factory and component presets alike are read by the preset reader, within its bound.
        if (!installFolderFromResource("FactoryPresets", root, PresetValues::cMaxFileBytes))
            failed = root;
        std::string data = sVersionInfo->getDataFolder();
        if (!installFolderFromResource("ApplicationData", data, PresetValues::cMaxFileBytes))
            failed += (failed.empty() ? "" : " and ") + data;
        sharedState().installFailed = !failed.empty();
        // A host starts the shared objects more than once (a short-lived instance first): the
        // same failure is told once per process.
        static std::string reported;
        if (failed != reported && !failed.empty())
            std::fprintf(stderr,
                         "%s: the factory files could not all be installed in %s (files already "
                         "there are kept); the install is tried again at the next start\n",
                         sVersionInfo->getProductName().c_str(), failed.c_str());
        reported = failed;
        sPresetManager->initialize(root);
    }
    sharedState().filled = true;
}

// Also cleans up after a start that failed part of the way, writing nothing then: preferences
// that were not read in full must not overwrite the stored ones.
void GenericPlugin::releaseSharedObjects() {
    if (sharedState().filled) {
        finalizeGenericPlugin(this);
        if (mapEntries(*sControllerMapping) != sharedState().storedMap)
            saveMidiSettings();
    }
    sharedState().filled = false;
    delete sControllerMapping;
    sControllerMapping = nullptr;
    delete sPresetManager;
    sPresetManager = nullptr;
    delete sVersionInfo;
    sVersionInfo = nullptr;
    delete sSettings;
    sSettings = nullptr;
}

void GenericPlugin::serialize(SettingSerializer* s) {
    sSettings->serialize(s);
    const std::string& root = sPresetManager->getPath();
    std::string folder =
        s->serializeString("PresetFolder", root, sVersionInfo->getDefaultPresetFolder());
    if (!isUsableFolder(folder))
        folder = sVersionInfo->getDefaultPresetFolder();
    // Writing leaves the root as it is: no rescan for nothing.
    if (!s->isWriting() || includeTrailingPathDelimiter(folder) != root)
        sPresetManager->initialize(folder);
    std::string version = sVersionInfo->getVersion().getText();
    if (s->isWriting() && sharedState().installFailed)
        version = sharedState().installedVersion;
    std::string installed = s->serializeString(cInstalledVersionKey, version, std::string());
    if (!s->isWriting()) {
        sharedState().installedVersion = installed;
        sharedState().newVersionRun = installed != version;
        if (sharedState().newVersionRun)
            sSettings->showWelcomeHint = true;
    }
}

bool GenericPlugin::loadMidiSettings() {
    if (!sControllerMapping->loadFromFile(midiMapPath()))
        return false;
    sharedState().storedMap = mapEntries(*sControllerMapping);
    return true;
}

void GenericPlugin::loadMidiFactorySettings() {
    // A host starts the shared objects more than once (a short-lived instance first): a map the
    // starts cannot load is told once per process and bundle, as a failed install is; the user's
    // own "Load Factory Settings" (the shared objects filled) is told each time it fails.
    static std::optional<std::string> toldAtAStart; // the bundle
    const bool starting = !sharedState().filled;
    std::optional<std::string> failed;
    sControllerMapping->reset();
    try {
        sControllerMapping->loadFromResource(cMidiMapFileName);
    } catch (const EResource&) {
        failed = getBundlePath();
        if (!starting || failed != toldAtAStart)
            std::fprintf(stderr, "'%s' could not be loaded from resource\n", cMidiMapFileName);
    }
    if (starting)
        toldAtAStart = failed;
}

bool GenericPlugin::saveMidiSettings() {
    createFolder(sVersionInfo->getDataFolder());
    if (!sControllerMapping->saveToFile(midiMapPath()))
        return false;
    sharedState().storedMap = mapEntries(*sControllerMapping);
    return true;
}

PresetManager* GenericPlugin::getPresetManager(int) const {
    return sPresetManager;
}

AbstractMusicEventReceiver* GenericPlugin::createMusicEventReceiver() {
    return new DefaultEventReceiver(sControllerMapping, this);
}

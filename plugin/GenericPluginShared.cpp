#include "plugin/GenericPlugin.h"

#include "plugin/midi/MusicEventReceiver.h"

// The engine's hooks into the shared objects, the settings and MIDI map files, the preset store
// and the default MIDI receivers. Until those exist, each hook does nothing: no shared objects,
// no receiver (the decoder then drops every message), no preset.

void GenericPlugin::createSharedObjects(const std::string&) {}

void GenericPlugin::initSharedObjects() {}

void GenericPlugin::releaseSharedObjects() {}

void GenericPlugin::serialize(SettingSerializer*) {}

bool GenericPlugin::loadMidiSettings() {
    return false;
}

void GenericPlugin::loadMidiFactorySettings() {}

void GenericPlugin::saveMidiSettings() {}

PresetManager* GenericPlugin::getPresetManager(int) const {
    return sPresetManager;
}

void GenericPlugin::savePreset(Preset*) {}

bool GenericPlugin::doLoadPreset(Preset*) {
    return false;
}

void GenericPlugin::receiveProgramChange(int, int) {}

AbstractMusicEventReceiver* GenericPlugin::createMusicEventReceiver() {
    return nullptr;
}

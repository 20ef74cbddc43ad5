#pragma once

#include "hostsdk/plugin/EffectGroup.h"

#include <string>

class CEffectProcess;
class CEffectType;

// The bundle identifier; it must equal CFBundleIdentifier in the bundle's Info.plist.
extern const char* const cDigiPluginBundleID;

// The channel layout of an effect type.
enum PluginStems : int32_t {
    cPluginStemsOwn = 0, // the plug-in's own layout
    cPluginStemsMonoToStereo = 1,
};

// The plug-in's registration with the host. Everything it declares comes from a temporary
// engine made in the constructor, so it holds no product constants of its own beyond the
// manufacturer and the prefix of the view name.
class DigiPluginGroup : public CEffectGroupMIDI {
public:
    DigiPluginGroup();
    ~DigiPluginGroup() override;

    void CreateEffectTypes() override;
    void Initialize() override;

    // The identifier's first three characters, then its fourth, or "1" for mono to stereo.
    unsigned long getTypeIdentifier(PluginStems stems) const;
    void initializeEffectType(CEffectType* type, PluginStems stems, CEffectProcess* (*creator)());

    int getKind() const { return kind; }
    int getChannelCount() const { return channelCount; }
    bool getSideChain() const { return sideChain; }
    const std::string& getIdentifier() const { return identifier; }
    const std::string& getShortProductName() const { return shortProductName; }
    const std::string& getNamesText() const { return namesText; }
    int getPluginType() const { return pluginType; }

    // The host category of a kind; a plug-in without audio input always gets 0x800.
    static unsigned long getCategory(int kind, int pluginType);

private:
    int kind = 0;
    int channelCount = 0;
    bool sideChain = false;
    std::string identifier;
    std::string shortProductName;
    std::string namesText;
    int pluginType = 0;
};

// "Qlm" + short product name + "View": the name the view procedure is registered under.
std::string getPluginViewName(const std::string& shortProductName);

// Remaps the GUI's modifier keys to the host's conventions: reset on Option, fine on Command,
// linked on Shift, fine and linked on Shift + Command.
void applyHostShortcuts();

/*
 * Registers the plug-in with the host as one group holding one or two effect types.
 * CreateProcessGroup makes the group, whose constructor asks a temporary engine for the product's
 * data and copies it into fields. CreateEffectTypes and Initialize read that data from the fields,
 * so neither needs an engine. The view name registered in Initialize has to match the one
 * CreateCPlugInView asks for, which is why both come from getPluginViewName.
 */
#include "host/rtas/DigiPluginGroup.h"

#include "foundation/SettingSerializer.h"
#include "foundation/System.h"
#include "foundation/VersionInfo.h"
#include "gui/ShiftStateMapping.h"
#include "host/rtas/DigiRTASPluginAdapter.h"
#include "host/rtas/DigiViewAdapter.h"
#include "host/rtas/EngineFactory.h"
#include "hostsdk/plugin/CoreFoundation.h"
#include "hostsdk/plugin/EffectType.h"
#include "hostsdk/plugin/PlugInViews.h"
#include "plugin/GenericPlugin.h"

#include <memory>
#include <new>
#include <stdexcept>

const char* const cDigiPluginBundleID = DUSKVALE_BUNDLE_IDENTIFIER;

namespace {

constexpr unsigned long cManufacturerID = fourCharCode("Quel");
constexpr const char* cManufacturerName = "Quellmark";
constexpr long cGroupGestaltAlgorithms = 14;
constexpr long cTypeGestalts[] = {8, 48, 55};
constexpr long cSampleRateSupport = 6;

} // namespace

// Registers the bundle whose resources the system reads. A bundle whose Info.plist declares
// another identifier would leave every later resource load failing with no hint why, so the
// load fails here, saying so.
CEffectGroup* CProcessGroup::CreateProcessGroup() {
    if (CFStringRef identifier = createCFString(cDigiPluginBundleID)) {
        CFBundleRef bundle = CFBundleGetBundleWithIdentifier(identifier);
        registerModuleInstance(bundle);
        // Released ahead of the throw so that no path leaks it; the bundle reference does not
        // point into this string.
        CFRelease(identifier);
        if (!bundle)
            throw std::runtime_error(std::string("No bundle with the identifier ") +
                                     cDigiPluginBundleID +
                                     " holds the plug-in (CFBundleIdentifier in Info.plist)");
    }
    // The nothrow form turns only a failed allocation into null; exceptions from the constructor
    // still reach the caller.
    return new (std::nothrow) DigiPluginGroup();
}

std::string getPluginViewName(const std::string& shortProductName) {
    return "Qlm" + shortProductName + "View";
}

void applyHostShortcuts() {
    gui::shiftStateMapping.setPurposeShiftState(gui::cResetPurpose, gui::cOptionKey);
    gui::shiftStateMapping.setPurposeShiftState(gui::cFinePurpose, gui::cCommandKey);
    gui::shiftStateMapping.setPurposeShiftState(gui::cLinkedPurpose, gui::cShiftKey);
    gui::shiftStateMapping.setPurposeShiftState(gui::cFineLinkedPurpose,
                                                gui::cShiftKey | gui::cCommandKey);
}

DigiPluginGroup::DigiPluginGroup() {
    {
        // The first engine of the process creates the shared objects, and deleting it, the
        // last one, releases them again.
        std::unique_ptr<GenericPlugin> engine(createEngine());
        if (!engine)
            throw std::runtime_error("The plug-in made no engine");
        kind = engine->getCategory();
        channelCount = engine->getChannelCount();
        sideChain = engine->hasSideChain();
        identifier = engine->getIdentifier();
        shortProductName = GenericPlugin::sVersionInfo->getShortProductName();
        pluginType = engine->getType();
        unsigned long version = (unsigned long)GenericPlugin::sVersionInfo->getVersion().major;

        // Read while the engine lives, since the settings path comes from the shared version info.
        std::unique_ptr<SettingSerializer> settings(
            createSettingReader(GenericPlugin::sVersionInfo->getSettingsPath()));
        // Without a settings reader the shortcuts are applied too.
        if (!settings || settings->serializeBool("UseProToolsShortcuts", true, true))
            applyHostShortcuts();
        // Dropped by hand because the engine is reset before the scope ends, and the reader should
        // not outlive it.
        settings.reset();

        // From here on sVersionInfo may be gone, so the names below use the copied
        // shortProductName and the version saved above.
        engine.reset();
        // Long name, line break, short name: "Abc" gives "Quellmark Abc" and "Abc". The effect
        // types reuse this text.
        namesText = "Quellmark " + shortProductName + "\n" + shortProductName;
        DefinePlugInNamesAndVersion(namesText.c_str(), version);
    }
    DefineManufacturerNamesAndID(cManufacturerName, cManufacturerID);
    AddGestalt(cGroupGestaltAlgorithms);
}

DigiPluginGroup::~DigiPluginGroup() = default;

unsigned long DigiPluginGroup::getCategory(int kind, int pluginType) {
    // Tested before the kind, so kind 3 gives 0x800 with type 0 but 0x10 with type 1.
    if (pluginType == 0)
        return 0x800;
    switch (kind) {
    case 1:
        return 0x800;
    case 3:
        return 0x10;
    case 4:
        return 0x2;
    default: // 0, 2 and any kind the table does not know
        return 0x2000;
    }
}

void DigiPluginGroup::CreateEffectTypes() {
    unsigned long category = getCategory(kind, pluginType);
    unsigned long id = getTypeIdentifier(cPluginStemsOwn);
    // The pointer owns the type until AddEffectType takes it, so an exception during the set-up
    // does not leak it.
    std::unique_ptr<CEffectType> type(new CEffectTypeRTAS(id, id, category));
    initializeEffectType(type.get(), cPluginStemsOwn, createDigiRTASPluginAdapter);
    AddEffectType(type.release());
    // A mono-to-stereo variant needs an audio input to widen and at least two channels to fill; a
    // one-channel plug-in registers only its own layout.
    if (pluginType == 1 && channelCount >= 2) {
        id = getTypeIdentifier(cPluginStemsMonoToStereo);
        type.reset(new CEffectTypeRTAS(id, id, category));
        initializeEffectType(type.get(), cPluginStemsMonoToStereo,
                             createDigiRTASPluginAdapterMonoToStereo);
        AddEffectType(type.release());
    }
}

void DigiPluginGroup::Initialize() {
    CEffectGroupMIDI::Initialize();
    std::string viewName = getPluginViewName(shortProductName);
    CCustomView::AddNewViewProc(viewName.data(), createDigiViewAdapter);
}

// Packs four characters with the first in the highest byte: "Abcd" gives 0x41626364, and
// 0x41626331 for mono to stereo. The two differ as long as the identifier's own fourth character
// is not "1".
unsigned long DigiPluginGroup::getTypeIdentifier(PluginStems stems) const {
    auto character = [this](size_t i) {
        // A short identifier is padded with spaces. The cast through uint8_t keeps a character
        // above 0x7F from sign-extending into the bytes above it.
        return (unsigned long)(uint8_t)(i < identifier.size() ? identifier[i] : ' ');
    };
    unsigned long last = stems == cPluginStemsMonoToStereo ? (unsigned long)'1' : character(3);
    return character(0) << 24 | character(1) << 16 | character(2) << 8 | last;
}

void DigiPluginGroup::initializeEffectType(CEffectType* type, PluginStems stems,
                                           CEffectProcess* (*creator)()) {
    // Stereo on both sides unless a case below narrows it: mono to stereo changes only the input,
    // a single channel changes both.
    EPlugIn_StemFormat input = ePlugIn_StemFormat_Stereo;
    EPlugIn_StemFormat output = ePlugIn_StemFormat_Stereo;
    if (stems == cPluginStemsMonoToStereo) {
        input = ePlugIn_StemFormat_Mono;
    } else if (channelCount == 1) {
        input = ePlugIn_StemFormat_Mono;
        output = ePlugIn_StemFormat_Mono;
    }
    type->DefineTypeNames(namesText.c_str());
    for (long gestalt : cTypeGestalts)
        type->AddGestalt(gestalt);
    type->DefineSampleRateSupport(cSampleRateSupport);
    if (sideChain)
        type->AddGestalt(cGestaltSideChain);
    type->DefineStemFormats(input, output, ePlugIn_StemFormat_Mono);
    // The creator must fit the stems: the mono-to-stereo one makes the subclass that expands the
    // single input before rendering.
    type->AttachEffectProcessCreator(creator, nullptr);
}

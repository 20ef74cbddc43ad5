#include "engine/DuskvalePlugin.h"

#include "dsp/Spline.h"
#include "foundation/Files.h"
#include "foundation/Helpers.h"
#include "foundation/VersionInfo.h"
#include "plugin/presets/PresetManager.h"

#include <memory>

namespace {

struct Characteristic {
    const char* resource;
    float gain;
};
// In the order of the Characteristic option names.
constexpr Characteristic cCharacteristics[] = {
    {"Lumo.fil", 1.8f}, {"Gentle.fil", 1.0f}, {"Raw.fil", 1.0f},
    {"Tube.fil", 1.0f}, {"Metal.fil", 1.0f},  {"EasyGoing.fil", 1.0f},
};

constexpr double cSplineTolerance = 0.0001;

std::unique_ptr<EnvelopeGenerator::Style> makeEnvelopeStyle() {
    Spline attack(0, 0, 0.2, 0, 0.4, 0.75, 1, 1, cSplineTolerance);
    Spline decayDown(0, 1, 0.19, 0.55, 0.42, 0, 1, 0, cSplineTolerance);
    Spline decayUp(0, 0, 0.2, 0, 0.4, 0.75, 1, 1, cSplineTolerance);
    Spline release(0, 1, 0.19, 0.55, 0.42, 0, 1, 0, cSplineTolerance);
    return std::make_unique<EnvelopeGenerator::Style>(attack, decayDown, decayUp, release);
}

} // namespace

MultiDesignFilter::Style* DuskvalePlugin::sFilterStyle = nullptr;
EnvelopeGenerator::Style* DuskvalePlugin::sEGStyle = nullptr;
PresetManager* DuskvalePlugin::sComponentPresetManagers[cNumComponentStores] = {};

// All or nothing: what can fail (a characteristic file that cannot be read) is made before any
// shared object exists, and nothing is published until everything stands. On a failure the
// framework releases what was made and takes this instance out of the count again.
void DuskvalePlugin::createSharedObjects(const std::string& name) {
    auto filterStyle = std::make_unique<MultiDesignFilter::Style>();
    for (const Characteristic& c : cCharacteristics)
        filterStyle->add(c.resource, c.gain);
    std::unique_ptr<EnvelopeGenerator::Style> egStyle = makeEnvelopeStyle();

    GenericPlugin::createSharedObjects(name);
    setPresetFileVersion(cPresetFileVersion);

    std::string base = includeTrailingPathDelimiter(sVersionInfo->getDataFolder()) +
                       cComponentPresetsFolder + getPathDelimiter();
    for (const ComponentStore& store : cComponentStores)
        createFolder(base + store.folder);
    std::unique_ptr<PresetManager> stores[cNumComponentStores];
    for (int i = 0; i < cNumComponentStores; ++i)
        stores[i] = std::make_unique<PresetManager>(base + cComponentStores[i].folder,
                                                    cComponentStores[i].extension);

    sFilterStyle = filterStyle.release();
    sEGStyle = egStyle.release();
    for (int i = 0; i < cNumComponentStores; ++i)
        sComponentPresetManagers[i] = stores[i].release();
}

void DuskvalePlugin::releaseSharedObjects() {
    delete sEGStyle;
    sEGStyle = nullptr;
    delete sFilterStyle;
    sFilterStyle = nullptr;
    GenericPlugin::releaseSharedObjects();
    for (PresetManager*& store : sComponentPresetManagers) {
        delete store;
        store = nullptr;
    }
}

/*
 * Builds preset file contents in memory, provides a small engine whose parameters are set and read
 * as one list, and derives the paths that engine uses. The byte builder's calls return the object
 * itself, so a file is written as one chain and then cut short for truncation cases.
 */
#include "plugin/support/PresetTestSupport.h"

#include "foundation/Files.h"
#include "foundation/VersionInfo.h"

#include <bit>
#include <cstdlib>

namespace preset_test {

// Text beyond four characters is dropped: "AB" gives 41 42 00 00.
Bytes& Bytes::tag(const std::string& text) {
    for (size_t i = 0; i < 4; ++i)
        bytes.push_back(i < text.size() ? uint8_t(text[i]) : 0);
    return *this;
}

// Shifting an unsigned word fixes the byte order whatever the host: 258 gives 02 01 00 00.
Bytes& Bytes::i32(int32_t value) {
    uint32_t word = uint32_t(value);
    for (int i = 0; i < 4; ++i)
        bytes.push_back(uint8_t(word >> (8 * i)));
    return *this;
}

Bytes& Bytes::f32(float value) {
    return i32(std::bit_cast<int32_t>(value));
}

// A count above the size empties the buffer instead of wrapping the unsigned subtraction.
Bytes& Bytes::cut(size_t count) {
    bytes.resize(bytes.size() > count ? bytes.size() - count : 0);
    return *this;
}

PresetTestPlugin::PresetTestPlugin(int count) : GenericPlugin(1) {
    for (int i = 0; i < count; ++i) {
        auto parameter = std::make_unique<FloatPluginParameter>(this, "P" + std::to_string(i));
        parameter->setLimits(-10.0f, 10.0f, float(i + 1));
        parameters.push_back(std::move(parameter));
    }
    initialize("Test", 256);
}

// The parameters are still alive here, since members are destroyed after this body.
PresetTestPlugin::~PresetTestPlugin() {
    finalize();
}

void PresetTestPlugin::createSharedObjects(const std::string& name) {
    GenericPlugin::createSharedObjects(name);
    setPresetFileVersion(2);
}

std::vector<float> PresetTestPlugin::values() const {
    std::vector<float> result;
    for (const auto& parameter : parameters)
        result.push_back(parameter->getValue());
    return result;
}

// Surplus values are ignored, and a short list leaves the remaining parameters unchanged.
void PresetTestPlugin::setValues(const std::vector<float>& values) {
    for (size_t i = 0; i < values.size() && i < parameters.size(); ++i)
        parameters[i]->setValue(values[i], 0);
}

void PresetTestPlugin::runBlock(int sampleCount) {
    process(nullptr, 0, nullptr, 0, sampleCount);
}

std::string presetFolder() {
    return getProductDefaultPresetFolder("Test");
}

std::string dataFolder(const std::string& name) {
    return getApplicationDataFolder() + "/Quellmark/" + name;
}

std::string preferencesFile(const std::string& name) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    return std::string(config ? config : "") + "/" + getProductSettingsPath(name, 1) + ".plist";
}

} // namespace preset_test

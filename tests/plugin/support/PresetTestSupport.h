#pragma once

#include "plugin/FloatPluginParameter.h"
#include "plugin/GenericPlugin.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Engines, folders and file bytes for the preset, MIDI map and shared-object tests.
namespace preset_test {

// Little-endian file contents built word by word.
class Bytes {
public:
    Bytes& tag(const std::string& text); // four bytes, padded with zero bytes
    Bytes& i32(int32_t value);
    Bytes& f32(float value);
    Bytes& cut(size_t count); // drops the last count bytes
    const std::vector<uint8_t>& data() const { return bytes; }

private:
    std::vector<uint8_t> bytes;
};

// An engine with the identifier "QDsk" and count float parameters P0, P1, ... with limits
// -10..10 and default i + 1; whole-plug-in presets have version 2. Uses the default MIDI
// receivers.
class PresetTestPlugin : public GenericPlugin {
public:
    explicit PresetTestPlugin(int count = 4);
    ~PresetTestPlugin() override;

    std::string getIdentifier() const override { return "QDsk"; }
    void createSharedObjects(const std::string& name) override;

    std::vector<float> values() const;
    void setValues(const std::vector<float>& values);
    // Runs process with no audio, so queued changes and MIDI are applied.
    void runBlock(int sampleCount = 64);

    std::vector<std::unique_ptr<FloatPluginParameter>> parameters;
};

// The folders the engine uses below a temporary home.
std::string presetFolder(); // the default preset folder
std::string dataFolder(const std::string& name = "Test");
std::string preferencesFile(const std::string& name = "Test");

} // namespace preset_test

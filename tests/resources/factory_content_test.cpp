// The factory content the bundle ships, as a first run installs it: the presets and their
// sound, "Default Setting", the component presets and the MIDI controller map.
#include "engine/DuskvalePlugin.h"

#include "plugin/PresetContext.h"
#include "plugin/midi/ControllerMapping.h"
#include "plugin/presets/Preset.h"
#include "plugin/presets/PresetManager.h"
#include "resources/support/InstalledBundle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int cRate = 44100;
constexpr int cBlock = 256;
constexpr float cTempo = 120.0f;

struct PresetEntry {
    std::string name;
    std::string path;
};

std::vector<PresetEntry> installedPresets() {
    std::vector<Preset*> list;
    GenericPlugin::sPresetManager->buildPresetList(list);
    std::vector<PresetEntry> entries;
    for (Preset* p : list)
        entries.push_back({p->getName(), p->getPath()});
    return entries;
}

// Ten seconds of stereo noise bursts, 200 ms every second, each with a MIDI note held for its
// length, at 120 BPM with the song position running, in host blocks as a host renders them.
struct Render {
    std::vector<float> left, right;
    float peak = 0.0f;
    bool finite = true;
    double gapEnergy = 0.0; // between the bursts: the echoes
};

Render renderBursts(DuskvalePlugin& plugin, bool notes = true) {
    Render r;
    r.left.resize(10 * cRate);
    r.right.resize(10 * cRate);
    std::vector<float> inL(cBlock), inR(cBlock);
    uint32_t seed = 2024;
    auto noise = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return 0.5f * float(int32_t(seed)) / 2147483648.0f;
    };
    const int burst = cRate / 5;
    for (int done = 0, n = cBlock; done < 10 * cRate; done += n) {
        n = std::min(cBlock, 10 * cRate - done);
        for (int i = 0; i < n; ++i) {
            bool on = (done + i) % cRate < burst;
            inL[size_t(i)] = on ? noise() : 0.0f;
            inR[size_t(i)] = on ? noise() : 0.0f;
        }
        int inSecond = done % cRate;
        if (notes && inSecond < n)
            plugin.receiveMidiMessage(MidiMessage{0x90, uint8_t(48 + done / cRate), 100, 0});
        if (notes && inSecond <= burst && burst < inSecond + n)
            plugin.receiveMidiMessage(
                MidiMessage{0x80, uint8_t(48 + done / cRate), 0, int32_t(burst - inSecond)});
        float* in[2] = {inL.data(), inR.data()};
        float* out[2] = {r.left.data() + done, r.right.data() + done};
        plugin.sync(cTempo, float(done) / float(cRate) * cTempo / 60.0f);
        plugin.process(in, 2, out, 2, n);
    }
    for (size_t i = 0; i < r.left.size(); ++i) {
        for (float y : {r.left[i], r.right[i]}) {
            r.finite = r.finite && std::isfinite(y);
            r.peak = std::max(r.peak, std::fabs(y));
            if (int(i) % cRate > burst + cRate / 20)
                r.gapEnergy += double(y) * double(y);
        }
    }
    return r;
}

std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

int32_t wordAt(const std::vector<uint8_t>& bytes, size_t offset) {
    uint32_t w = 0;
    for (size_t i = 0; i < 4; ++i)
        w |= uint32_t(bytes[offset + i]) << (8 * i);
    return int32_t(w);
}

class FactoryContent : public ::testing::Test {
protected:
    std::unique_ptr<DuskvalePlugin> plugin = std::make_unique<DuskvalePlugin>();
};

} // namespace

TEST_F(FactoryContent, TheFirstRunInstallsPresetsInFolders) {
    EXPECT_EQ(plugin->getPresetContext()->name.get(), "Default Setting");
    std::vector<PresetEntry> presets = installedPresets();
    std::set<std::string> names;
    for (const PresetEntry& p : presets)
        names.insert(p.name);
    EXPECT_EQ(names.size(), presets.size()); // every name once
    EXPECT_TRUE(names.count("Default Setting"));
    EXPECT_GE(presets.size(), 13u);
    EXPECT_GE(GenericPlugin::sPresetManager->getFolderCount(), 4);
    for (const char* expected :
         {"Clean Echo", "Tape Echo", "Wide Ping-Pong", "Dotted Eighths", "Filtered Dub Delay",
          "Stretch Time Steps", "Self-Oscillating Spiral", "MIDI Gated Echo"})
        EXPECT_TRUE(names.count(expected)) << expected;
}

TEST_F(FactoryContent, DefaultSettingHoldsEveryParameterDefault) {
    std::string path;
    for (const PresetEntry& p : installedPresets())
        if (p.name == "Default Setting")
            path = p.path;
    std::vector<uint8_t> bytes = readBytes(path);
    ASSERT_EQ(bytes.size(), 12u + 4u * 180u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "QDsk");
    EXPECT_EQ(wordAt(bytes, 4), 2);
    EXPECT_EQ(wordAt(bytes, 8), 180);
    for (int i = 0; i < 180; ++i) {
        AbstractPluginParameter* p = plugin->getParameter(i);
        EXPECT_EQ(std::bit_cast<float>(wordAt(bytes, 12 + 4 * size_t(i))), p->getDefault())
            << p->getName();
        EXPECT_EQ(p->getValue(), p->getDefault()) << p->getName(); // as the instance started
    }
}

// Each preset is a working starting point: it loads, and ten seconds of noise bursts with MIDI
// notes come out finite, bounded and with echoes between the bursts.
TEST_F(FactoryContent, EveryPresetLoadsAndRendersNoiseBursts) {
    for (const PresetEntry& entry : installedPresets()) {
        SCOPED_TRACE(entry.name);
        plugin = std::make_unique<DuskvalePlugin>();
        Preset preset(entry.path);
        ASSERT_TRUE(plugin->loadPreset(&preset));
        EXPECT_EQ(plugin->getPresetContext()->name.get(), entry.name);
        Render r = renderBursts(*plugin);
        EXPECT_TRUE(r.finite);
        // The input peaks at 0.5; the wet path adds what a few loud repeats add, not more.
        EXPECT_LT(r.peak, 2.0f);
        if (entry.name != "Default Setting") {
            EXPECT_GT(r.gapEnergy, 1.0) << "echoes between the bursts";
        }
    }
}

TEST_F(FactoryContent, TheMidiGatedEchoSoundsOnlyWhileNotesAreHeld) {
    std::string path;
    for (const PresetEntry& p : installedPresets())
        if (p.name == "MIDI Gated Echo")
            path = p.path;
    Preset preset(path);
    ASSERT_TRUE(plugin->loadPreset(&preset));
    Render without = renderBursts(*plugin, false);
    EXPECT_LT(without.gapEnergy, 1e-6);
    plugin = std::make_unique<DuskvalePlugin>();
    ASSERT_TRUE(plugin->loadPreset(&preset));
    Render with = renderBursts(*plugin, true);
    EXPECT_GT(with.gapEnergy, 100.0);
}

// Each store's presets load into the sections that use the store and into no section of
// another size; the LFO and EG sections both hold six values, so the count cannot tell them
// apart.
TEST_F(FactoryContent, ComponentPresetsLoadIntoTheirSections) {
    for (int store = 0; store < cNumComponentStores; ++store) {
        PresetManager* manager = DuskvalePlugin::sComponentPresetManagers[store];
        manager->initialize(std::string(manager->getPath()));
        SCOPED_TRACE(cComponentStores[store].folder);
        EXPECT_GE(manager->getPresetCount(), 3);
        int size = 0;
        for (int c = 0; c < cNumComponents; ++c)
            if (cTypesOfComponents[c] == store)
                size = plugin->getCollection(c)->getNumParameters();
        for (int i = 0; i < manager->getPresetCount(); ++i) {
            Preset* preset = manager->getPreset(unsigned(i));
            SCOPED_TRACE(preset->getName());
            for (int c = 0; c < cNumComponents; ++c) {
                ParameterCollection* collection = plugin->getCollection(c);
                if (cTypesOfComponents[c] == store) {
                    EXPECT_TRUE(collection->loadPreset(preset, 1)) << "section " << c;
                } else if (collection->getNumParameters() != size) {
                    EXPECT_FALSE(collection->loadPreset(preset, 1)) << "section " << c;
                }
            }
        }
    }
}

TEST_F(FactoryContent, TheFactoryMidiMapConnectsTheCommonControllers) {
    ControllerMapping& map = *GenericPlugin::sControllerMapping;
    DuskvalePlugin& p = *plugin;
    EXPECT_EQ(map.getParameterIndex(1), -1); // the mod wheel is the Mod Wheel source
    EXPECT_EQ(map.getParameterIndex(12), p.delayLeft.delayTime.getIndex());
    EXPECT_EQ(map.getParameterIndex(13), p.delayRight.delayTime.getIndex());
    EXPECT_EQ(map.getParameterIndex(16), p.delayLeft.feedback.getIndex());
    EXPECT_EQ(map.getParameterIndex(74), p.filter1.freq.getIndex());
    EXPECT_EQ(map.getParameterIndex(91), p.wetLevel.getIndex());
    // CC 74 moves the filter like a learned controller does.
    plugin->receiveMidiMessage(MidiMessage{0xB0, 74, 0, 0});
    std::vector<float> silence(256, 0.0f), out(256);
    float* in[2] = {silence.data(), silence.data()};
    float* o[2] = {out.data(), out.data()};
    plugin->process(in, 2, o, 2, 256);
    EXPECT_EQ(p.filter1.freq.getValue(), 0.0f);
}

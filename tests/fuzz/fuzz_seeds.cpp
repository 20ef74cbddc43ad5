// Writes the seed corpus of every fuzz target into FOLDER/<target>/, each made by the system's
// own writers: presets saved by the engine, component presets by their collections, MIDI maps,
// characteristics and preferences by their writers, chunks as the process saves them for the
// host. The earlier preset version has no writer any more; its seeds are the current values in
// its layout (tag "QDel", version 1, 150 values) through the binary writer.

#include "dsp/filters/DesignFilter.h"
#include "engine/DuskvalePlugin.h"
#include "foundation/BinaryData.h"
#include "fuzz/support/FuzzHome.h"
#include "fuzz/support/FuzzSession.h"
#include "host/rtas/DigiPluginAdapter.h"
#include "hostsdk/plugin/EffectProcess.h"
#include "platform/posix/Preferences.h"
#include "platform/posix/PreferencesFile.h"
#include "plugin/midi/ControllerMapping.h"
#include "plugin/presets/ParameterCollection.h"
#include "plugin/presets/Preset.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Set by main before any seed is written, as seedPath builds every path from it. It is local to
// this file, so plughostSeeds gets it as an argument.
std::string root;

// Creates the target's folder as well, so callers can open the returned path for writing straight
// away.
std::string seedPath(const std::string& target, const std::string& name) {
    fs::create_directories(root + "/" + target);
    return root + "/" + target + "/" + name;
}

void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<unsigned char> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// A copy of the file with a selector byte in front.
void writeSelected(const std::string& path, unsigned char selector, const std::string& from) {
    std::vector<unsigned char> bytes = readBytes(from);
    bytes.insert(bytes.begin(), selector);
    writeBytes(path, bytes);
}

// Three states of the engine: defaults, every parameter at its minimum, a mix with modulation.
void setState(DuskvalePlugin& plugin, int state) {
    for (int i = 0; i < plugin.getNumParameters(); ++i) {
        AbstractPluginParameter* p = plugin.getParameter(i);
        float v = p->getDefault();
        // State 2 spreads the values over the ranges. As 37 and 100 share no factor, the
        // remainders run through 0 to 99 before repeating: parameter 1 lies at 37/99 of its range,
        // parameter 3 at 11/99, and parameter 27 at 99/99, its maximum.
        if (state == 1)
            v = p->getMin();
        else if (state == 2)
            v = p->getMin() + (p->getMax() - p->getMin()) * float((i * 37) % 100) / 99.0f;
        p->setValue(v, 0);
    }
}

// Sets each of the three states in one session and saves it in four forms: whole preset, earlier
// preset layout, one preset per component, and host chunks.
void engineSeeds() {
    fuzz::Session session;
    DuskvalePlugin& plugin = session.plugin();
    const std::string scratch = fuzz::homeRoot() + "/scratch/";
    for (int state = 0; state < 3; ++state) {
        setState(plugin, state);
        session.renderAndCheck(64);
        const std::string n = std::to_string(state);
        Preset whole(seedPath("preset_fuzz", "seed" + n + ".qmp"));
        if (!plugin.savePreset(&whole))
            fuzz::fail("cannot save a preset");

        BinaryFileWriter earlier(seedPath("earlier_preset_fuzz", "seed" + n + ".qmp"));
        // The order of the writes is the file's layout: tag and version, the count, then the
        // values. The count must equal the number of floats the loop writes, and the engine must
        // have at least that many parameters.
        earlier.writeHeader("QDel", 1);
        earlier.writeInt(150);
        for (int i = 0; i < 150; ++i)
            earlier.writeFloat(plugin.getParameter(i)->getValue());
        earlier.commit();

        for (int c = 0; c < cNumComponents; ++c) {
            // Saved to a scratch file first, because the seed needs a selector byte in front.
            // component_preset_fuzz takes that byte modulo cNumComponents, so c leads back to the
            // collection that saved the preset.
            Preset part(scratch + "part.component");
            plugin.getCollection(c)->savePreset(&part, DuskvalePlugin::cComponentPresetFileVersion);
            writeSelected(seedPath("component_preset_fuzz", "seed" + n + "-" + std::to_string(c)),
                          static_cast<unsigned char>(c), part.getPath());
        }

        hostsdk::HostProcess& host = session.host();
        // Must keep the order of the first three ids in chunk_fuzz: the index k becomes the seed's
        // first byte, by which that target picks the id.
        const uint32_t ids[] = {DigiPluginAdapter::cPresetNameChunkID, cControlsChunkID,
                                cMidiChunkID};
        for (unsigned char k = 0; k < 3; ++k) {
            int32_t size = 0;
            if (host.GetChunkSize(ids[k], &size) != 0)
                continue;
            // One byte more than the chunk, for the selector: a chunk of 10 bytes is saved from
            // bytes[1] on and makes a seed of 11.
            std::vector<unsigned char> bytes(size_t(size) + 1);
            int32_t written = 0;
            host.GetChunk(ids[k], bytes.data() + 1, size, &written);
            bytes[0] = k;
            writeBytes(seedPath("chunk_fuzz", "seed" + n + "-" + std::to_string(k)), bytes);
        }
    }
}

void mapSeeds() {
    ControllerMapping map;
    map.saveToFile(seedPath("controller_map_fuzz", "empty.qmm"));
    // Controllers 0, 3, 6 and so on go to parameters 0, 6, 12. No parameter comes up twice, which
    // fits the rule of one controller per parameter.
    for (int c = 0; c < ControllerMapping::cNumControllers; c += 3)
        map.setConnection(c, c * 2);
    map.saveToFile(seedPath("controller_map_fuzz", "mapped.qmm"));
}

// Each style starts afresh from the constructor, so nothing carries over between the untouched,
// the built-in and the edited file.
void characteristicSeeds() {
    DesignFilter::Style neutral("", 1.0f);
    neutral.saveToFile(seedPath("characteristic_fuzz", "neutral.fil"));
    DesignFilter::Style builtIn("", 1.0f);
    builtIn.initializeBuiltIn();
    builtIn.saveToFile(seedPath("characteristic_fuzz", "builtin.fil"));
    DesignFilter::Style edited("", 1.0f);
    edited.store(10.0f, 0.5f, 0.3f, 0.4f, 0.95f);
    edited.storeForAllCutOff(1.0f, 0.2f, 0.7f, 0.999f);
    edited.clipBalance = 0.25f;
    edited.saveToFile(seedPath("characteristic_fuzz", "edited.fil"));
}

void preferencesSeeds() {
    const std::string id = "com.quellmark.Seeds.1";
    {
        // The inner block destroys the writer before its file is copied below; nothing else here
        // ends the writing.
        PreferencesWriter writer(id);
        // This text holds characters that XML has to escape, and the last string ends in a
        // two-byte UTF-8 letter.
        writer.serializeString("PresetFolder", "/tmp/Presets & <more>");
        writer.serializeInt("Count", 7);
        writer.serializeBool("showWelcomeHint", false);
        writer.serializeFloat("Level", 0.25);
        writer.serializeString("HelpFileName", "Duskvale Help \xC3\xA9");
    }
    // Without overwrite_existing a second run into the same folder would throw, as copy_file
    // refuses a target that exists.
    fs::copy_file(getPreferencesFilePath(id), seedPath("preferences_fuzz", "written.plist"),
                  fs::copy_options::overwrite_existing);
}

void midiSeeds() {
    // Builds a seed in the layout midi_fuzz reads. That target makes blocks of 1 + 4 * blockByte
    // frames, so 63 gives 253 and 255 gives 1021.
    auto write = [](const std::string& name, unsigned char blockByte,
                    std::initializer_list<std::vector<unsigned char>> messages) {
        std::vector<unsigned char> bytes{blockByte};
        unsigned char time = 0;
        for (const std::vector<unsigned char>& m : messages) {
            bytes.push_back(time);
            bytes.push_back(static_cast<unsigned char>(m.size()));
            // Pads the message to three bytes, while the length byte before it keeps the true
            // size: {0xC0, 5} is stored as 2, 0xC0, 5, 0.
            for (size_t i = 0; i < 3; ++i)
                bytes.push_back(i < m.size() ? m[i] : 0);
            // Wraps at 256: the eighth event of "controllers" gets 7 * 37 - 256 = 3, so the
            // target's sort moves it up to just behind the first.
            time = static_cast<unsigned char>(time + 37);
        }
        writeBytes(seedPath("midi_fuzz", name), bytes);
    };
    // The last message is a note-on with velocity 0, which MIDI treats as a note-off, so both ways
    // of ending a note occur.
    write("notes", 63, {{0x90, 60, 100}, {0x90, 64, 90}, {0x80, 60, 0}, {0x90, 64, 0}});
    write("controllers", 31,
          {{0xB0, 1, 127},
           {0xB0, 7, 0},
           {0xB3, 64, 127},
           {0xB0, 0, 1},
           {0xB0, 32, 2},
           {0xC0, 5},
           {0xB0, 121, 0},
           {0xB0, 123, 0}});
    // The two bends are the ends of the 14-bit range, 0 and 16383.
    write("bend", 127, {{0xE0, 0, 0}, {0xE0, 127, 127}, {0xD0, 90}, {0xA0, 60, 40}});
    // The system exclusive message is split: 0xF0 with two data bytes is one event, its closing
    // 0xF7 the next.
    write("system", 7, {{0xF8}, {0xFA}, {0xFC}, {0xF0, 0x7E, 0x7F}, {0xF7}, {0xFF}});
    write("programs", 255, {{0xC0, 0}, {0xC0, 1}, {0xC5, 127}, {0x90, 48, 127}});
}

} // namespace

// plughost's readers (plughost_fuzz_seeds.cpp).
void plughostSeeds(const std::string& root);

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
        return 2;
    }
    root = argv[1];
    engineSeeds();
    mapSeeds();
    characteristicSeeds();
    preferencesSeeds();
    midiSeeds();
    plughostSeeds(root);
    return 0;
}

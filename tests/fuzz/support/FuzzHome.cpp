#include "fuzz/support/FuzzHome.h"

#include "dsp/filters/DesignFilter.h"
#include "foundation/System.h"
#include "plugin/midi/ControllerMapping.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace fuzz {

namespace {

const char* const cInfoPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
	<key>CFBundleIdentifier</key>
	<string>com.quellmark.Duskvale.Digi.1</string>
	<key>CFBundleShortVersionString</key>
	<string>1.00</string>
</dict>
</plist>
)";

std::string makeHome() {
    std::string pattern = (fs::temp_directory_path() / "duskvale-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    const std::string root = pattern;
    fs::create_directories(root + "/home");
    fs::create_directories(root + "/scratch");
    setenv("HOME", (root + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
    setenv("XDG_MUSIC_DIR", (root + "/home/Music").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (root + "/home/Documents").c_str(), 1);
    const std::string resources = root + "/Duskvale.bundle/Contents/Resources";
    fs::create_directories(resources);
    std::ofstream(root + "/Duskvale.bundle/Contents/Info.plist") << cInfoPlist;
    DesignFilter::Style neutral("", 1.0f);
    for (const char* name : {"Lumo", "Gentle", "Raw", "Tube", "Metal", "EasyGoing"})
        if (!neutral.saveToFile(resources + "/" + name + ".fil"))
            throw std::runtime_error("cannot write a characteristic file");
    // The factory MIDI map: a few controllers on the first parameters.
    ControllerMapping map;
    for (int c = 1; c < 20; ++c)
        map.setConnection(c, c - 1);
    if (!map.saveToFile(resources + "/MidiControllerMap.qmm"))
        throw std::runtime_error("cannot write the MIDI map");
    return root;
}

struct Home {
    Home() : root(makeHome()), bundle(root + "/Duskvale.bundle") {
        registerModuleInstance(bundle.data());
    }
    ~Home() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    std::string root;
    std::string bundle;
};

Home& home() {
    static Home instance;
    return instance;
}

} // namespace

const std::string& homeRoot() {
    return home().root;
}

std::string bundlePath() {
    return home().bundle;
}

std::string writeScratchFile(const std::string& name, const uint8_t* data, size_t size) {
    std::string path = homeRoot() + "/scratch/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    return path;
}

void fail(const char* what) {
    std::fprintf(stderr, "fuzz finding: %s\n", what);
    std::abort();
}

} // namespace fuzz

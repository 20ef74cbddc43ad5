#include "resources/factory/GeneratorSandbox.h"

#include "dsp/filters/DesignFilter.h"
#include "foundation/System.h"
#include "plugin/midi/ControllerMapping.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

const char* const cInfoPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
	<key>CFBundleShortVersionString</key>
	<string>0.0.0</string>
</dict>
</plist>
)";

const char* const cCharacteristics[] = {"Lumo", "Gentle", "Raw", "Tube", "Metal", "EasyGoing"};

} // namespace

GeneratorSandbox::GeneratorSandbox() {
    std::string pattern = (fs::temp_directory_path() / "duskvale-factory-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    root = pattern;
    try {
        fs::create_directories(root + "/home");
        setenv("HOME", (root + "/home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
        setenv("XDG_MUSIC_DIR", (root + "/home/Music").c_str(), 1);
        setenv("XDG_DOCUMENTS_DIR", (root + "/home/Documents").c_str(), 1);
        bundle = root + "/Sandbox.bundle";
        const std::string resources = bundle + "/Contents/Resources";
        fs::create_directories(resources);
        std::ofstream(bundle + "/Contents/Info.plist") << cInfoPlist;
        DesignFilter::Style neutral("", 1.0f);
        for (const char* name : cCharacteristics)
            if (!neutral.saveToFile(resources + "/" + name + ".fil"))
                throw std::runtime_error("cannot write a filter characteristic");
        if (!ControllerMapping().saveToFile(resources + "/MidiControllerMap.qmm"))
            throw std::runtime_error("cannot write a controller map");
        registerModuleInstance(bundle.data());
    } catch (...) {
        std::error_code ignored;
        fs::remove_all(root, ignored);
        throw;
    }
}

GeneratorSandbox::~GeneratorSandbox() {
    registerModuleInstance(nullptr);
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

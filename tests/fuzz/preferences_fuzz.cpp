// libFuzzer target: any bytes as the preferences file. Reading it gives the stored values or
// the defaults; a writer merging into it keeps a readable file that holds what it set, and a file
// that could not be read is kept aside byte for byte.

#include "foundation/System.h"
#include "fuzz/support/FuzzHome.h"
#include "platform/posix/Preferences.h"
#include "platform/posix/PreferencesFile.h"
#include "plugin/GenericPluginSettings.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {
const std::string cApplicationID = "com.quellmark.Fuzz.1";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::homeRoot();
    static const std::string path = getPreferencesFilePath(cApplicationID);
    static const bool quiet = (setMessageDialogHandler([](const std::string&) {}), true);
    (void)quiet;
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << input;
    pugi::xml_document document;
    const bool damaged = loadPreferencesDocument(path, document) == PreferencesStore::damaged;
    {
        PreferencesReader reader(cApplicationID);
        GenericPlugin::Settings settings;
        settings.serialize(&reader);
        reader.serializeString("PresetFolder", "", "/");
        reader.serializeFloat("Level", 0.5);
        reader.serializeInt("Count", 3);
    }
    {
        PreferencesWriter writer(cApplicationID);
        writer.serializeInt("Count", 42);
        writer.serializeString("Name", "Fuzz <&>");
        if (!writer.synchronize())
            fuzz::fail("the preferences could not be written");
    }
    if (damaged) {
        // Removed once checked: a copy is never replaced, so the next one takes the same name.
        std::ifstream aside(path + ".bad", std::ios::binary);
        if (std::string(std::istreambuf_iterator<char>(aside), {}) != input)
            fuzz::fail("an unreadable file was not kept aside as it was");
        std::remove((path + ".bad").c_str());
    }
    PreferencesReader again(cApplicationID);
    if (again.serializeInt("Count", 0, 0) != 42 ||
        again.serializeString("Name", "", "") != "Fuzz <&>")
        fuzz::fail("the merged preferences lost what was written");
    return 0;
}

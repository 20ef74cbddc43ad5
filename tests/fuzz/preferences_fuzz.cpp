// libFuzzer target: any bytes as the preferences file. Reading it gives the stored values or
// the defaults; a writer merging into it keeps a readable file that holds what it set.

#include "fuzz/support/FuzzHome.h"
#include "platform/posix/Preferences.h"
#include "platform/posix/PreferencesFile.h"
#include "plugin/GenericPluginSettings.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

namespace {
const std::string cApplicationID = "com.quellmark.Fuzz.1";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::homeRoot();
    static const std::string path = getPreferencesFilePath(cApplicationID);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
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
    PreferencesReader again(cApplicationID);
    if (again.serializeInt("Count", 0, 0) != 42 ||
        again.serializeString("Name", "", "") != "Fuzz <&>")
        fuzz::fail("the merged preferences lost what was written");
    return 0;
}

/*
 * Builds the folders and the bundle a fuzz target needs, once, in a static that lives until the
 * program exits. The first call of homeRoot, bundlePath or writeScratchFile makes it, and later
 * calls share it.
 */
#include "fuzz/support/FuzzHome.h"

#include "plugin/midi/ControllerMapping.h"
#include "support/NeutralCharacteristics.h"
#include "support/Sandbox.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fuzz {

namespace {

struct Home {
    Home() {
        std::filesystem::create_directories(home.path("scratch"));
        bundle.writeInfo("1.00", "com.quellmark.Duskvale.Digi.1");
        writeNeutralCharacteristics(bundle.resources());
        // The factory MIDI map: a few controllers on the first parameters.
        ControllerMapping map;
        // Controllers 1 to 19 drive parameters 0 to 18.
        for (int c = 1; c < 20; ++c)
            map.setConnection(c, c - 1);
        if (!map.saveToFile(bundle.resource("MidiControllerMap.qmm")))
            throw std::runtime_error("cannot write the MIDI map");
    }
    // Must stay declared before the bundle, whose path is taken from it; destruction then runs in
    // the reverse order.
    TemporaryHome home{"duskvale-fuzz"};
    TemporaryBundle bundle{home.path("Duskvale.bundle")};
};

Home& home() {
    static Home instance;
    return instance;
}

} // namespace

const std::string& homeRoot() {
    return home().home.root();
}

std::string bundlePath() {
    return home().bundle.root();
}

// Truncates, so repeated inputs under one name reuse one file.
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

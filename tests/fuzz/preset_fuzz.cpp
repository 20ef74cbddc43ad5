// libFuzzer target: any bytes as a whole-plug-in preset file, loaded as the preset menu loads
// it: the current format, else the earlier version's (tag "QDel"), converted. Built twice, with
// seeds of either version. A refused file changes nothing; a taken one leaves every parameter
// within its limits and the engine's output finite.

#include "engine/DuskvalePlugin.h"
#include "fuzz/support/FuzzHome.h"
#include "fuzz/support/FuzzSession.h"
#include "plugin/presets/Preset.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::Session session;
    DuskvalePlugin& plugin = session.plugin();
    std::vector<float> before;
    for (int i = 0; i < plugin.getNumParameters(); ++i)
        before.push_back(plugin.getParameter(i)->getValue());

    Preset preset(fuzz::writeScratchFile("Fuzzed.qmp", data, size));
    if (!plugin.loadPreset(&preset)) {
        for (int i = 0; i < plugin.getNumParameters(); ++i)
            if (plugin.getParameter(i)->getValue() != before[size_t(i)])
                fuzz::fail("a refused preset changed a parameter");
    }
    session.checkParameters();
    session.renderAndCheck(256);
    return 0;
}

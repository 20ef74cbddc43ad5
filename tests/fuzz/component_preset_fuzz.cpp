// libFuzzer target: any bytes as a component preset of any section (the first byte picks the
// section), loaded as the section's preset menu loads it. A file of another section or a
// broken one is refused and changes nothing.

#include "engine/DuskvalePlugin.h"
#include "fuzz/support/FuzzHome.h"
#include "fuzz/support/FuzzSession.h"
#include "plugin/presets/ParameterCollection.h"
#include "plugin/presets/Preset.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    static fuzz::Session session;
    DuskvalePlugin& plugin = session.plugin();
    ParameterCollection* collection = plugin.getCollection(data[0] % cNumComponents);
    std::vector<float> before;
    for (int i = 0; i < plugin.getNumParameters(); ++i)
        before.push_back(plugin.getParameter(i)->getValue());

    Preset preset(fuzz::writeScratchFile("Fuzzed.component", data + 1, size - 1));
    if (!collection->loadPreset(&preset, DuskvalePlugin::cComponentPresetFileVersion)) {
        for (int i = 0; i < plugin.getNumParameters(); ++i)
            if (plugin.getParameter(i)->getValue() != before[size_t(i)])
                fuzz::fail("a refused component preset changed a parameter");
    }
    session.checkParameters();
    session.renderAndCheck(256);
    return 0;
}

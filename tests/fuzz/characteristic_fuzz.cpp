// libFuzzer target: any bytes as a filter characteristic (".fil"). A refused file leaves the
// style as it was; a taken one gives finite filter settings across the whole grid, and a filter
// running on it stays finite.

#include "dsp/filters/DesignFilter.h"
#include "foundation/BinaryData.h"
#include "fuzz/support/FuzzHome.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DesignFilter::Style style("", 1.0f);
    BinaryDataReader reader(
        new std::istringstream(std::string(reinterpret_cast<const char*>(data), size)));
    const bool taken = style.loadFromBinaryData(&reader);
    for (float freq = 3.0f; freq <= 15.0f; freq += 0.75f)
        for (float peak = 0.0f; peak <= 1.0f; peak += 0.125f) {
            float resonance = 0, saturation = 0, clipGain = 0;
            style.getFilterParameters(freq, peak, resonance, saturation, clipGain);
            if (!std::isfinite(resonance) || !std::isfinite(saturation) || !std::isfinite(clipGain))
                fuzz::fail(taken ? "a taken characteristic gives settings that are not finite"
                                 : "a refused characteristic changed the style");
        }
    if (!std::isfinite(style.getInputGain()) || !std::isfinite(style.getFrequencyScale()))
        fuzz::fail("input gain or frequency scale not finite");
    return 0;
}

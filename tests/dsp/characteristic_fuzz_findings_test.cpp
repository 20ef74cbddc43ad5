// Characteristic files the fuzzer found, kept as they were found.

#include "dsp/filters/DesignFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

std::string finding(const std::string& name) {
    const char* source = std::getenv("DUSKVALE_SOURCE_DIR");
    return std::string(source ? source : ".") + "/tests/dsp/fuzz_findings/" + name;
}

} // namespace

// Every value finite, but the saturation table holds +-1.7e38 side by side: their difference is
// Inf, and the interpolated settings were Inf and NaN. Such a file is refused now.
TEST(CharacteristicFuzzFindings, ValuesWhoseDifferenceOverflowsAreRefused) {
    DesignFilter::Style style("", 1.0f);
    ASSERT_FALSE(style.loadFromFile(finding("characteristic_huge_saturation.fil")));
    for (float freq = 2.0f; freq <= 16.0f; freq += 0.5f)
        for (float peak = 0.0f; peak <= 1.0f; peak += 0.1f) {
            float resonance = 0, saturation = 0, clipGain = 0;
            style.getFilterParameters(freq, peak, resonance, saturation, clipGain);
            EXPECT_TRUE(std::isfinite(resonance) && std::isfinite(saturation) &&
                        std::isfinite(clipGain));
            EXPECT_EQ(saturation, 0.0f); // still the neutral characteristic
        }
}

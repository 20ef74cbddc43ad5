// Prints, for each response at two cut-offs, the gain the engine's filter 1 measures for a
// -40 dBFS sine (filter 1 alone against the same path with it off) beside the height of the
// display's schematic curve at that frequency. The curve is a sketch, not a plot, so nothing here
// holds it to the measurement; the table shows how far apart they are.

#include "editor/FilterCurve.h"

#include "engine/DuskvalePlugin.h"
#include "engine/support/SignalMeasures.h"
#include "resources/characteristics/CharacteristicDescriptions.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr double cRate = 44100.0;
constexpr int cBlock = 256;
constexpr int cSettle = 44100;      // every glide has settled
constexpr int cMeasure = 22050;     // the window the tone is measured in
constexpr float cAmplitude = 0.01f; // -40 dBFS
constexpr float cPeak = 0.5f;
const int cSlope = GenericFilter::cSlope12dB;

float naturalOfHz(double hz) {
    return float((std::log2(hz) - FilterParameterSet::cMinFreqLog2) /
                 (FilterParameterSet::cMaxFreqLog2 - FilterParameterSet::cMinFreqLog2));
}

// The left output's amplitude of a sine at hz after the engine settled.
double measure(DuskvalePlugin& plugin, double hz) {
    const int total = cSettle + cMeasure;
    const auto length = static_cast<size_t>(total);
    std::vector<float> in(length), outL(length), outR(length);
    for (int i = 0; i < total; ++i)
        in[size_t(i)] = cAmplitude * float(std::sin(2.0 * M_PI * hz * i / cRate));
    for (int done = 0; done < total; done += cBlock) {
        const int n = std::min(cBlock, total - done);
        float* inputs[2] = {in.data() + done, in.data() + done};
        float* outputs[2] = {outL.data() + done, outR.data() + done};
        plugin.process(inputs, 2, outputs, 2, n);
    }
    return engine_test::toneAmplitude(outL, size_t(cSettle), size_t(total), hz, cRate);
}

TEST(FilterDisplayResponse, PrintsTheMeasuredGainBesideTheDrawnCurve) {
    TemporaryHome home;
    TemporaryBundle bundle{home.path("Duskvale.bundle")};
    for (const characteristics::Description& d : characteristics::shippedCharacteristics()) {
        DesignFilter::Style style("", d.inputGain);
        characteristics::build(d, style);
        ASSERT_TRUE(style.saveToFile(bundle.resources() + "/" + d.name + ".fil"));
    }
    auto plugin = std::make_unique<DuskvalePlugin>();
    plugin->dryLevel.setValue(0.0f, 0);
    plugin->delayLeft.delayTime.setValue(0.0f, 0); // the shortest delay
    plugin->filter2.enabled.setValue(0.0f, 0);
    plugin->filter1.peak.setValue(cPeak, 0);
    plugin->filter1.slope.setValue(float(cSlope), 0);

    const double tones[] = {30, 100, 250, 1000, 2500, 10000};
    std::vector<double> reference;
    plugin->filter1.enabled.setValue(0.0f, 0);
    for (double hz : tones)
        reference.push_back(measure(*plugin, hz));
    plugin->filter1.enabled.setValue(1.0f, 0);

    FilterCurve curve(229, 107, 0.6f, 0.2f, 1.0f);
    curve.peak = cPeak;
    curve.slope = cSlope;
    const char* names[] = {"low-pass", "high-pass", "band-pass"};
    std::printf("Filter 1 alone, characteristic %s, slope 12 dB, peak %.1f, %.0f Hz rate.\n"
                "Gain: -40 dBFS sine, filter on against off. Height: the drawn curve above (+) "
                "or below (-) its level line (y %d of 107), in pixels.\n",
                plugin->filter1.characteristic
                    .convertValueToString(plugin->filter1.characteristic.getValue())
                    .c_str(),
                double(cPeak), cRate, curve.getLevel());
    std::printf("| response | cut-off | tone Hz | x px | gain dB | height px |\n"
                "|---|---|---|---|---|---|\n");
    for (int response = 0; response < 3; ++response) {
        for (double cutOff : {250.0, 2500.0}) {
            plugin->filter1.response.setValue(float(response), 0);
            plugin->filter1.freq.setValue(naturalOfHz(cutOff), 0);
            curve.response = response;
            curve.frequency = naturalOfHz(cutOff);
            for (size_t k = 0; k < std::size(tones); ++k) {
                const double gain = measure(*plugin, tones[k]) / reference[k];
                EXPECT_TRUE(std::isfinite(gain));
                const float x = 229 * naturalOfHz(tones[k]);
                float y = 0;
                char height[32] = "no curve";
                if (curve.getCurveY(x, y))
                    std::snprintf(height, sizeof height, "%+.1f%s", double(curve.getLevel() - y),
                                  y > 107 ? " (below the display)" : "");
                std::printf("| %s | %.0f Hz | %.0f | %.1f | %+.1f | %s |\n", names[response],
                            cutOff, tones[k], double(x), engine_test::toDB(gain), height);
            }
        }
    }
}

} // namespace

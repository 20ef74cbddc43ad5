#pragma once

// The filter characteristics the bundle ships, described in musical terms, and the one place that
// turns a description into a characteristic through the Style's editing operations. The generator
// writes the ".fil" files from these; the tests build the same characteristics in memory.

#include "dsp/Curves.h"
#include "dsp/filters/DesignFilter.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace characteristics {

// One row of the grid: how the filter behaves at one peak setting, at mid frequencies.
struct Voicing {
    float peak;      // 0 .. 1, a multiple of 0.1 (one grid row)
    float resonance; // 0 no peak, 1 on the edge of self-oscillation, above 1 self-oscillating
    // How soon the saturation of the band state tames the resonance, as a multiple of the filter's
    // frequency coefficient (at 44.1 kHz): the same smoothing then holds the resonance at the same
    // level at every cut-off. 0 leaves the resonance to the hard limits of the states.
    float smoothing;
    float clipGain; // drive into the output clip: 0.1 is clean, 1 and more is heavy
};

// How a characteristic leans across the frequency range: resonance and clip gain are scaled by
// the low factors at and below lowHz, by the high factors at and above highHz, and in between
// along the logarithm of the frequency.
struct Tilt {
    float lowHz = 100.0f, highHz = 10000.0f;
    float resonanceLow = 1.0f, resonanceHigh = 1.0f;
    float clipLow = 1.0f, clipHigh = 1.0f;
};

struct Description {
    std::string name;  // the resource is name + ".fil"
    float inputGain;   // the gain the product loads it with
    float clipBalance; // softness of the positive half of the clip curve (1 symmetric)
    Tilt tilt;
    std::vector<Voicing> rows; // from peak 0 to peak 1; the rows between are interpolated
    std::string character;     // what it sounds like
};

// In the order the product loads them. Rows: {peak, resonance, smoothing, clip gain}.
inline const std::vector<Description>& shippedCharacteristics() {
    // clang-format off
    static const std::vector<Description> list = {
        {.name = "Lumo", .inputGain = 1.8f, .clipBalance = 0.6f,
         .tilt = {.lowHz = 100.0f, .highHz = 10000.0f, .resonanceLow = 0.97f, .resonanceHigh = 1.0f,
                  .clipLow = 1.2f, .clipHigh = 0.9f},
         .rows = {{0.0f, 0.00f, 0.00f, 0.15f},
                  {0.5f, 0.55f, 0.30f, 0.18f},
                  {0.9f, 0.96f, 0.40f, 0.24f},
                  {1.0f, 1.06f, 0.45f, 0.30f}},
         .character = "The signature voice: driven a little harder at the input, warm and round, "
                      "with a singing resonance that turns into a soft, sine-like "
                      "self-oscillation at the top of the peak."},
        {.name = "Gentle", .inputGain = 1.0f, .clipBalance = 0.8f,
         .tilt = {.lowHz = 100.0f, .highHz = 10000.0f, .resonanceLow = 0.9f, .resonanceHigh = 0.9f},
         .rows = {{0.0f, 0.00f, 0.00f, 0.10f},
                  {0.5f, 0.30f, 0.80f, 0.10f},
                  {1.0f, 0.62f, 1.00f, 0.11f}},
         .character = "Very smooth and clean: a modest peak that the saturation rounds off early, "
                      "no audible clipping and never any self-oscillation."},
        {.name = "Raw", .inputGain = 1.0f, .clipBalance = 1.0f,
         .tilt = {.lowHz = 100.0f, .highHz = 10000.0f, .clipLow = 1.1f},
         .rows = {{0.0f, 0.00f, 0.00f, 0.60f},
                  {0.5f, 0.60f, 0.00f, 0.90f},
                  {0.9f, 0.98f, 0.00f, 1.30f},
                  {1.0f, 1.15f, 0.00f, 1.60f}},
         .character = "The most distorting: the output clip is driven hard already at low peak, "
                      "the resonance is left to the hard limits of the filter, and at the top it "
                      "screams into a rough self-oscillation."},
        {.name = "Tube", .inputGain = 1.0f, .clipBalance = 0.4f,
         .tilt = {.lowHz = 150.0f, .highHz = 8000.0f, .resonanceLow = 1.0f, .resonanceHigh = 0.85f,
                  .clipLow = 1.3f, .clipHigh = 0.8f},
         .rows = {{0.0f, 0.00f, 0.00f, 0.28f},
                  {0.5f, 0.50f, 0.35f, 0.38f},
                  {1.0f, 0.95f, 0.35f, 0.55f}},
         .character = "Warm and thick: moderate drive that saturates the lows more than the "
                      "highs, and a rounded resonance that darkens towards the top of the range."},
        {.name = "Metal", .inputGain = 1.0f, .clipBalance = 1.0f,
         .tilt = {.lowHz = 200.0f, .highHz = 6000.0f, .resonanceLow = 0.88f, .resonanceHigh = 1.04f,
                  .clipLow = 0.9f, .clipHigh = 1.1f},
         .rows = {{0.0f, 0.00f, 0.00f, 0.35f},
                  {0.5f, 0.70f, 0.00f, 0.50f},
                  {0.9f, 0.95f, 0.00f, 0.75f},
                  {1.0f, 1.08f, 0.00f, 0.90f}},
         .character = "Bright and aggressive: a sharp, ringing resonance that is strongest in the "
                      "highs, clipped hard by the states, and a whistling self-oscillation at "
                      "extreme peak."},
        {.name = "EasyGoing", .inputGain = 1.0f, .clipBalance = 0.7f,
         .tilt = {.lowHz = 100.0f, .highHz = 10000.0f, .resonanceLow = 0.9f, .resonanceHigh = 0.9f},
         .rows = {{0.0f, 0.00f, 0.00f, 0.10f},
                  {0.5f, 0.45f, 0.50f, 0.12f},
                  {1.0f, 0.85f, 0.60f, 0.18f}},
         .character = "Relaxed: more resonance than Gentle, smoothed by the saturation, with a "
                      "light touch of clipping as the peak rises; it never self-oscillates."},
    };
    // clang-format on
    return list;
}

// The plain state-variable filter as a characteristic, for tests: resonance min(peak, 0.999), no
// saturation, the smallest clip gain, as a style without a file has it.
inline const Description& neutralCharacteristic() {
    static const Description neutral = [] {
        Description d{"Neutral", 1.0f, 1.0f, {}, {}, "The plain filter."};
        for (int row = 0; row <= 10; ++row)
            d.rows.push_back(
                {float(row) / 10.0f, std::min(float(row) / 10.0f, 0.999f), 0.0f, 0.1f});
        return d;
    }();
    return neutral;
}

// The filter's frequency coefficient at 44.1 kHz for a cut-off in Hz.
inline float frequencyCoefficient(double hz) {
    return float(
        std::min(0.95, 2.0 * std::sin(std::min(hz / 44100.0, 1.0) * std::numbers::pi / 3.0)));
}

inline float tiltFactor(const Tilt& tilt, double hz, float low, float high) {
    const double t =
        std::clamp(std::log2(hz / tilt.lowHz) / std::log2(tilt.highHz / tilt.lowHz), 0.0, 1.0);
    return float(low + (high - low) * t);
}

// Fills the style from the description: each described row at every grid frequency, then the
// rows between described rows interpolated.
inline void build(const Description& description, DesignFilter::Style& style) {
    style.clipBalance = description.clipBalance;
    const Tilt& tilt = description.tilt;
    const int columns = style.tableSize;
    for (const Voicing& row : description.rows) {
        for (int column = 0; column < columns; ++column) {
            const float freq = style.lowerBound + float(column) / style.getFrequencyScale();
            const double hz = expFreqToFreq(freq);
            const float resonance =
                row.resonance * tiltFactor(tilt, hz, tilt.resonanceLow, tilt.resonanceHigh);
            const float clipGain = row.clipGain * tiltFactor(tilt, hz, tilt.clipLow, tilt.clipHigh);
            const float saturation = row.smoothing * std::min(frequencyCoefficient(hz), 0.3f);
            style.store(freq, row.peak, clipGain, saturation, resonance);
        }
    }
    for (size_t i = 1; i < description.rows.size(); ++i)
        style.interpolateArea(style.rowOf(description.rows[i - 1].peak),
                              style.rowOf(description.rows[i].peak));
}

} // namespace characteristics

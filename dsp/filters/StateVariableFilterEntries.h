#pragma once

#include "dsp/FunctionTable.h"

#include <cstdint>

// The arithmetic from customized lanes to the coefficient entries of a state-variable filter,
// built again for AVX2 (no FMA: the same bits) to serve four runs in one pass.
namespace svf_entries {

// A function table as a lookup reads it, and the range its inputs are limited to.
struct Table {
    const float* samples;
    float inverseStep;
    double offset;
    unsigned int mask;
    float minimum;
    float maximum;

    static Table of(const FunctionTable<float>& table) {
        return {table.getSamples(), table.getInverseStep(), table.getOffset(),
                table.getMask(),    table.getMinimum(),     table.getMaximum()};
    }
};

// What every run of a block shares.
struct Settings {
    Table frequency;
    Table dampLimit;
    Table damp;
    float log2SampleRate;
    float inputScale;
    int stages;
};

// The entry arrays: run r's lanes at 4 r, stage s's damping another s × row further.
struct Targets {
    float* saturation;
    float* clipGain;
    float* outputGain;
    float* frequency;
    float* damping;
    int row;
};

// Eight lanes of inputs: freq and peak, and customize's resonance, saturation and clip gain for
// them.
struct Inputs {
    alignas(32) float freq[8];
    alignas(32) float peak[8];
    alignas(32) float resonance[8];
    alignas(32) float saturation[8];
    alignas(32) float clipGain[8];
};

} // namespace svf_entries

namespace kernels_avx2 {
// Lanes 2 k and 2 k + 1 hold run runs[k]'s lanes 0 (= 1) and 2 (= 3); each run gets its four
// lanes' entries, each lane as the four-lane form computes it. A run may come more than once,
// with the same inputs in each of its places.
void storePairedEntries(const svf_entries::Inputs& in, const svf_entries::Settings& settings,
                        const svf_entries::Targets& targets, const int32_t* runs);
} // namespace kernels_avx2

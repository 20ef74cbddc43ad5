#pragma once

// Random coefficients, states and clips for the filter kernels on interleaved frames, laid out as
// the kernels take them, and runs that cut a slice at odd places.

#include "dsp/FunctionTable.h"
#include "dsp/kernels/SvfKernelsCascade.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace svf_frames {

inline uint32_t bits(float x) {
    uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// The clip of the lanes of laneMask through table, bounded at limit.
inline FramesClip framesClipOf(int laneMask, float limit, const FunctionTable<float>& table,
                               const float* scales, const float* gains) {
    return FramesClip{laneMask,
                      limit,
                      table.getSamples(),
                      table.getOffsetFraction(),
                      table.getOffsetInteger(),
                      table.getInverseStep(),
                      table.getMask(),
                      scales,
                      gains};
}

constexpr int cMax = 256;
// Runs of 0 or 1 samples come to about twice as many as the samples.
constexpr int cMaxRuns = 4 * cMax;
constexpr int cRow = 4 * cMaxRuns; // a damping row: one per stage

// One unit's coefficients (entry 4 r + lane for run r), states and clip.
struct alignas(16) Coefficients {
    float f[4 * cMaxRuns], q[4 * cRow], d[4 * cMaxRuns], scales[4 * cMaxRuns], gains[4 * cMaxRuns];
    float lows[16], bands[16];
    float gain;
    FramesClip clip;

    // Values inside the ranges the filter hands the kernels (without drive: no saturation); the
    // clip on the lanes of laneMask.
    void fill(std::mt19937& random, int laneMask, const FunctionTable<float>& table,
              bool drive = true) {
        std::uniform_real_distribution<float> signal(-2.0f, 2.0f), unit(0.0f, 1.0f);
        for (int e = 0; e < 4 * cMaxRuns; ++e) {
            f[e] = 0.02f + 0.9f * unit(random);
            for (int s = 0; s < 4; ++s)
                q[s * cRow + e] = 2.0f * unit(random) - 0.1f;
            d[e] = drive ? 0.3f * unit(random) : 0.0f;
            scales[e] = 0.1f + 9.9f * unit(random);
            gains[e] = 1.0f / (0.1f + 9.9f * unit(random));
        }
        for (int e = 0; e < 16; ++e) {
            lows[e] = signal(random);
            bands[e] = 0.5f * signal(random);
        }
        gain = 0.5f + unit(random);
        clip = framesClipOf(laneMask, 39.99f, table, scales, gains);
    }
    // After a copy: the clip reads this unit's own gains.
    void pointClipHere() {
        clip.scales = scales;
        clip.gains = gains;
    }
};

// Runs that cut n samples at odd places, with empty runs among them and a 0 after them; one run
// for longest 0.
inline std::vector<int> runsOf(int n, int longest, std::mt19937& random) {
    std::vector<int> runs;
    std::uniform_int_distribution<int> length(0, longest);
    for (int left = n; left > 0;) {
        const int r = longest == 0 ? left : std::min(left, length(random));
        runs.push_back(r);
        left -= r;
    }
    runs.push_back(0);
    return runs;
}

} // namespace svf_frames

#pragma once

#include "dsp/filters/FilterSettingTable.h"

// A characteristic's reading, built again for AVX2 (no FMA: the same bits) to serve eight lanes.
namespace design_filter {
struct Characteristic {
    const FilterSettingTable* resonance; // all three of one grid size
    const FilterSettingTable* saturation;
    const FilterSettingTable* clipGain;
    float lowerBound;
    float frequencyScale;
    int size;
};
} // namespace design_filter

namespace kernels_avx2 {
// Eight lanes of DesignFilter::Style::getFilterParametersLanes, each lane as it computes it.
void readCharacteristic(const design_filter::Characteristic& style, const float* freq,
                        const float* peak, float* resonance, float* saturation, float* clipGain);
} // namespace kernels_avx2

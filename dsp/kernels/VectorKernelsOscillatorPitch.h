#pragma once

#include "dsp/kernels/VectorKernelsConvert.h"
#include "dsp/kernels/VectorKernelsOscillator.h"

namespace vectorkernels {

// What a pitch position selects: the phase increment per sample and the wave with its length.
struct PitchSelection {
    float increment;
    int wave;
    int length;
};

inline PitchSelection selectPitch(const VectorProduceParams& params, float position) {
    const int m = truncateToInt(position);
    const float* table = params.incrementTable;
    const float perLength = table[m] + (position - float(m)) * (table[m + 1] - table[m]);
    const int wave = params.waveTable[m];
    const int length = params.waveLengths[wave];
    return {perLength * float(length), wave, length};
}

} // namespace vectorkernels

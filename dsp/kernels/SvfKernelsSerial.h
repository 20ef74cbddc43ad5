#pragma once

#include "dsp/kernels/SvfKernelsCascade.h"

// Two filter units in series on interleaved frames, in one pass: the first filters in into its
// out, the second filters the first's out into its own. Each unit gets, bit for bit, what
// vectorFilterCascadeFramesFast gives it when the two run one after the other (its output
// frames, its states); in the loop the second unit works on samples the first finished a few
// steps before, so that the two units' serial chains overlap.
struct FramesSerialUnit {
    float* out;
    int stages; // 1 .. 4
    const float* f;
    const float* q;
    int qRow;
    const float* d;
    const int* runs; // the unit's own runs, as for vectorFilterCascadeFramesFast
    float* lows;
    float* bands;
    float gain;
    VectorFilterResponse response;
    const FramesClip* clip; // null for none
};

// in may be first.out; second.out must be neither. Runs the build of the active kernel set
// (KernelSet.h).
void vectorFilterSerialFramesFast(const float* in, const FramesSerialUnit& first,
                                  const FramesSerialUnit& second, int n);

// The builds themselves; they expect the filter mode of the control register set.
namespace kernels_sse2 {
void vectorFilterSerialFrames(const float* in, const FramesSerialUnit& first,
                              const FramesSerialUnit& second, int n);
}
namespace kernels_avx2 {
void vectorFilterSerialFrames(const float* in, const FramesSerialUnit& first,
                              const FramesSerialUnit& second, int n);
}

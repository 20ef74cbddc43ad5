#pragma once

#include "dsp/kernels/SvfKernelsCascade.h"

// Two filter units that share their coefficient runs, each on its own interleaved frames, in one
// pass:
// with AVX2 the eight lanes share one register, on the baseline the two units' chains interleave.
// Each unit gets, bit for bit, what vectorFilterCascadeFramesFast gives it alone.
struct FramesUnit {
    const float* in;
    float* out; // may be in
    const float* f;
    const float* q;
    int qRow;
    const float* d;
    float* lows;
    float* bands;
    float gain;
    VectorFilterResponse response;
    const FramesClip* clip; // not null
    // The unit's own run for each run of the pair (its coefficient entry 4 × entries[r] + lane),
    // or null where the pair's runs are the unit's.
    const int* entries;
};

// stages is 1 .. 4 for both units; runs as for vectorFilterCascadeFramesFast, cut wherever
// either unit's runs are.
void vectorFilterCascadePairFast(const FramesUnit& a, const FramesUnit& b, const int* runs, int n,
                                 int stages);

#define DUSKVALE_PAIR_DECLARATION                                                                  \
    void vectorFilterCascadePair(const FramesUnit& a, const FramesUnit& b, const int* runs, int n, \
                                 int stages)
namespace kernels_sse2 {
DUSKVALE_PAIR_DECLARATION;
}
namespace kernels_avx2 {
DUSKVALE_PAIR_DECLARATION;
}
#undef DUSKVALE_PAIR_DECLARATION

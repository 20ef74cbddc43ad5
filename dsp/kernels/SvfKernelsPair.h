#pragma once

#include "dsp/kernels/SvfKernelsCascade.h"

// Two filter units in one pass, eight lanes (one AVX2 register, two on the baseline). Each unit
// gets, bit for bit, what vectorFilterCascadeFramesFast gives it alone.
struct FramesUnit {
    const float* f;
    const float* q;
    int qRow;
    const float* d;
    float* lows;
    float* bands;
    float gain;
    VectorFilterResponse response;
    const FramesClip* clip; // not null
    // With the pair's runs: the unit's own run for each run of the pair (its coefficient entry
    // 4 × entries[r] + lane), or null where the pair's runs are the unit's. Without: for each
    // sample, the first of its run's entries (sampleEntries).
    const int* entries;
};

// in and out (which may be the same) hold pair frames: eight floats per sample, unit a's four
// lanes first, 32-byte aligned. stages is 1 .. 4 for both units. With runs (as for
// vectorFilterCascadeFramesFast, cut wherever either unit's runs are), each stage keeps its
// coefficients while its run lasts, which suits long runs; with runs null, each unit follows its
// own runs sample by sample, which suits runs of a few samples. Runs the build of the active
// kernel set (KernelSet.h); on the baseline's sixteen registers, two units of more than two
// stages run slower in one pass than one after the other.
void vectorFilterCascadePairFast(const float* in, float* out, const FramesUnit& a,
                                 const FramesUnit& b, const int* runs, int n, int stages);

// For each of n samples, the first coefficient entry of its run: 4 × run.
void sampleEntries(const int* runs, int n, int* entries);

// Pair frames from eight lane blocks (ins[0 .. 3] unit a's, ins[4 .. 7] unit b's) and back.
void interleavePairFramesFast(const float* const* ins, float* frames, int n);
void deinterleavePairFramesFast(const float* frames, float* const* outs, int n);

// The builds themselves; the pair expects the filter mode of the control register set.
#define DUSKVALE_PAIR_DECLARATIONS                                                                 \
    void vectorFilterCascadePair(const float* in, float* out, const FramesUnit& a,                 \
                                 const FramesUnit& b, const int* runs, int n, int stages);         \
    void interleavePairFrames(const float* const* ins, float* frames, int n);                      \
    void deinterleavePairFrames(const float* frames, float* const* outs, int n)
namespace kernels_sse2 {
DUSKVALE_PAIR_DECLARATIONS;
}
namespace kernels_avx2 {
DUSKVALE_PAIR_DECLARATIONS;
}
#undef DUSKVALE_PAIR_DECLARATIONS

#pragma once

#include "dsp/kernels/SvfKernels.h"

// A whole filter unit on interleaved frames (see SvfKernelsFrames.h) in one pass: a drive stage
// (vectorFilterDriveFramesFast), stages - 1 plain stages (vectorFilterFramesFast, stage s taking
// its damping from q + s * qRow and its states from lows + 4 s, bands + 4 s) and, when clip is
// not null, the table clip of clipFramesFast. Every lane of every frame gets, operation for
// operation, what those kernels give one after another.
//
// The stages run as a wavefront: in one loop step stage s works on sample t - s, so that the
// stages' serial chains overlap instead of following one another.

struct FramesClip {
    int laneMask;
    float limit;
    const float* table;
    float frac;
    int offset;
    float invStep;
    unsigned int mask;
    const float* scales;
    const float* gains;
};

// stages is 1 .. 4; in and out may be the same frames. Runs the build of the active kernel set
// (KernelSet.h).
void vectorFilterCascadeFramesFast(const float* in, float* out, int n, int stages, const float* f,
                                   const float* q, int qRow, const float* d, const int* runs,
                                   float* lows, float* bands, float gain,
                                   VectorFilterResponse response, const FramesClip* clip);

// The builds themselves; they expect the filter mode of the control register set.
#define DUSKVALE_CASCADE_DECLARATION                                                               \
    void vectorFilterCascadeFrames(const float* in, float* out, int n, int stages, const float* f, \
                                   const float* q, int qRow, const float* d, const int* runs,      \
                                   float* lows, float* bands, float gain,                          \
                                   VectorFilterResponse response, const FramesClip* clip)
namespace kernels_sse2 {
DUSKVALE_CASCADE_DECLARATION;
}
namespace kernels_avx2 {
DUSKVALE_CASCADE_DECLARATION;
}
#undef DUSKVALE_CASCADE_DECLARATION

#pragma once

#include "dsp/kernels/SvfKernels.h"

// The four-lane state-variable filter on interleaved frames: frame i holds sample i of filters
// 0 .. 3 in frames[4 i .. 4 i + 3], 16-byte aligned. A cascade of stages then runs on the frames
// without transposing its signal at every stage. Each lane computes, operation for operation,
// what vectorFilterParallelFast and vectorFilterDriveParallelFast compute for it, and like them
// these kernels set the thread's SSE control register to flush-to-zero and denormals-are-zero
// (0x9FC0) and leave it so. Coefficients and runs are laid out as for those kernels.

// frames[4 i + k] = ins[k][i] for i < n.
void interleaveFrames(const float* const* ins, float* frames, int n);
// outs[k][i] = frames[4 i + k] for i < n.
void deinterleaveFrames(const float* frames, float* const* outs, int n);

// in and out may be the same frames.
void vectorFilterFramesFast(const float* in, float* out, int n, const float* f, const float* q,
                            const int* runs, float* lows, float* bands,
                            VectorFilterResponse response);
void vectorFilterDriveFramesFast(const float* in, float* out, int n, const float* f, const float* q,
                                 const float* d, const int* runs, float* lows, float* bands,
                                 float gain, VectorFilterResponse response);

// The table clip of vectorConvertBlockScaledRunsFast after vectorLimitScaledRunsFast, per lane, in
// place: for the lanes whose bit is set in laneMask,
//   frame = T(min(bound, max(-bound, frame)) scale) gain,
// with scale = scales[4 r + k], gain = gains[4 r + k], bound = limit / scale, and T the table read
// as that kernel reads it (table, frac, offset, invStep, mask). Like that kernel, each group of
// four samples takes run r of its first sample. Other lanes keep their values.
void clipFramesFast(float* frames, int n, int laneMask, float limit, const float* table, float frac,
                    int offset, float invStep, unsigned int mask, const float* scales,
                    const float* gains, const int* runs);

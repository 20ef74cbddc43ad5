/*
 * Spreads a run table into one coefficient entry per sample, and hands the pair frames'
 * transposition to the AVX2 or SSE2 build that activeKernelSet() selects.
 */
#include "dsp/kernels/SvfKernelsPair.h"

#include "dsp/kernels/KernelSet.h"

#include <algorithm>

void sampleEntries(const int* runs, int n, int* entries) {
    // Runs {2, 3} with n = 4 give 0, 0, 4, 4; an empty run writes nothing but still counts in r.
    for (int i = 0, r = 0; i < n; ++r)
        for (const int end = std::min(n, i + runs[r]); i < end; ++i)
            entries[i] = 4 * r;
}

void interleavePairFramesFast(const float* const* ins, float* frames, int n) {
    if (activeKernelSet() == KernelSet::Avx2)
        kernels_avx2::interleavePairFrames(ins, frames, n);
    else
        kernels_sse2::interleavePairFrames(ins, frames, n);
}

void deinterleavePairFramesFast(const float* frames, float* const* outs, int n) {
    if (activeKernelSet() == KernelSet::Avx2)
        kernels_avx2::deinterleavePairFrames(frames, outs, n);
    else
        kernels_sse2::deinterleavePairFrames(frames, outs, n);
}

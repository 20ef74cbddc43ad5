/*
 * Entry points of the frame kernels: each puts the thread's SSE control register into the filter
 * mode, picks the build for the active kernel set and hands its arguments on unchanged. The mode
 * comes first because the builds expect it and do not set it themselves.
 */
#include "dsp/kernels/SvfKernelsCascade.h"

#include "dsp/kernels/KernelSet.h"
#include "dsp/kernels/SvfKernelsPair.h"
#include "dsp/kernels/SvfKernelsSerial.h"

#include <xmmintrin.h>

namespace {

// Flush-to-zero and denormals-are-zero, every exception masked, rounding to nearest: the mode
// of the frame kernels.
constexpr unsigned int cFilterControlRegister = 0x9FC0;

} // namespace

namespace {
// Writes the whole register, so rounding and exception masks are fixed along with the denormal
// bits: 0x8000 flush-to-zero + 0x0040 denormals-are-zero + 0x1F80 masks = 0x9FC0. The register
// belongs to the calling thread and is not restored afterwards.
void setFilterMode() {
    // Reading the register is cheaper than writing it; most calls find it set already.
    if (_mm_getcsr() != cFilterControlRegister)
        _mm_setcsr(cFilterControlRegister);
}
} // namespace

void vectorFilterCascadeFramesFast(const float* in, float* out, int n, int stages, const float* f,
                                   const float* q, int qRow, const float* d, const int* runs,
                                   float* lows, float* bands, float gain,
                                   VectorFilterResponse response, const FramesClip* clip) {
    setFilterMode();
    // Looked up on each call, so a switch by useKernelSet takes effect from the next call on. Both
    // builds share one signature, which lets a single pointer type hold either.
    auto* run = activeKernelSet() == KernelSet::Avx2 ? kernels_avx2::vectorFilterCascadeFrames
                                                     : kernels_sse2::vectorFilterCascadeFrames;
    run(in, out, n, stages, f, q, qRow, d, runs, lows, bands, gain, response, clip);
}

void vectorFilterCascadePairFast(const float* in, float* out, const FramesUnit& a,
                                 const FramesUnit& b, const int* runs, int n, int stages) {
    // The mode must be set on this path too, as a thread may come here first.
    setFilterMode();
    auto* run = activeKernelSet() == KernelSet::Avx2 ? kernels_avx2::vectorFilterCascadePair
                                                     : kernels_sse2::vectorFilterCascadePair;
    run(in, out, a, b, runs, n, stages);
}

void vectorFilterSerialFramesFast(const float* in, const FramesSerialUnit& first,
                                  const FramesSerialUnit& second, int n) {
    setFilterMode();
    auto* run = activeKernelSet() == KernelSet::Avx2 ? kernels_avx2::vectorFilterSerialFrames
                                                     : kernels_sse2::vectorFilterSerialFrames;
    run(in, first, second, n);
}

// The wavefront unit, built once per instruction set: this file is the baseline's, and
// SvfKernelsCascadeAvx2.cpp compiles it again for AVX2 under another namespace.
#include "dsp/kernels/SvfKernelsCascade.h"

#include "dsp/kernels/SvfKernelsWavefront.h"

#include <algorithm>

namespace {

// Turns the three choices into compile-time constants, so the sample loop need not test them. The
// unnamed namespace matters: with external linkage, the linker could merge the same instantiation
// from the two builds, and the baseline might then run AVX2 code.
template <int Stages, int Response, int Clip>
void cascade(const float* in, float* out, int n, const float* f, const float* q, int qRow,
             const float* d, const int* runs, float* lows, float* bands, float gain,
             const FramesClip* clip) {
    // Local objects whose address never escapes: their vectors stay in registers.
    if (svf_wavefront::shortRuns(runs, n)) {
        // The last template argument records the shortRuns answer, which is settled once for the
        // whole call.
        svf_wavefront::Unit<Stages, Response, Clip, true> unit(in, out, f, q, qRow, d, runs, lows,
                                                               bands, gain, clip);
        svf_wavefront::run(unit, n);
    } else {
        svf_wavefront::Unit<Stages, Response, Clip, false> unit(in, out, f, q, qRow, d, runs, lows,
                                                                bands, gain, clip);
        svf_wavefront::run(unit, n);
    }
}

// Clip is 0 for no lane, 1 for some lanes and 2 for all four.
template <int Stages, int Response>
void withClip(const float* in, float* out, int n, const float* f, const float* q, int qRow,
              const float* d, const int* runs, float* lows, float* bands, float gain,
              const FramesClip* clip) {
    // Only the low four bits count: 0x5 gives the mixed variant, 0xF the full one, and 0x10 none.
    // A null clip also gives 0, so variants 1 and 2 always receive a valid pointer.
    const int lanes = clip ? clip->laneMask & 0xF : 0;
    if (lanes == 0)
        cascade<Stages, Response, 0>(in, out, n, f, q, qRow, d, runs, lows, bands, gain, clip);
    else if (lanes == 0xF)
        cascade<Stages, Response, 2>(in, out, n, f, q, qRow, d, runs, lows, bands, gain, clip);
    else
        cascade<Stages, Response, 1>(in, out, n, f, q, qRow, d, runs, lows, bands, gain, clip);
}

// Any response other than 0 or 1 becomes 2, the band-pass: a value of 7 runs the same code as 2.
// With three responses, three clip variants and two run variants, each stage count instantiates 18
// units, 72 in all.
template <int Stages>
void withResponse(const float* in, float* out, int n, const float* f, const float* q, int qRow,
                  const float* d, const int* runs, float* lows, float* bands, float gain,
                  VectorFilterResponse response, const FramesClip* clip) {
    if (response == 0)
        withClip<Stages, 0>(in, out, n, f, q, qRow, d, runs, lows, bands, gain, clip);
    else if (response == 1)
        withClip<Stages, 1>(in, out, n, f, q, qRow, d, runs, lows, bands, gain, clip);
    else
        withClip<Stages, 2>(in, out, n, f, q, qRow, d, runs, lows, bands, gain, clip);
}

} // namespace

#ifndef DUSKVALE_KERNEL_SET
#define DUSKVALE_KERNEL_SET kernels_sse2
#endif

void DUSKVALE_KERNEL_SET::vectorFilterCascadeFrames(const float* in, float* out, int n, int stages,
                                                    const float* f, const float* q, int qRow,
                                                    const float* d, const int* runs, float* lows,
                                                    float* bands, float gain,
                                                    VectorFilterResponse response,
                                                    const FramesClip* clip) {
    // Leaves before runs is looked at, with output and filter states untouched.
    if (n <= 0)
        return;
    // The clamp makes 0 or less run one stage and 5 or more run four, so the default case means
    // exactly four. Each case turns the run-time count into a template argument.
    switch (std::clamp(stages, 1, 4)) {
    case 1:
        withResponse<1>(in, out, n, f, q, qRow, d, runs, lows, bands, gain, response, clip);
        break;
    case 2:
        withResponse<2>(in, out, n, f, q, qRow, d, runs, lows, bands, gain, response, clip);
        break;
    case 3:
        withResponse<3>(in, out, n, f, q, qRow, d, runs, lows, bands, gain, response, clip);
        break;
    default:
        withResponse<4>(in, out, n, f, q, qRow, d, runs, lows, bands, gain, response, clip);
        break;
    }
}

/*
 * Forwards each delay-line loop to its AVX2 or SSE2 build, asking for the active kernel set on
 * every call.
 */
#include "engine/DelayLineKernels.h"

#include "dsp/kernels/KernelSet.h"

namespace {

// Any set other than Avx2 falls back to the SSE2 build.
bool wide() {
    return activeKernelSet() == KernelSet::Avx2;
}

} // namespace

void delayCrossfade(float* out, const float* a, const float* b, const float* g, int n) {
    (wide() ? kernels_avx2::delayCrossfade : kernels_sse2::delayCrossfade)(out, a, b, g, n);
}

// The count returned depends on the active set: n = 30 gives 24 with AVX2 and 28 with SSE2, so the
// caller must finish from the returned index.
int delayReadTape(float* out, const float* s, int n, const float* ring, int N, int base, float rate,
                  float lo, float hi) {
    return (wide() ? kernels_avx2::delayReadTape : kernels_sse2::delayReadTape)(out, s, n, ring, N,
                                                                                base, rate, lo, hi);
}

// limit also runs on in-range samples that share a group with an outlier, and on leftovers, so it
// must return those unchanged.
void delayStoreLimited(float* to, const float* from, int n, float ringKnee, float (*limit)(float)) {
    (wide() ? kernels_avx2::delayStoreLimited : kernels_sse2::delayStoreLimited)(to, from, n,
                                                                                 ringKnee, limit);
}

// low and band carry the state in and out, so successive calls continue one recurrence.
void delaySmooth(const float* in, float* out, double f, double q, double& low, double& band,
                 int n) {
    (wide() ? kernels_avx2::delaySmooth : kernels_sse2::delaySmooth)(in, out, f, q, low, band, n);
}

void delaySmoothHeld(float x, float* out, double f, double q, double& low, double& band, int n) {
    (wide() ? kernels_avx2::delaySmoothHeld : kernels_sse2::delaySmoothHeld)(x, out, f, q, low,
                                                                             band, n);
}

void delaySmoothHeldPair(const float x[2], float* const out[2], const double f[2],
                         const double q[2], double low[2], double band[2], int n) {
    (wide() ? kernels_avx2::delaySmoothHeldPair : kernels_sse2::delaySmoothHeldPair)(x, out, f, q,
                                                                                     low, band, n);
}

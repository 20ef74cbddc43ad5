#pragma once

// The delay line's vector loops, built for the SSE2 baseline and again for AVX2 (see
// dsp/kernels/KernelSet.h); the plain names run the active set. Each lane computes what the
// scalar form computes for its sample, so both sets give the same bits.

// out = g a + (1 - g) b, sample by sample.
void delayCrossfade(float* out, const float* a, const float* b, const float* g, int n);
// The tape read of DelayLine for the samples 0 .. m - 1 of a block, m the largest multiple of the
// set's width (four or eight) up to n; returns m. base is the write position plus N, s the smoothed
// delay in ms, rate the samples per ms and lo, hi the bounds of the delay in samples.
int delayReadTape(float* out, const float* s, int n, const float* ring, int N, int base, float rate,
                  float lo, float hi);
// to[i] = limit(from[i]), where limit leaves every sample within +-ringKnee as it is.
void delayStoreLimited(float* to, const float* from, int n, float ringKnee, float (*limit)(float));

// The delay-time smoother's recurrence over n finite inputs (DelayLine's filterSimple):
// low += f band, band += f (x - q band - low), out = float(low); Held: every input is x.
void delaySmooth(const float* in, float* out, double f, double q, double& low, double& band, int n);
void delaySmoothHeld(float x, float* out, double f, double q, double& low, double& band, int n);
// delaySmoothHeld for two smoothers at once (values, outputs and states of each in its index).
void delaySmoothHeldPair(const float x[2], float* const out[2], const double f[2],
                         const double q[2], double low[2], double band[2], int n);

#define DUSKVALE_DELAY_KERNELS                                                                     \
    void delayCrossfade(float* out, const float* a, const float* b, const float* g, int n);        \
    int delayReadTape(float* out, const float* s, int n, const float* ring, int N, int base,       \
                      float rate, float lo, float hi);                                             \
    void delayStoreLimited(float* to, const float* from, int n, float ringKnee,                    \
                           float (*limit)(float));                                                 \
    void delaySmooth(const float* in, float* out, double f, double q, double& low, double& band,   \
                     int n);                                                                       \
    void delaySmoothHeld(float x, float* out, double f, double q, double& low, double& band,       \
                         int n);                                                                   \
    void delaySmoothHeldPair(const float x[2], float* const out[2], const double f[2],             \
                             const double q[2], double low[2], double band[2], int n)
namespace kernels_sse2 {
DUSKVALE_DELAY_KERNELS;
}
namespace kernels_avx2 {
DUSKVALE_DELAY_KERNELS;
}
#undef DUSKVALE_DELAY_KERNELS

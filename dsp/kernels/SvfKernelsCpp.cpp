/*
 * Runs a state-variable filter sample by sample in scalar code, for one signal or for four
 * independent ones. The public functions are thin wrappers over filterOne: they fix at compile
 * time whether the cubic drive term exists, and set the stride through the coefficient tables. The
 * low and band state belongs to the caller and carries the filter from one call to the next.
 */
#include "dsp/kernels/SvfKernels.h"

#include <algorithm>

namespace {

// Far above the denormal range (about 1.2e-38), yet lost to rounding beside band values of
// ordinary size, so it matters only near silence.
constexpr float cDenormalOffset = 1e-24f;

// Written as the SSE minimum and maximum compute it; a NaN state comes out at +limit, so one bad
// input sample cannot stick in the filter.
inline float clampState(float v, float limit) {
    return v < -limit ? -limit : (v < limit ? v : limit);
}

inline float cube(float b) {
    return b * b * b;
}

// One filter over n samples; stride is the distance between one run's coefficient and the next.
template <bool Drive>
void filterOne(const float* in, float* out, int n, const float* f, const float* q, const float* d,
               int stride, const int* runs, float& low, float& band, float gain,
               VectorFilterResponse response) {
    float L = low, B = band;
    int i = 0;
    // The run lengths must add up to at least n. An empty run covers no sample but still has a
    // coefficient slot: {3, 0, 5} with n = 6 gives samples 0 to 2 slot 0 and samples 3 to 5 slot
    // 2.
    for (int r = 0; i < n; ++r) {
        const int end = i + std::min(runs[r], n - i);
        const float fc = f[r * stride], qc = q[r * stride];
        const float dc = Drive ? d[r * stride] : 0.0f;
        for (; i < end; ++i) {
            const float x = Drive ? gain * in[i] : in[i];
            // Three passes over the same input sample, each starting from the low and band the
            // last one left; each drive term cubes the band from before its own pass.
            float L1 = (B - cDenormalOffset) * fc + L;
            float B1 = ((x - qc * B) - L1) * fc;
            if (Drive)
                B1 = B1 - dc * cube(B);
            B1 = B1 + B;
            float L2 = fc * B1 + L1;
            float B2 = ((x - qc * B1) - L2) * fc;
            if (Drive)
                B2 = B2 - dc * cube(B1);
            B2 = B2 + B1;
            float L3 = fc * B2 + L2;
            float H = (x - qc * B2) - L3;
            float B3 = fc * H;
            if (Drive)
                B3 = B3 - dc * cube(B2);
            B3 = B3 + cDenormalOffset + B2;
            B = clampState(B3, cVectorFilterBandLimit);
            L = clampState(L3, cVectorFilterLowLimit);
            // The low and band outputs are the clamped states; the high output is not clamped.
            out[i] = response == 0 ? L : (response == 1 ? H : B);
        }
    }
    low = L;
    band = B;
}

} // namespace

void vectorFilterCpp(const float* in, float* out, int n, const float* f, const float* q,
                     const int* runs, float& low, float& band, VectorFilterResponse response) {
    filterOne<false>(in, out, n, f, q, nullptr, 1, runs, low, band, 1.0f, response);
}

void vectorFilterDriveCpp(const float* in, float* out, int n, const float* f, const float* q,
                          const float* d, const int* runs, float& low, float& band, float gain,
                          VectorFilterResponse response) {
    filterOne<true>(in, out, n, f, q, d, 1, runs, low, band, gain, response);
}

void vectorFilterParallelCpp(const float** ins, float** outs, int n, const float* f, const float* q,
                             const int* runs, float* lows, float* bands,
                             VectorFilterResponse response) {
    // With stride 4, f + k makes run r read f[4 r + k]. The filters run one after another, so
    // outs[k] must not overlap a later filter's input.
    for (int k = 0; k < 4; ++k)
        filterOne<false>(ins[k], outs[k], n, f + k, q + k, nullptr, 4, runs, lows[k], bands[k],
                         1.0f, response);
}

void vectorFilterDriveParallelCpp(const float** ins, float** outs, int n, const float* f,
                                  const float* q, const float* d, const int* runs, float* lows,
                                  float* bands, float gain, VectorFilterResponse response) {
    for (int k = 0; k < 4; ++k)
        filterOne<true>(ins[k], outs[k], n, f + k, q + k, d + k, 4, runs, lows[k], bands[k], gain,
                        response);
}

#pragma once

// One sample of one state-variable stage in four lanes, shared by the parallel, frame and
// wavefront kernels so that all of them compute it with the same operations. Header-only and of
// internal linkage, so that each instruction-set build of a kernel gets its own copy.

#include "dsp/kernels/SvfKernels.h"

#include <xmmintrin.h>

namespace {
namespace svf_step {

inline __m128 add(__m128 a, __m128 b) {
    return _mm_add_ps(a, b);
}
inline __m128 sub(__m128 a, __m128 b) {
    return _mm_sub_ps(a, b);
}
inline __m128 mul(__m128 a, __m128 b) {
    return _mm_mul_ps(a, b);
}
inline __m128 min(__m128 a, __m128 b) {
    return _mm_min_ps(a, b);
}
inline __m128 max(__m128 a, __m128 b) {
    return _mm_max_ps(a, b);
}

// Three steps of the two-pole recursion on input x with frequency fc and damping qc; with Drive
// each band update subtracts dc times the cube of the band state. The states are clamped to the
// limits (+-bandLimit, +-lowLimit, as vectors of V) after the sample; they are the low and
// band outputs, and the high output is returned. V is __m128 or a wider vector with the same
// operations (add, sub, mul, min, max, found by its own namespace).
template <bool Drive, class V>
inline __attribute__((always_inline)) V step(V x, V& L, V& B, V fc, V qc, V dc, V bandLimit,
                                             V lowLimit, V negBandLimit, V negLowLimit) {
    auto bandStep = [&](V lowNow, V bandNow) {
        V v = mul(sub(sub(x, mul(qc, bandNow)), lowNow), fc);
        if (Drive)
            v = sub(v, mul(dc, mul(mul(bandNow, bandNow), bandNow)));
        return add(v, bandNow);
    };
    V L1 = add(mul(B, fc), L);
    V B1 = bandStep(L1, B);
    V L2 = add(mul(fc, B1), L1);
    V B2 = bandStep(L2, B1);
    V L3 = add(mul(fc, B2), L2);
    V H = sub(sub(x, mul(qc, B2)), L3);
    V B3 = mul(fc, H);
    if (Drive)
        B3 = sub(B3, mul(dc, mul(mul(B2, B2), B2)));
    B3 = add(B3, B2);
    B = max(min(B3, bandLimit), negBandLimit);
    L = max(min(L3, lowLimit), negLowLimit);
    return H;
}

// One sample in four lanes; returns the output that Response selects (0 low, 1 high, else
// band).
template <bool Drive, int Response>
inline __attribute__((always_inline)) __m128 sample(__m128 x, __m128& L, __m128& B, __m128 fc,
                                                    __m128 qc, __m128 dc) {
    const __m128 H =
        step<Drive>(x, L, B, fc, qc, dc, _mm_set1_ps(cVectorFilterBandLimit),
                    _mm_set1_ps(cVectorFilterLowLimit), _mm_set1_ps(-cVectorFilterBandLimit),
                    _mm_set1_ps(-cVectorFilterLowLimit));
    return Response == 0 ? L : (Response == 1 ? H : B);
}

// For the wavefront loop over runs: the first step after t at which some stage enters a new run
// (stage s's run ends at end[s]), a clip stage after the stages takes the coefficients of a new
// group of four (its run ends at clipEnd), or stages start or stop working.
inline __attribute__((always_inline)) int nextEvent(const int* end, int stages, bool clip,
                                                    int clipEnd, int t, int n) {
    constexpr int never = 1 << 30;
    const int pipeline = stages + (clip ? 1 : 0);
    int next = never;
    for (int s = 0; s < stages; ++s)
        if (end[s] < n)
            next = next < end[s] + s ? next : end[s] + s;
    if (clip) {
        const int group = (clipEnd + 3) & ~3;
        if (group < n && group + stages < next)
            next = group + stages;
    }
    if (t < pipeline - 1 && pipeline - 1 < next)
        next = pipeline - 1;
    if (t < n && n < next)
        next = n;
    return next > t + 1 ? next : t + 1;
}

// Whether sample u (of n) of a stage lies past its run, which ends at end; if so, moves end and
// index on to the run that holds u.
inline __attribute__((always_inline)) bool enterRun(int u, int n, const int* runs, int& end,
                                                    int& index) {
    if (u < 0 || u >= n || u < end)
        return false;
    while (u >= end)
        end += runs[++index];
    return true;
}

} // namespace svf_step
} // namespace

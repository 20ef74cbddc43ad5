#pragma once

// One sample of one state-variable stage in four lanes, shared by the parallel, frame and
// wavefront kernels so that all of them compute it with the same operations. Header-only and of
// internal linkage, so that each instruction-set build of a kernel gets its own copy.

#include "dsp/kernels/SvfKernels.h"

#include <xmmintrin.h>

namespace {
namespace svf_step {

// Three steps of the two-pole recursion on input x with frequency fc and damping qc; with Drive
// each band update subtracts dc times the cube of the band state. The states are clamped after
// the sample. Returns the output that Response selects (0 low, 1 high, else band).
template <bool Drive, int Response>
inline __attribute__((always_inline)) __m128 sample(__m128 x, __m128& L, __m128& B, __m128 fc,
                                                    __m128 qc, __m128 dc) {
    const __m128 bandLimit = _mm_set1_ps(cVectorFilterBandLimit);
    const __m128 lowLimit = _mm_set1_ps(cVectorFilterLowLimit);
    const __m128 negBandLimit = _mm_set1_ps(-cVectorFilterBandLimit);
    const __m128 negLowLimit = _mm_set1_ps(-cVectorFilterLowLimit);
    auto bandStep = [&](__m128 lowNow, __m128 bandNow) {
        __m128 v = _mm_mul_ps(_mm_sub_ps(_mm_sub_ps(x, _mm_mul_ps(qc, bandNow)), lowNow), fc);
        if (Drive)
            v = _mm_sub_ps(v, _mm_mul_ps(dc, _mm_mul_ps(_mm_mul_ps(bandNow, bandNow), bandNow)));
        return _mm_add_ps(v, bandNow);
    };
    __m128 L1 = _mm_add_ps(_mm_mul_ps(B, fc), L);
    __m128 B1 = bandStep(L1, B);
    __m128 L2 = _mm_add_ps(_mm_mul_ps(fc, B1), L1);
    __m128 B2 = bandStep(L2, B1);
    __m128 L3 = _mm_add_ps(_mm_mul_ps(fc, B2), L2);
    __m128 H = _mm_sub_ps(_mm_sub_ps(x, _mm_mul_ps(qc, B2)), L3);
    __m128 B3 = _mm_mul_ps(fc, H);
    if (Drive)
        B3 = _mm_sub_ps(B3, _mm_mul_ps(dc, _mm_mul_ps(_mm_mul_ps(B2, B2), B2)));
    B3 = _mm_add_ps(B3, B2);
    B = _mm_max_ps(_mm_min_ps(B3, bandLimit), negBandLimit);
    L = _mm_max_ps(_mm_min_ps(L3, lowLimit), negLowLimit);
    return Response == 0 ? L : (Response == 1 ? H : B);
}

} // namespace svf_step
} // namespace

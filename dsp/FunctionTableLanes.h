#pragma once

// FunctionTable::lookup in four SSE lanes, each lane computed as the scalar lookup computes it,
// so coefficient sets of four filters come out of one pass to the bit.

#include "dsp/FunctionTable.h"

#include <emmintrin.h>
#include <xmmintrin.h>

namespace functiontable {

// !(x >= lo) ? lo : (x < hi ? x : hi) in each lane: NaN gives lo.
inline __m128 limitLanes(__m128 x, __m128 lo, __m128 hi) {
    __m128 inside = _mm_cmpge_ps(x, lo);
    return _mm_or_ps(_mm_and_ps(inside, _mm_min_ps(x, hi)), _mm_andnot_ps(inside, lo));
}

// inside: every x lies within the table's range (as limitLanes leaves it), so no position is
// beyond the int range and the top end needs no care.
template <bool inside = false>
inline __m128 lookupLanes(const FunctionTable<float>& table, __m128 x) {
    // float(double(x * inverseStep) - offset), two lanes at a time in double precision.
    const __m128 scaled = _mm_mul_ps(x, _mm_set1_ps(table.getInverseStep()));
    const __m128d offset = _mm_set1_pd(table.getOffset());
    const __m128 low = _mm_cvtpd_ps(_mm_sub_pd(_mm_cvtps_pd(scaled), offset));
    const __m128 high =
        _mm_cvtpd_ps(_mm_sub_pd(_mm_cvtps_pd(_mm_movehl_ps(scaled, scaled)), offset));
    const __m128 position = _mm_movelh_ps(low, high);
    // truncateToInt: the conversion gives 0x80000000 for NaN and beyond either end; the top end
    // takes INT_MAX instead (NaN and the bottom both land on entry 0 after the mask).
    __m128i k = _mm_cvttps_epi32(position);
    if constexpr (!inside) {
        const __m128 top = _mm_cmpge_ps(position, _mm_set1_ps(2147483648.0f));
        k = _mm_or_si128(_mm_andnot_si128(_mm_castps_si128(top), k),
                         _mm_and_si128(_mm_castps_si128(top), _mm_set1_epi32(2147483647)));
    }
    const __m128 fraction = _mm_sub_ps(position, _mm_cvtepi32_ps(k));
    alignas(16) int at[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(at),
                    _mm_and_si128(k, _mm_set1_epi32(int(table.getMask()))));
    // Each lane's two neighbouring samples in one load.
    const float* s = table.getSamples();
    auto pair = [s](int i) {
        return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + i)));
    };
    const __m128 low01 = _mm_movelh_ps(pair(at[0]), pair(at[1]));  // a0 b0 a1 b1
    const __m128 high23 = _mm_movelh_ps(pair(at[2]), pair(at[3])); // a2 b2 a3 b3
    const __m128 a = _mm_shuffle_ps(low01, high23, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 b = _mm_shuffle_ps(low01, high23, _MM_SHUFFLE(3, 1, 3, 1));
    return _mm_add_ps(a, _mm_mul_ps(fraction, _mm_sub_ps(b, a)));
}

} // namespace functiontable

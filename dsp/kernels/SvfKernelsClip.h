#pragma once

// The table clip of one interleaved frame, shared by the clip kernel and the cascade that runs it
// as its last stage. Header-only and of internal linkage, so that each instruction-set build of
// a kernel gets its own copy: the linker can never hand an AVX2 copy to the baseline.

#include <climits>
#include <emmintrin.h>
#include <immintrin.h>
#include <xmmintrin.h>

namespace {
namespace svf_clip {

// Rounds down as the conversion under round-down rounding does, without switching the rounding
// mode: truncate, then step down where that went up. The out-of-range result 0x80000000 is left
// as the conversion leaves it.
inline __m128i floorToInt(__m128 x) {
    const __m128i indefinite = _mm_set1_epi32(INT_MIN);
    __m128i k = _mm_cvttps_epi32(x);
    __m128i up = _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(k), x));
    up = _mm_andnot_si128(_mm_cmpeq_epi32(k, indefinite), up);
    return _mm_add_epi32(k, up); // up is -1 where the truncation went up
}

// What a clip needs besides the frame: the table read, and one run's scale, gain and bounds.
struct Table {
    __m128 invStep, frac;
    __m128i offset, mask;
    const float* samples;
};

struct Run {
    __m128 scale, gain, hi, lo;
};

// Each run's own bound: a run with a small gain may swing further than one with a large.
inline Run loadRun(__m128 limit, const float* scales, const float* gains, int run) {
    Run r;
    r.scale = _mm_load_ps(scales + 4 * run);
    r.gain = _mm_load_ps(gains + 4 * run);
    r.hi = _mm_div_ps(limit, r.scale);
    r.lo = _mm_sub_ps(_mm_setzero_ps(), r.hi);
    return r;
}

// T(min(hi, max(lo, raw)) scale) gain, every lane.
inline __m128 clip(__m128 raw, const Run& run, const Table& table) {
    __m128 x = _mm_min_ps(run.hi, _mm_max_ps(run.lo, raw));
    x = _mm_sub_ps(_mm_mul_ps(_mm_mul_ps(x, run.scale), table.invStep), table.frac);
    const __m128i k = floorToInt(x);
    const __m128 t = _mm_sub_ps(x, _mm_cvtepi32_ps(k));
    const __m128i e = _mm_and_si128(_mm_sub_epi32(k, table.offset), table.mask);
#ifdef __AVX2__
    // Each entry and the one after it, gathered.
    const __m128 a = _mm_i32gather_ps(table.samples, e, 4);
    const __m128 b = _mm_i32gather_ps(table.samples + 1, e, 4);
#else
    alignas(16) int entries[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(entries), e);
    // Read back from memory: four loads are fewer instructions than four extractions.
    const volatile int* at = entries;
    const float* samples = table.samples;
    auto pair = [samples](int e) {
        return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(samples + e)));
    };
    __m128 p01 = _mm_unpacklo_ps(pair(at[0]), pair(at[1])); // lo0 lo1 hi0 hi1
    __m128 p23 = _mm_unpacklo_ps(pair(at[2]), pair(at[3])); // lo2 lo3 hi2 hi3
    __m128 a = _mm_movelh_ps(p01, p23);
    __m128 b = _mm_movehl_ps(p23, p01);
#endif
    return _mm_mul_ps(_mm_add_ps(a, _mm_mul_ps(t, _mm_sub_ps(b, a))), run.gain);
}

// All ones in the lanes whose bit is clear in laneMask: those keep their value.
inline __m128 keptLanes(int laneMask) {
    const __m128i laneBits = _mm_set_epi32(8, 4, 2, 1);
    return _mm_castsi128_ps(
        _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(laneMask), laneBits), _mm_setzero_si128()));
}

inline __m128 blendKept(__m128 keep, __m128 raw, __m128 clipped) {
    return _mm_or_ps(_mm_and_ps(keep, raw), _mm_andnot_ps(keep, clipped));
}

} // namespace svf_clip
} // namespace

/*
 * SSE2 versions of the run-based kernels, working on groups of four samples. The lookup goes
 * through each chunk in three passes: scaled positions, their floors, then interpolation and gain,
 * with the middle results kept in small stack arrays. Both kernels pick a group's run by its first
 * sample, and both need in and out aligned to 16 bytes with room for n rounded up to four.
 */
#include "dsp/kernels/VectorKernelsTable.h"

#include <algorithm>
#include <emmintrin.h>
#include <xmmintrin.h>

namespace {

// Positions are collected a chunk at a time so that the rounding control is switched to rounding
// down only around the float-to-int conversions: the arithmetic around them then rounds as the
// scalar version does, and both agree to the bit.
constexpr int cChunk = 128;

// Sample i and i + 1 of the table for each lane's index.
inline void gatherPairs(const float* table, __m128i index, __m128& lo, __m128& hi) {
    // SSE2 has no gather instruction, so the indices go through memory and each pair of
    // neighbouring entries is loaded as one 64-bit piece, which needs no alignment.
    alignas(16) int at[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(at), index);
    auto pair = [table](int i) {
        return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(table + i)));
    };
    __m128 p01 = _mm_unpacklo_ps(pair(at[0]), pair(at[1])); // lo0 lo1 hi0 hi1
    __m128 p23 = _mm_unpacklo_ps(pair(at[2]), pair(at[3])); // lo2 lo3 hi2 hi3
    lo = _mm_movelh_ps(p01, p23);
    hi = _mm_movehl_ps(p23, p01);
}

} // namespace

void vectorConvertBlockScaledRunsFast(const float* table, float frac, int offset, float invStep,
                                      unsigned int mask, const float* in, const float* scales,
                                      const float* gains, const int* runs, float* out, int n) {
    // Must come before runs[0] is read below, as an empty block may have no runs.
    if (n <= 0)
        return;
    const __m128 vInvStep = _mm_set1_ps(invStep), vFrac = _mm_set1_ps(frac);
    const __m128i vOffset = _mm_set1_epi32(offset), vMask = _mm_set1_epi32(int(mask));
    const unsigned int callerRounding = _mm_getcsr() & _MM_ROUND_MASK;

    alignas(16) float positions[cChunk];
    alignas(16) int entries[cChunk];
    float groupGains[cChunk / 4];
    int run = 0, runEnd = runs[0];
    const int count = (n + 3) & ~3;
    for (int chunk = 0; chunk < count; chunk += cChunk) {
        const int size = std::min(cChunk, count - chunk);
        for (int g = 0; g < size; g += 4) {
            const int s = chunk + g;
            // A loop rather than a single step, because a group can pass several short or empty
            // runs. With runs 3 and 5, group 0 takes run 0 and the group at sample 4 takes run 1.
            while (s >= runEnd)
                runEnd += runs[++run];
            __m128 x =
                _mm_mul_ps(_mm_mul_ps(_mm_load_ps(in + s), _mm_set1_ps(scales[run])), vInvStep);
            _mm_store_ps(positions + g, _mm_sub_ps(x, vFrac));
            groupGains[g / 4] = gains[run];
        }

        _mm_setcsr((_mm_getcsr() & ~_MM_ROUND_MASK) | _MM_ROUND_DOWN);
        for (int g = 0; g < size; g += 4) {
            // The conversion follows the rounding mode, so under rounding down it acts as floor:
            // -0.25 becomes -1.
            __m128i k = _mm_cvtps_epi32(_mm_load_ps(positions + g));
            _mm_store_si128(reinterpret_cast<__m128i*>(entries + g), k);
        }
        // The caller's rounding mode has to be back before the arithmetic below and before
        // returning, as it belongs to the whole thread.
        _mm_setcsr((_mm_getcsr() & ~_MM_ROUND_MASK) | callerRounding);

        for (int g = 0; g < size; g += 4) {
            __m128 x = _mm_load_ps(positions + g);
            __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(entries + g));
            __m128 t = _mm_sub_ps(x, _mm_cvtepi32_ps(k));
            __m128 lo, hi;
            gatherPairs(table, _mm_and_si128(_mm_sub_epi32(k, vOffset), vMask), lo, hi);
            __m128 y = _mm_add_ps(lo, _mm_mul_ps(t, _mm_sub_ps(hi, lo)));
            _mm_store_ps(out + chunk + g, _mm_mul_ps(y, _mm_set1_ps(groupGains[g / 4])));
        }
    }
}

void vectorLimitScaledRunsFast(const float* in, float limit, const float* scales, const int* runs,
                               float* out, int n) {
    int run = 0, runEnd = n > 0 ? runs[0] : 0;
    for (int s = 0; s < n; s += 4) {
        while (s >= runEnd)
            runEnd += runs[++run];
        // With a positive limit, a scale of 0 gives an infinite bound, which leaves the group's
        // samples unchanged.
        const __m128 hi = _mm_set1_ps(limit / scales[run]);
        const __m128 lo = _mm_sub_ps(_mm_setzero_ps(), hi);
        _mm_store_ps(out + s, _mm_min_ps(hi, _mm_max_ps(lo, _mm_load_ps(in + s))));
    }
}

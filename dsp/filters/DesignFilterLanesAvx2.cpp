// Built with -mavx2 -ffp-contract=off. Every lane computes what
// DesignFilter::Style::getFilterParametersLanes and FilterSettingTable's lane reading compute for
// it, operation for operation.
#include "dsp/filters/DesignFilterLanes.h"

#include <immintrin.h>

namespace {

// !(x >= 0) ? 0 : min(x, last): the comparison clears NaN and negatives, -0 stays -0.
inline __m256 limited(__m256 x, __m256 last) {
    return _mm256_and_ps(_mm256_cmp_ps(x, _mm256_setzero_ps(), _CMP_GE_OQ), _mm256_min_ps(x, last));
}

struct Position {
    alignas(32) int index[8];
    __m256 columnFraction;
    __m256 rowFraction;
};

inline __m256 valueAt(const FilterSettingTable& table, const Position& at) {
    // Rows k and k + 4 share a register; one transpose gives the four numbers of all lanes.
    const float* q = table.getQuads();
    auto rows = [&](int k) {
        return _mm256_set_m128(_mm_loadu_ps(q + 4 * at.index[k + 4]),
                               _mm_loadu_ps(q + 4 * at.index[k]));
    };
    const __m256 r0 = rows(0), r1 = rows(1), r2 = rows(2), r3 = rows(3);
    const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpacklo_ps(r2, r3);
    const __m256 t2 = _mm256_unpackhi_ps(r0, r1), t3 = _mm256_unpackhi_ps(r2, r3);
    const __m256 v0 = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 d0 = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 v1 = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 d1 = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 low = _mm256_add_ps(v0, _mm256_mul_ps(at.columnFraction, d0));
    const __m256 high = _mm256_add_ps(v1, _mm256_mul_ps(at.columnFraction, d1));
    return _mm256_add_ps(low, _mm256_mul_ps(_mm256_sub_ps(high, low), at.rowFraction));
}

} // namespace

void kernels_avx2::readCharacteristic(const design_filter::Characteristic& style, const float* freq,
                                      const float* peak, float* resonance, float* saturation,
                                      float* clipGain) {
    const __m256 column = limited(
        _mm256_mul_ps(_mm256_sub_ps(_mm256_loadu_ps(freq), _mm256_set1_ps(style.lowerBound)),
                      _mm256_set1_ps(style.frequencyScale)),
        _mm256_set1_ps(float(style.size - 1)));
    const __m256 row = _mm256_mul_ps(_mm256_set1_ps(float(style.size - 1)), _mm256_loadu_ps(peak));
    // The resonance table's location serves all three.
    const FilterSettingTable& grid = *style.resonance;
    const __m256 last = _mm256_set1_ps(float(grid.getGridSize() - 1));
    const __m256 c = limited(column, last);
    const __m256 r = limited(row, last);
    const __m256 cInt = _mm256_cvtepi32_ps(_mm256_cvttps_epi32(c));
    const __m256 rInt = _mm256_cvtepi32_ps(_mm256_cvttps_epi32(r));
    Position at;
    at.columnFraction = _mm256_sub_ps(c, cInt);
    at.rowFraction = _mm256_sub_ps(r, rInt);
    _mm256_store_si256(reinterpret_cast<__m256i*>(at.index),
                       _mm256_cvttps_epi32(_mm256_add_ps(
                           _mm256_mul_ps(rInt, _mm256_set1_ps(float(grid.getDimension()))), cInt)));
    const __m256 gain = valueAt(*style.clipGain, at);
    const __m256 minimum = _mm256_set1_ps(0.1f);
    const __m256 above = _mm256_cmp_ps(gain, minimum, _CMP_GT_OQ);
    _mm256_storeu_ps(clipGain,
                     _mm256_or_ps(_mm256_and_ps(above, gain), _mm256_andnot_ps(above, minimum)));
    _mm256_storeu_ps(saturation, valueAt(*style.saturation, at));
    _mm256_storeu_ps(resonance, valueAt(*style.resonance, at));
}

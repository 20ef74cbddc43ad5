// Built with -mavx2 -ffp-contract=off. Every lane computes what StateVariableFilter::entryLanes
// computes for it, operation for operation.
#include "dsp/filters/StateVariableFilterEntries.h"

#include <immintrin.h>

namespace {

// Turns eight lanes of customized controls into coefficient entries in one pass. Each pair of
// lanes belongs to one run and is spread over that run's four lanes, so one call fills four runs.
// Saturation and the gains depend on the customized values alone, while the frequency coefficient
// is looked up first and then sets the limit that caps the damping of each stage. These bounds
// have to equal those of the four-lane code, or the two forms would give different entries.
constexpr float cMaxSaturation = 1.0f;
constexpr float cMinClipGain = 0.1f;
constexpr float cMaxClipGain = 10.0f;
constexpr float cMaxResonance = 5.0f;

// !(x >= lo) ? lo : (x < hi ? x : hi): NaN gives lo.
inline __m256 limited(__m256 x, __m256 lo, __m256 hi) {
    // The ordered comparison is false for NaN, so the mask drops the minimum's result and the last
    // term puts lo in its place.
    const __m256 inside = _mm256_cmp_ps(x, lo, _CMP_GE_OQ);
    return _mm256_or_ps(_mm256_and_ps(inside, _mm256_min_ps(x, hi)), _mm256_andnot_ps(inside, lo));
}

// x within the table's range.
inline __m256 lookup(const svf_entries::Table& table, __m256 x) {
    // float(double(x * inverseStep) - offset), four lanes at a time in double precision.
    const __m256 scaled = _mm256_mul_ps(x, _mm256_set1_ps(table.inverseStep));
    // Each half of the eight floats is widened to four doubles for the subtraction; subtracting in
    // float could round to other bits.
    const __m256d offset = _mm256_set1_pd(table.offset);
    const __m128 low =
        _mm256_cvtpd_ps(_mm256_sub_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(scaled)), offset));
    const __m128 high =
        _mm256_cvtpd_ps(_mm256_sub_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(scaled, 1)), offset));
    const __m256 position = _mm256_set_m128(high, low);
    // The inputs are limited to the table's range: no position is beyond the int range.
    const __m256i k = _mm256_cvttps_epi32(position);
    // Position 7.25 gives index 7 and fraction 0.25, so the result is a + 0.25 (b - a).
    const __m256 fraction = _mm256_sub_ps(position, _mm256_cvtepi32_ps(k));
    const __m256i at = _mm256_and_si256(k, _mm256_set1_epi32(int(table.mask)));
    const __m256 a = _mm256_i32gather_ps(table.samples, at, 4);
    // An index equal to the mask reads samples[mask + 1] here, so the table has to hold one sample
    // beyond the mask.
    const __m256 b = _mm256_i32gather_ps(table.samples + 1, at, 4);
    return _mm256_add_ps(a, _mm256_mul_ps(fraction, _mm256_sub_ps(b, a)));
}

} // namespace

void kernels_avx2::storePairedEntries(const svf_entries::Inputs& in,
                                      const svf_entries::Settings& settings,
                                      const svf_entries::Targets& targets, const int32_t* runs) {
    const __m256 zero = _mm256_setzero_ps();
    const __m256 f = _mm256_load_ps(in.freq);
    const __m256 p = _mm256_load_ps(in.peak);
    const __m256 clipGain = limited(_mm256_load_ps(in.clipGain), _mm256_set1_ps(cMinClipGain),
                                    _mm256_set1_ps(cMaxClipGain));
    const int at[4] = {4 * runs[0], 4 * runs[1], 4 * runs[2], 4 * runs[3]};
    // Lanes 2 k, 2 k + 1 of a result spread over run k's four lanes.
    auto store = [&at](float* entries, __m256 v) {
        // Unpacking works within each 128-bit half: v0 v0 v1 v1 and v4 v4 v5 v5 here, v2 v2 v3 v3
        // and v6 v6 v7 v7 below.
        const __m256 even = _mm256_unpacklo_ps(v, v); // runs 0 and 2
        const __m256 odd = _mm256_unpackhi_ps(v, v);  // runs 1 and 3
        _mm_store_ps(entries + at[0], _mm256_castps256_ps128(even));
        _mm_store_ps(entries + at[1], _mm256_castps256_ps128(odd));
        _mm_store_ps(entries + at[2], _mm256_extractf128_ps(even, 1));
        _mm_store_ps(entries + at[3], _mm256_extractf128_ps(odd, 1));
    };
    store(targets.saturation,
          limited(_mm256_load_ps(in.saturation), zero, _mm256_set1_ps(cMaxSaturation)));
    store(targets.clipGain, clipGain);
    store(targets.outputGain,
          _mm256_div_ps(_mm256_set1_ps(1.0f),
                        _mm256_mul_ps(_mm256_set1_ps(settings.inputScale), clipGain)));
    // Both terms are base-2 logarithms: cut-off 10 at sample rate 16 looks up -6, which is about
    // 0.0327.
    const __m256 g = lookup(settings.frequency,
                            limited(_mm256_sub_ps(f, _mm256_set1_ps(settings.log2SampleRate)),
                                    _mm256_set1_ps(settings.frequency.minimum),
                                    _mm256_set1_ps(settings.frequency.maximum)));
    store(targets.frequency, g);
    const __m256 limit = lookup(settings.dampLimit, limited(g, zero, _mm256_set1_ps(1.0f)));
    const __m256 maxResonance = _mm256_set1_ps(cMaxResonance);
    // The operand order matters for equal bits: the minimum returns its second operand when either
    // one is NaN.
    store(targets.damping,
          _mm256_min_ps(limit, lookup(settings.damp,
                                      limited(_mm256_load_ps(in.resonance), zero, maxResonance))));
    // Peak 10 gives resonances of about 1.05, 0.7 and 0.35 for stages 1 to 3. Rows from
    // settings.stages on are not written.
    for (int s = 1; s < settings.stages; ++s) {
        const __m256 x = _mm256_mul_ps(_mm256_set1_ps(float(4 - s) * 0.035f), p);
        store(targets.damping + s * targets.row,
              _mm256_min_ps(limit, lookup(settings.damp, limited(x, zero, maxResonance))));
    }
}

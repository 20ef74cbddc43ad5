// The coefficients of the parallel filter, four lanes at a time. Every lane computes what
// computeCoefficients computes for it, operation for operation, so the two agree to the bit.
#include "dsp/filters/StateVariableFilter.h"

#include "dsp/FunctionTableLanes.h"

#include <cstddef>
#include <cstring>
#include <emmintrin.h>

using functiontable::limitLanes;
using functiontable::lookupLanes;

namespace {
constexpr float cMaxSaturation = 1.0f;
constexpr float cMinClipGain = 0.1f;
constexpr float cMaxClipGain = 10.0f;
constexpr float cMaxResonance = 5.0f;

__m128 laneSelection(int laneMask) {
    const __m128i bits = _mm_set_epi32(8, 4, 2, 1);
    return _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(laneMask), bits), bits));
}
} // namespace

void StateVariableFilter::customizeLanes(__m128 freq, __m128 peak, int laneMask, __m128& resonance,
                                         __m128& saturation, __m128& clipGain) {
    alignas(16) float f[4], p[4], r[4], s[4], g[4];
    _mm_store_ps(f, freq);
    _mm_store_ps(p, peak);
    _mm_store_ps(r, resonance);
    _mm_store_ps(s, saturation);
    _mm_store_ps(g, clipGain);
    for (int l = 0; l < 4; ++l)
        if (laneMask & (1 << l))
            customize(f[l], p[l], r[l], s[l], g[l]);
    resonance = _mm_load_ps(r);
    saturation = _mm_load_ps(s);
    clipGain = _mm_load_ps(g);
}

void StateVariableFilter::computeCoefficientsLanes(const float* freq, const float* peak,
                                                   int laneMask, int stages, int run,
                                                   float inputScale) {
    // The same inputs give the same entries, bit for bit: run 0 keeps its entries from the last
    // block, and a run takes the previous run's.
    CoefficientKey key{};
    std::memcpy(key.freq, freq, sizeof key.freq);
    std::memcpy(key.peak, peak, sizeof key.peak);
    key.laneMask = laneMask;
    key.stages = stages;
    key.maxBlock = environment->getMaxBlockSize();
    key.inputScale = inputScale;
    key.log2SampleRate = log2SampleRate;
    const CoefficientKey* earlier = run == 0 ? (coefficientKeyValid ? &coefficientKey : nullptr)
                                             : (previousRun == run - 1 ? &previousKey : nullptr);
    // Moving controls differ at once; only repeated ones ask for the customization's stamp.
    if (earlier && std::memcmp(&key, earlier, offsetof(CoefficientKey, stamped)) == 0)
        key.stamped = getCustomizationStamp(key.stamp) ? 1 : 0;
    const bool repeated = key.stamped && std::memcmp(&key, earlier, sizeof key) == 0;
    if (run == 0) {
        coefficientKey = key;
        coefficientKeyValid = true;
    }
    previousKey = key;
    previousRun = run;
    if (repeated) {
        if (run > 0)
            copyEntriesLanes(run - 1, run, laneMask, stages);
        return;
    }
    const __m128 zero = _mm_setzero_ps();
    const __m128 f = _mm_loadu_ps(freq);
    const __m128 p = _mm_loadu_ps(peak);
    __m128 resonance = zero, saturation = zero, clipGain = _mm_set1_ps(0.1f);
    customizeLanes(f, p, laneMask, resonance, saturation, clipGain);
    clipGain = limitLanes(clipGain, _mm_set1_ps(cMinClipGain), _mm_set1_ps(cMaxClipGain));

    // Lanes outside the mask keep what they hold: an idle lane runs on with its old coefficients.
    const __m128 selected = laneSelection(laneMask);
    auto store = [selected](float* at, __m128 v) {
        _mm_store_ps(at,
                     _mm_or_ps(_mm_and_ps(selected, v), _mm_andnot_ps(selected, _mm_load_ps(at))));
    };
    const int entry = run * 4;
    store(saturationBlock.getData() + entry,
          limitLanes(saturation, zero, _mm_set1_ps(cMaxSaturation)));
    store(clipGainBlock.getData() + entry, clipGain);
    store(outputGainBlock.getData() + entry,
          _mm_div_ps(_mm_set1_ps(1.0f), _mm_mul_ps(_mm_set1_ps(inputScale), clipGain)));

    const __m128 g = lookupLanes(sFreqTable, limitLanes(_mm_sub_ps(f, _mm_set1_ps(log2SampleRate)),
                                                        _mm_set1_ps(sFreqTable.getMinimum()),
                                                        _mm_set1_ps(sFreqTable.getMaximum())));
    store(freqBlock.getData() + entry, g);
    const __m128 limit = lookupLanes(sDampLimitTable, limitLanes(g, zero, _mm_set1_ps(1.0f)));
    const __m128 maxResonance = _mm_set1_ps(cMaxResonance);
    const int row = 4 * environment->getMaxBlockSize();
    float* damp = dampBlock.getData() + entry;
    // std::min(x, limit) is limit < x ? limit : x.
    store(damp,
          _mm_min_ps(limit, lookupLanes(sDampTable, limitLanes(resonance, zero, maxResonance))));
    for (int s = 1; s < stages; ++s) {
        const __m128 x = _mm_mul_ps(_mm_set1_ps(float(4 - s) * 0.035f), p);
        store(damp + s * row,
              _mm_min_ps(limit, lookupLanes(sDampTable, limitLanes(x, zero, maxResonance))));
    }
}

void StateVariableFilter::copyEntriesLanes(int from, int to, int laneMask, int stages) {
    const __m128 selected = laneSelection(laneMask);
    auto copy = [selected, from, to](float* entries) {
        float* at = entries + 4 * to;
        _mm_store_ps(at, _mm_or_ps(_mm_and_ps(selected, _mm_load_ps(entries + 4 * from)),
                                   _mm_andnot_ps(selected, _mm_load_ps(at))));
    };
    copy(saturationBlock.getData());
    copy(clipGainBlock.getData());
    copy(outputGainBlock.getData());
    copy(freqBlock.getData());
    const int row = 4 * environment->getMaxBlockSize();
    for (int s = 0; s < stages; ++s)
        copy(dampBlock.getData() + s * row);
}

StateVariableFilter::Coefficients StateVariableFilter::getCoefficients(int entry,
                                                                       int gainEntry) const {
    Coefficients c{};
    const int row = 4 * environment->getMaxBlockSize();
    c.frequency = freqBlock.getData()[entry];
    for (int s = 0; s < cMaxStages; ++s)
        c.damping[s] = dampBlock.getData()[entry + s * row];
    c.saturation = saturationBlock.getData()[entry];
    c.clipGain = clipGainBlock.getData()[gainEntry];
    c.outputGain = outputGainBlock.getData()[gainEntry];
    return c;
}

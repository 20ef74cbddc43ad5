// The coefficients of the parallel filter, four lanes at a time. Every lane computes what
// computeCoefficients computes for it, operation for operation, so the two agree to the bit.
#include "dsp/filters/StateVariableFilter.h"

#include "dsp/FunctionTableLanes.h"
#include "dsp/filters/StateVariableFilterEntries.h"
#include "dsp/kernels/KernelSet.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <emmintrin.h>

using functiontable::limitLanes;
using functiontable::lookupLanes;

namespace {
// Computes the coefficient entries of a four-lane pass, for one run or for a block of runs, and
// skips work for controls that repeat. For several runs it gathers each run's controls, decides
// which runs are fresh, computes those in the widest form that applies and finally copies the
// others from the run before. The single-run and the batch path share coefficientKey, which
// describes run 0's entries, and previousKey with previousRun, which describe the last run
// handled. Both leave these in the same state, so one can follow the other. Runs have to come in
// ascending order for a copy to find its source.
constexpr float cMaxSaturation = 1.0f;
constexpr float cMinClipGain = 0.1f;
constexpr float cMaxClipGain = 10.0f;
constexpr float cMaxResonance = 5.0f;

// Gives all ones in each lane whose bit is set and zero elsewhere, for use as a blend mask. Lane 0
// is bit 0, so laneMask 5 selects lanes 0 and 2.
__m128 laneSelection(int laneMask) {
    const __m128i bits = _mm_set_epi32(8, 4, 2, 1);
    return _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(laneMask), bits), bits));
}
} // namespace

// Only damping[0] to damping[stages - 1] are filled by entryLanes; the rest stay uninitialized and
// must not be stored.
struct StateVariableFilter::EntryLanes {
    __m128 saturation, clipGain, outputGain, frequency, damping[cMaxStages];
};

// Goes through arrays so that customize can take each lane by reference. The incoming values are
// stored first, so a lane outside the mask, or an output that customize leaves alone, returns what
// the caller passed in.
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

// Reuse needs two things: equal controls and settings, and an equal customization stamp on both
// sides. As the stamp is requested only once the controls repeat, the first repetition is still
// computed. With the same new controls in runs 0 to 3, run 0 has no stamp, run 1 gets one but
// finds none to match, and runs 2 and 3 are copied.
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
    // The block size belongs to the key because it sets the distance between the damping rows.
    key.maxBlock = environment->getMaxBlockSize();
    key.inputScale = inputScale;
    key.log2SampleRate = log2SampleRate;
    // Run 0 is compared with run 0 of the last block, and a later run only with its direct
    // predecessor. If the runs come out of order, earlier is null and the run is simply computed.
    const CoefficientKey* earlier = run == 0 ? (coefficientKeyValid ? &coefficientKey : nullptr)
                                             : (previousRun == run - 1 ? &previousKey : nullptr);
    // Moving controls differ at once; only repeated ones ask for the customization's stamp.
    if (earlier && std::memcmp(&key, earlier, offsetof(CoefficientKey, stamped)) == 0)
        key.stamped = getCustomizationStamp(key.stamp) ? 1 : 0;
    // key.stamped can be 1 only if earlier is not null, so the test before it guards this
    // comparison. Bytes are compared, so 0 and -0 count as different and a NaN equals one with the
    // same bits.
    const bool repeated = key.stamped && std::memcmp(&key, earlier, sizeof key) == 0;
    if (run == 0) {
        coefficientKey = key;
        coefficientKeyValid = true;
    }
    previousKey = key;
    previousRun = run;
    if (repeated) {
        // A repeated run 0 already has its entries in place, so only later runs need a copy.
        if (run > 0)
            copyEntriesLanes(run - 1, run, laneMask, stages);
        return;
    }
    storeEntryLanes<0>(
        entryLanes(_mm_loadu_ps(freq), _mm_loadu_ps(peak), laneMask, stages, inputScale), laneMask,
        stages, run);
}

// Customizes the lanes, limits the results and looks up frequency and damping without writing to
// the blocks; storeEntryLanes does that. The order is fixed in one place: the damping limit
// depends on the frequency coefficient g.
StateVariableFilter::EntryLanes StateVariableFilter::entryLanes(__m128 f, __m128 p, int laneMask,
                                                                int stages, float inputScale) {
    const __m128 zero = _mm_setzero_ps();
    // These starting values stand wherever customize sets nothing: no resonance, no saturation and
    // the lowest clip gain.
    __m128 resonance = zero, saturation = zero, clipGain = _mm_set1_ps(0.1f);
    customizeLanes(f, p, laneMask, resonance, saturation, clipGain);
    clipGain = limitLanes(clipGain, _mm_set1_ps(cMinClipGain), _mm_set1_ps(cMaxClipGain));
    EntryLanes e;
    e.saturation = limitLanes(saturation, zero, _mm_set1_ps(cMaxSaturation));
    e.clipGain = clipGain;
    // The clip gain is limited before the division, so it cannot be zero here: input scale 1 and
    // clip gain 4 give an output gain of 0.25.
    e.outputGain = _mm_div_ps(_mm_set1_ps(1.0f), _mm_mul_ps(_mm_set1_ps(inputScale), clipGain));
    const __m128 g =
        lookupLanes<true>(sFreqTable, limitLanes(_mm_sub_ps(f, _mm_set1_ps(log2SampleRate)),
                                                 _mm_set1_ps(sFreqTable.getMinimum()),
                                                 _mm_set1_ps(sFreqTable.getMaximum())));
    e.frequency = g;
    // The higher the frequency coefficient, the less damping is allowed: g = 0.95 limits it to
    // about 1.155, while g = 0.5 still allows 2.
    const __m128 limit = lookupLanes<true>(sDampLimitTable, limitLanes(g, zero, _mm_set1_ps(1.0f)));
    const __m128 maxResonance = _mm_set1_ps(cMaxResonance);
    // std::min(x, limit) is limit < x ? limit : x.
    e.damping[0] =
        _mm_min_ps(limit, lookupLanes<true>(sDampTable, limitLanes(resonance, zero, maxResonance)));
    // The further stages follow the effective peak, each a little less resonant than the last.
    for (int s = 1; s < stages; ++s) {
        // The factors are 0.105, 0.07 and 0.035 for stages 1 to 3. The constant product is formed
        // before p comes in, as in the eight-lane form, so that both round alike.
        const __m128 x = _mm_mul_ps(_mm_set1_ps(float(4 - s) * 0.035f), p);
        e.damping[s] =
            _mm_min_ps(limit, lookupLanes<true>(sDampTable, limitLanes(x, zero, maxResonance)));
    }
    return e;
}

// With half 1, lanes v0 v1 v2 v3 are stored as v0 v0 v1 v1, and with half 2 as v2 v2 v3 v3, so one
// result holding two runs is stored by two calls. Half 0 stores the lanes as they are. The mask
// applies after the spreading and thus refers to the run's own lanes.
template <int half>
void StateVariableFilter::storeEntryLanes(const EntryLanes& e, int laneMask, int stages, int run) {
    // Lanes outside the mask keep what they hold: an idle lane runs on with its old coefficients.
    const __m128 selected = laneSelection(laneMask);
    const bool all = (laneMask & 0xF) == 0xF;
    auto store = [selected, all](float* at, __m128 v) {
        if constexpr (half == 1)
            v = _mm_unpacklo_ps(v, v);
        else if constexpr (half == 2)
            v = _mm_unpackhi_ps(v, v);
        _mm_store_ps(
            at,
            all ? v : _mm_or_ps(_mm_and_ps(selected, v), _mm_andnot_ps(selected, _mm_load_ps(at))));
    };
    const int entry = run * 4;
    store(saturationBlock.getData() + entry, e.saturation);
    store(clipGainBlock.getData() + entry, e.clipGain);
    store(outputGainBlock.getData() + entry, e.outputGain);
    store(freqBlock.getData() + entry, e.frequency);
    // A damping row holds four lanes for each possible run, so stage s of this run lies s rows
    // beyond its stage 0.
    const int row = 4 * environment->getMaxBlockSize();
    float* damp = dampBlock.getData() + entry;
    for (int s = 0; s < stages; ++s)
        store(damp + s * row, e.damping[s]);
}

// Sends two or more runs to the batch and handles a single run itself; a count below 1 changes
// nothing, not even the keys.
void StateVariableFilter::computeCoefficientsRuns(const float* const* freqs,
                                                  const float* const* peaks,
                                                  const float* const* peakMutes, int stages,
                                                  int count, float inputScale) {
    if (count > 1) {
        computeCoefficientsBatch(freqs, peaks, peakMutes, stages, count, inputScale);
        return;
    }
    if (count < 1)
        return;
    // One run: nothing to share between runs.
    int laneMask = 0;
    float runFreqs[cMaxLanes] = {}, runPeaks[cMaxLanes] = {};
    for (int l = 0; l < cMaxLanes; ++l)
        if (peaks[l]) {
            laneMask |= 1 << l;
            // The only run starts at sample 0. freqs[l] is read only where peaks[l] is not null,
            // and inactive lanes keep 0, which the batch also gives them, so the keys of both
            // paths compare equal.
            runFreqs[l] = freqs[l][0];
            runPeaks[l] = peakMutes[l] ? peaks[l][0] * peakMutes[l][0] : peaks[l][0];
        }
    computeCoefficientsLanes(runFreqs, runPeaks, laneMask, stages, 0, inputScale);
}

// Leaves the same entries and keys as calling computeCoefficientsLanes for each run in order, but
// separates the decision from the computation so that several fresh runs can share one pass.
void StateVariableFilter::computeCoefficientsBatch(const float* const* freqs,
                                                   const float* const* peaks,
                                                   const float* const* peakMutes, int stages,
                                                   int count, float inputScale) {
    // The scratch arrays are indexed by run, so the count may not exceed the size of the run
    // table.
    count = std::min(count, int(runs.size()));
    if (count <= 0)
        return;
    int laneMask = 0;
    for (int l = 0; l < cMaxLanes; ++l)
        laneMask |= peaks[l] ? 1 << l : 0;
    // Each channel's two nodes read one set of controls: then the lanes come in equal pairs, and
    // one pass of four lanes serves two runs.
    auto sameControls = [&](int a, int b) {
        // Pointers are compared, not values: two lanes with equal controls in different buffers do
        // not form a pair.
        return freqs[a] == freqs[b] && peaks[a] == peaks[b] && peakMutes[a] == peakMutes[b];
    };
    const bool pairs = laneMask == 0xF && sameControls(0, 1) && sameControls(2, 3);

    // The runs' inputs, lane by lane; inactive lanes read 0, a lane of a pair takes its
    // partner's.
    float* runFreqs = runInputs.data();
    float* runPeaks = runFreqs + 4 * runs.size();
    int32_t* starts = runStarts.data();
    // The length of run r is added before r advances: lengths 32, 32 and 16 give starts 0, 32 and
    // 64.
    for (int r = 0, start = 0; r < count; start += runs[size_t(r)], ++r)
        starts[r] = start;
    for (int l = 0; l < cMaxLanes; l += pairs ? 2 : 1) {
        const float* f = freqs[l];
        const float* p = peaks[l];
        const float* mute = peakMutes[l];
        float* laneFreqs = runFreqs + l;
        float* lanePeaks = runPeaks + l;
        // With pairs, each value also goes to the next lane and the loop steps by two. Otherwise
        // copy is 0 and both assignments hit the same element.
        const int copy = pairs ? 1 : 0;
        if (!p) {
            for (int r = 0; r < count; ++r)
                laneFreqs[4 * r] = lanePeaks[4 * r] = 0.0f;
        } else if (mute) {
            for (int r = 0; r < count; ++r) {
                laneFreqs[4 * r] = laneFreqs[4 * r + copy] = f[starts[r]];
                lanePeaks[4 * r] = lanePeaks[4 * r + copy] = p[starts[r]] * mute[starts[r]];
            }
        } else {
            for (int r = 0; r < count; ++r) {
                laneFreqs[4 * r] = laneFreqs[4 * r + copy] = f[starts[r]];
                lanePeaks[4 * r] = lanePeaks[4 * r + copy] = p[starts[r]];
            }
        }
    }

    // Which runs to compute, keep or copy, decided as the per-run calls decide it: a run is kept
    // (run 0) or copied from the one before when its key, stamp included, equals that run's.
    // Within the batch only the inputs can differ between keys, and the stamp is the same for
    // every run that asks for it.
    CoefficientKey key{};
    key.laneMask = laneMask;
    key.stages = stages;
    key.maxBlock = environment->getMaxBlockSize();
    key.inputScale = inputScale;
    key.log2SampleRate = log2SampleRate;
    CustomizationStamp stamp;
    int stampState = -1; // not asked yet
    auto stamped = [&] {
        // The stamp is requested at most once per batch, and only if some run repeats its
        // controls.
        if (stampState < 0)
            stampState = getCustomizationStamp(stamp) ? 1 : 0;
        return stampState;
    };
    std::memcpy(key.freq, runFreqs, sizeof key.freq);
    std::memcpy(key.peak, runPeaks, sizeof key.peak);
    // An invalid coefficientKey leaves prefixEqual false and key.stamped 0, so the full comparison
    // below is never made against it.
    bool prefixEqual = coefficientKeyValid &&
                       std::memcmp(&key, &coefficientKey, offsetof(CoefficientKey, stamped)) == 0;
    if (prefixEqual) {
        key.stamped = stamped();
        key.stamp = stamp;
    }
    int32_t* fresh = freshRuns.data();
    int freshCount = 0;
    // Run 0 is fresh unless its whole key matches the last block's. The list is filled in
    // ascending order, which the copy loop at the end relies on.
    if (!(key.stamped && std::memcmp(&key, &coefficientKey, sizeof key) == 0))
        fresh[freshCount++] = 0;
    coefficientKey = key;
    coefficientKeyValid = true;
    bool previousStamped = key.stamped != 0;
    for (int r = 1; r < count; ++r) {
        auto at = [](const float* values, int run) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + 4 * run));
        };
        // Comparing as integers matches the bytewise comparison of the keys: NaNs with equal bits
        // are equal, and 0 differs from -0.
        const __m128i equal = _mm_and_si128(_mm_cmpeq_epi32(at(runFreqs, r), at(runFreqs, r - 1)),
                                            _mm_cmpeq_epi32(at(runPeaks, r), at(runPeaks, r - 1)));
        prefixEqual = _mm_movemask_epi8(equal) == 0xFFFF;
        const bool runStamped = prefixEqual && stamped() == 1;
        // A copy needs a stamp on this run and on the one before. Four runs with the same new
        // controls therefore give the fresh list 0, 1, and runs 2 and 3 are copied.
        if (!(runStamped && previousStamped))
            fresh[freshCount++] = r;
        previousStamped = runStamped;
    }
    // previousKey has to describe the last run, as the per-run calls would leave it. Here
    // prefixEqual belongs to that run; if its controls changed, its stamp stays zeroed.
    if (count > 1) {
        std::memcpy(key.freq, runFreqs + 4 * (count - 1), sizeof key.freq);
        std::memcpy(key.peak, runPeaks + 4 * (count - 1), sizeof key.peak);
        key.stamped = previousStamped ? 1 : 0;
        key.stamp = prefixEqual ? stamp : CustomizationStamp{};
    }
    previousKey = key;
    previousRun = count - 1;

    auto lanes = [](const float* values, int run) { return _mm_loadu_ps(values + 4 * run); };
    if (pairs && freshCount > 0 && activeKernelSet() == KernelSet::Avx2) {
        // Four runs in one pass of eight lanes, customized four lanes at a time.
        using namespace svf_entries;
        const Settings settings{Table::of(sFreqTable),
                                Table::of(sDampLimitTable),
                                Table::of(sDampTable),
                                log2SampleRate,
                                inputScale,
                                stages};
        const Targets targets{saturationBlock.getData(), clipGainBlock.getData(),
                              outputGainBlock.getData(), freqBlock.getData(),
                              dampBlock.getData(),       4 * environment->getMaxBlockSize()};
        Inputs in;
        for (int k = 0; k < freshCount; k += 4) {
            // Fewer than four runs fill the lanes by repeating theirs: a, a, a, a; a, b, a, b;
            // a, b, c, c.
            const int n = std::min(4, freshCount - k);
            const int32_t* runsAt = fresh + k;
            // n = 1 gives a, a, a, a and n = 4 gives a, b, c, d. Repeated runs are written twice
            // with equal values, so the padding does no harm.
            const int32_t group[4] = {runsAt[0], runsAt[std::min(1, n - 1)],
                                      runsAt[n == 2 ? 0 : std::min(2, n - 1)],
                                      runsAt[n == 2 ? 1 : n - 1]};
            // With two runs or fewer, the upper lanes repeat the lower ones.
            constexpr int even = _MM_SHUFFLE(2, 0, 2, 0);
            for (int half = 0; half < 2; ++half) {
                const int a = group[2 * half], b = group[2 * half + 1];
                // Picks lanes 0 and 2 of each run: a0 a2 b0 b2. Lanes 1 and 3 hold the same
                // controls, and storePairedEntries restores them.
                _mm_store_ps(in.freq + 4 * half,
                             _mm_shuffle_ps(lanes(runFreqs, a), lanes(runFreqs, b), even));
                _mm_store_ps(in.peak + 4 * half,
                             _mm_shuffle_ps(lanes(runPeaks, a), lanes(runPeaks, b), even));
            }
            // A false result has written nothing, so this loop fills all eight lanes. With one or
            // two runs a single customizeLanes call serves both halves, as the inner loop then
            // stores its results at 0 and 4.
            if (!customizeLanes8(in.freq, in.peak, in.resonance, in.saturation, in.clipGain))
                for (int half = 0; half < (n > 2 ? 2 : 1); ++half) {
                    __m128 resonance = _mm_setzero_ps(), saturation = _mm_setzero_ps(),
                           clipGain = _mm_set1_ps(0.1f);
                    customizeLanes(_mm_load_ps(in.freq + 4 * half), _mm_load_ps(in.peak + 4 * half),
                                   0xF, resonance, saturation, clipGain);
                    for (int at = 4 * half; at < (n > 2 ? 4 * half + 4 : 8); at += 4) {
                        _mm_store_ps(in.resonance + at, resonance);
                        _mm_store_ps(in.saturation + at, saturation);
                        _mm_store_ps(in.clipGain + at, clipGain);
                    }
                }
            kernels_avx2::storePairedEntries(in, settings, targets, group);
        }
    } else if (pairs) {
        // Lanes 0 and 2 of runs a and b in one pass; each run's entries take their pair back.
        for (int k = 0; k < freshCount; k += 2) {
            // With an odd number of fresh runs the last pass has b equal to a, and the second
            // store is skipped.
            const int a = fresh[k], b = fresh[std::min(k + 1, freshCount - 1)];
            constexpr int even = _MM_SHUFFLE(2, 0, 2, 0);
            const EntryLanes e =
                entryLanes(_mm_shuffle_ps(lanes(runFreqs, a), lanes(runFreqs, b), even),
                           _mm_shuffle_ps(lanes(runPeaks, a), lanes(runPeaks, b), even), 0xF,
                           stages, inputScale);
            storeEntryLanes<1>(e, 0xF, stages, a);
            if (b != a)
                storeEntryLanes<2>(e, 0xF, stages, b);
        }
    } else {
        // Without pairs, each fresh run takes a pass of its own, and lanes outside the mask keep
        // their old entries.
        for (int k = 0; k < freshCount; ++k)
            storeEntryLanes<0>(entryLanes(lanes(runFreqs, fresh[k]), lanes(runPeaks, fresh[k]),
                                          laneMask, stages, inputScale),
                               laneMask, stages, fresh[k]);
    }
    // The copies after the runs they copy.
    if (freshCount < count)
        for (int r = 1, k = 0; r < count; ++r) {
            while (k < freshCount && fresh[k] < r)
                ++k;
            if (k == freshCount || fresh[k] != r)
                copyEntriesLanes(r - 1, r, laneMask, stages);
        }
}

// Blends the selected lanes of one run into another and leaves the other lanes of the target as
// they were. Just the first stages damping rows are copied, the same ones storeEntryLanes writes.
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

// Reads all four damping rows whatever the number of stages in use, so rows beyond the computed
// stages show whatever they last held. The gains have an index of their own because they can be
// laid out differently from the other entries.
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

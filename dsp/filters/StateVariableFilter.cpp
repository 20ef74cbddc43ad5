#include "dsp/filters/StateVariableFilter.h"

#include "dsp/Curves.h"
#include "dsp/kernels/KernelSet.h"
#include "dsp/kernels/SvfKernelsCascade.h"
#include "dsp/kernels/SvfKernelsFrames.h"
#include "dsp/kernels/SvfKernelsPair.h"
#include "dsp/kernels/VectorKernels.h"
#include "dsp/kernels/VectorKernelsTable.h"

#include <algorithm>
#include <cmath>
#include <xmmintrin.h>

namespace {

// Limits a value to [lo, hi]; NaN gives lo. Table inputs are kept inside the tables' ranges so a
// lookup never wraps to the far end of a table.
inline float limited(float x, float lo, float hi) {
    return !(x >= lo) ? lo : (x < hi ? x : hi);
}

constexpr float cMaxSaturation = 1.0f;
constexpr float cMinClipGain = 0.1f;
constexpr float cMaxClipGain = 10.0f;
constexpr float cMaxResonance = 5.0f;
constexpr int cMinPairedSlice = 8;
constexpr int cMinPairedRun = 12; // samples per run on average
constexpr int cMaxBaselinePairedStages = 2;
// Just inside the clip table's range, so that the scaled output never wraps around the table.
constexpr float cClipInputLimit = StateVariableFilter::ClipTable::cRange * 0.99975f;

int blocksFor(int floats, int maxBlockSize) {
    return std::max(1, (floats + maxBlockSize - 1) / maxBlockSize);
}

// The first i in (start, limit) at which any of the lanes has moved more than cUpdateEpsilon
// from its value at start, or limit. The lanes hold n samples, limit <= n.
template <int lanes> int firstMove(const float* const* f, int start, int limit, int n) {
    constexpr float epsilon = StateVariableFilter::cUpdateEpsilon;
    __m128 first[lanes];
    for (int l = 0; l < lanes; ++l)
        first[l] = _mm_set1_ps(f[l][start]);
    const __m128 vEpsilon = _mm_set1_ps(epsilon);
    const __m128 sign = _mm_set1_ps(-0.0f);
    int i = start + 1;
    // Four samples at a time wherever they can be read, also past limit: a move found there
    // only ends the run at limit.
    for (; i < limit && i + 4 <= n; i += 4) {
        int moved = 0;
        for (int l = 0; l < lanes; ++l) {
            const __m128 distance =
                _mm_andnot_ps(sign, _mm_sub_ps(_mm_loadu_ps(f[l] + i), first[l]));
            moved |= _mm_movemask_ps(_mm_cmpgt_ps(distance, vEpsilon));
        }
        if (moved)
            return std::min(limit, i + __builtin_ctz(unsigned(moved)));
    }
    for (; i < limit; ++i)
        for (int l = 0; l < lanes; ++l)
            if (std::fabs(f[l][i] - f[l][start]) > epsilon)
                return i;
    return limit;
}

template <int lanes> int cutRunsOf(const float* const* freqs, int n, int32_t* runs) {
    constexpr int interval = StateVariableFilter::cUpdateInterval;
    int count = 0;
    for (int start = 0; start < n;) {
        const int limit = std::min(n, (start / interval + 1) * interval);
        const int end = lanes == 0 ? limit : firstMove<lanes>(freqs, start, limit, n);
        runs[count++] = end - start;
        start = end;
    }
    return count;
}

// Cuts n samples into coefficient runs: a run starts at every multiple of cUpdateInterval and
// wherever a lane's frequency has moved more than cUpdateEpsilon from its value at the run's start.
int cutRuns(const float* const* freqs, int lanes, int n, int32_t* runs) {
    // Lanes that read the same samples cut alike: each is scanned once.
    const float* distinct[GenericFilter::ParallelFilterUnit::cMaxLanes];
    int count = 0;
    for (int l = 0; l < lanes; ++l)
        if (std::find(distinct, distinct + count, freqs[l]) == distinct + count)
            distinct[count++] = freqs[l];
    switch (count) {
    case 0:
        return cutRunsOf<0>(distinct, n, runs);
    case 1:
        return cutRunsOf<1>(distinct, n, runs);
    case 2:
        return cutRunsOf<2>(distinct, n, runs);
    case 3:
        return cutRunsOf<3>(distinct, n, runs);
    default:
        return cutRunsOf<4>(distinct, n, runs);
    }
}

// The runs of two lists over n samples cut wherever either list's are, with the run of a and of
// b that each of them lies in.
int mergeRuns(const int32_t* a, const int32_t* b, int n, int32_t* merged, int32_t* entryA,
              int32_t* entryB) {
    int ia = 0, ib = 0, endA = a[0], endB = b[0], k = 0;
    for (int start = 0; start < n; ++k) {
        while (endA <= start)
            endA += a[++ia];
        while (endB <= start)
            endB += b[++ib];
        const int end = std::min(endA, endB);
        merged[k] = end - start;
        entryA[k] = ia;
        entryB[k] = ib;
        start = end;
    }
    return k;
}

} // namespace

StateVariableFilter::StateVariableFilter(wave::Environment* environment)
    : StateVariableFilter(environment, sDefaultClipTable) {}

StateVariableFilter::StateVariableFilter(wave::Environment* environment, ClipTable& clipTable)
    : ParallelFilterUnit(environment),
      stateBlock(environment,
                 blocksFor(2 * cMaxStages * cMaxLanes, environment->getMaxBlockSize())),
      clipTable(clipTable), dampBlock(environment, 4 * cMaxStages), saturationBlock(environment, 4),
      freqBlock(environment, 4), outputGainBlock(environment, 4), clipGainBlock(environment, 4),
      frameBlock(environment, cMaxLanes), pairFrameBlock(environment, 2 * cMaxLanes + 1) {
    initialize();
}

StateVariableFilter::~StateVariableFilter() {
    for (wave::Block*& block : laneBlocks) {
        delete block;
        block = nullptr;
    }
}

void StateVariableFilter::initialize() {
    initializeTables();
    for (wave::Block*& block : laneBlocks)
        if (!block)
            block = new wave::Block(environment);
    runs.assign(size_t(environment->getMaxBlockSize()), 0);
    runInputs.assign(8 * runs.size(), 0.0f);
    runStarts.assign(runs.size(), 0);
    freshRuns.assign(runs.size(), 0);
    pairRuns.assign(runs.size(), 0);
    for (std::vector<int32_t>& entries : pairEntries)
        entries.assign(runs.size(), 0);
    bandStates = stateBlock.getData();
    lowStates = stateBlock.getData() + cMaxStages * cMaxLanes;
    cachedSampleRate = 0.0f;
    coefficientKeyValid = false;
    previousRun = -1;
    resetState();
}

void StateVariableFilter::resetState() {
    std::fill(bandStates, bandStates + cMaxStages * cMaxLanes, 0.0f);
    std::fill(lowStates, lowStates + cMaxStages * cMaxLanes, 0.0f);
}

void StateVariableFilter::customize(float, float peak, float& resonance, float& saturation,
                                    float& clipGain) {
    resonance = std::min(peak, 0.999f);
    saturation = 0.0f;
    clipGain = 0.1f;
}

void StateVariableFilter::prepareBlock(VectorFilterResponse& filterResponse, int& stages) {
    const float rate = environment->getSampleRate();
    if (rate != cachedSampleRate) {
        cachedSampleRate = rate;
        log2SampleRate = freqToExpFreq(rate);
    }
    const int r = response.get();
    filterResponse = r == GenericFilter::cLowPass ? 0 : (r == GenericFilter::cHighPass ? 1 : 2);
    const int s = slope.get();
    stages = s == GenericFilter::cSlope12dB ? 1 : (s == GenericFilter::cSlope24dB ? 2 : 4);
}

void StateVariableFilter::computeCoefficients(float freq, float peak, int stages, int entry,
                                              int gainEntry, float inputScale) {
    coefficientKeyValid = false;
    previousRun = -1;
    float resonance = 0.0f, saturation = 0.0f, clipGain = 0.1f;
    customize(freq, peak, resonance, saturation, clipGain);
    clipGain = limited(clipGain, cMinClipGain, cMaxClipGain);
    saturationBlock.getData()[entry] = limited(saturation, 0.0f, cMaxSaturation);
    clipGainBlock.getData()[gainEntry] = clipGain;
    outputGainBlock.getData()[gainEntry] = 1.0f / (inputScale * clipGain);

    const float g = sFreqTable.lookup(
        limited(freq - log2SampleRate, sFreqTable.getMinimum(), sFreqTable.getMaximum()));
    freqBlock.getData()[entry] = g;
    const float limit = sDampLimitTable.lookup(limited(g, 0.0f, 1.0f));
    const int row = 4 * environment->getMaxBlockSize();
    float* damp = dampBlock.getData() + entry;
    damp[0] = std::min(sDampTable.lookup(limited(resonance, 0.0f, cMaxResonance)), limit);
    // The further stages follow the effective peak, each a little less resonant than the last.
    for (int s = 1; s < stages; ++s)
        damp[s * row] = std::min(
            sDampTable.lookup(limited(float(4 - s) * 0.035f * peak, 0.0f, cMaxResonance)), limit);
}

void StateVariableFilter::clipOutput(float* buffer, const float* clipGains,
                                     const float* outputGains, int n) {
    // Each sample is bounded by the gain its own run applies, so that the scaled value stays
    // inside the table without holding a quiet run back to the bound of a loud one.
    vectorLimitScaledRunsFast(buffer, cClipInputLimit, clipGains, runs.data(), buffer, n);
    clipTable.clip(buffer, clipGains, outputGains, runs.data(), n);
}

void StateVariableFilter::filter(const float* in, float* out, const float* freq, const float* peak,
                                 const float* peakMute, int n, bool controlsConstant) {
    n = std::min(n, environment->getMaxBlockSize());
    if (n <= 0) {
        runCount = 0;
        return;
    }
    VectorFilterResponse filterResponse;
    int stages;
    prepareBlock(filterResponse, stages);

    if (controlsConstant && !peakMute) {
        runs[0] = n;
        runCount = 1;
    } else {
        runCount = cutRuns(&freq, 1, n, runs.data());
    }

    const float inputScale = getInputScale();
    int start = 0;
    for (int r = 0; r < runCount; ++r) {
        const float p = peakMute ? peak[start] * peakMute[start] : peak[start];
        computeCoefficients(freq[start], p, stages, r, r, inputScale);
        start += runs[size_t(r)];
    }

    const int row = 4 * environment->getMaxBlockSize();
    const float* f = freqBlock.getData();
    const float* q = dampBlock.getData();
    vectorFilterDriveCpp(in, out, n, f, q, saturationBlock.getData(), runs.data(), lowStates[0],
                         bandStates[0], inputScale, filterResponse);
    for (int s = 1; s < stages; ++s)
        vectorFilterCpp(out, out, n, f, q + s * row, runs.data(), lowStates[s], bandStates[s],
                        filterResponse);
    clipOutput(out, clipGainBlock.getData(), outputGainBlock.getData(), n);
}

void StateVariableFilter::filterParallel(int n) {
    // The unit before this one in series has computed it in this slice already.
    if (servedSlice == environment->getBlockCounter())
        return;
    ParallelPass pass;
    const bool run = prepareParallel(n, pass);
    if (run && serialPartnerReady(pass)) {
        filterSerial(pass);
        return;
    }
    // A slice of a few samples gains nothing from the pair that would pay for its checks; the
    // baseline has registers for two units' states of up to two stages.
    StateVariableFilter* other =
        run && pass.n >= cMinPairedSlice &&
                (pass.stages <= cMaxBaselinePairedStages || activeKernelSet() == KernelSet::Avx2) &&
                partnerReady()
            ? partner
            : nullptr;
    ParallelPass otherPass;
    bool otherRun = false;
    if (other) {
        // The settings the partner's own node would have handed it.
        if (GenericFilter* node = other->getFilter(0)) {
            other->slope = node->slope;
            other->response = node->response;
        }
        otherRun = other->prepareParallel(n, otherPass);
    }
    // Units that cut their runs alike (a static unit cuts only at the update interval) share
    // them; else the pair's runs end wherever either unit's do. Where those average only a few
    // samples, each half of the pair follows its own unit's runs sample by sample instead.
    const bool paired =
        otherRun && pass.stages == otherPass.stages && pass.tableClip && otherPass.tableClip;
    const int* pairedRuns = nullptr;
    const int* entries[2] = {};
    if (paired && std::max(runCount, other->runCount) * cMinPairedRun <= pass.n) {
        int count = runCount;
        pairedRuns = runs.data();
        if (runCount != other->runCount ||
            !std::equal(runs.begin(), runs.begin() + runCount, other->runs.begin())) {
            count = mergeRuns(runs.data(), other->runs.data(), pass.n, pairRuns.data(),
                              pairEntries[0].data(), pairEntries[1].data());
            pairedRuns = pairRuns.data();
            entries[0] = pairEntries[0].data();
            entries[1] = pairEntries[1].data();
        }
        if (count * cMinPairedRun > pass.n)
            pairedRuns = nullptr;
    }
    if (paired && !pairedRuns) {
        sampleEntries(runs.data(), pass.n, pairEntries[0].data());
        sampleEntries(other->runs.data(), pass.n, pairEntries[1].data());
        entries[0] = pairEntries[0].data();
        entries[1] = pairEntries[1].data();
    }
    if (paired) {
        const int maxBlock = environment->getMaxBlockSize();
        auto unit = [maxBlock](StateVariableFilter* f, const ParallelPass& p, const int* entries) {
            return FramesUnit{f->freqBlock.getData(),
                              f->dampBlock.getData(),
                              4 * maxBlock,
                              f->saturationBlock.getData(),
                              f->lowStates,
                              f->bandStates,
                              p.inputScale,
                              p.response,
                              &p.clip,
                              entries};
        };
        const float* ins[2 * cMaxLanes];
        float* outs[2 * cMaxLanes];
        for (int l = 0; l < cMaxLanes; ++l) {
            ins[l] = pass.inputs[l]->getData();
            ins[cMaxLanes + l] = otherPass.inputs[l]->getData();
            outs[l] = laneBlocks[l]->getData();
            outs[cMaxLanes + l] = other->laneBlocks[l]->getData();
        }
        const uintptr_t start = reinterpret_cast<uintptr_t>(pairFrameBlock.getData());
        float* frames = reinterpret_cast<float*>((start + 31) & ~uintptr_t(31));
        interleavePairFramesFast(ins, frames, pass.n);
        vectorFilterCascadePairFast(frames, frames, unit(this, pass, entries[0]),
                                    unit(other, otherPass, entries[1]), pairedRuns, pass.n,
                                    pass.stages);
        deinterleavePairFramesFast(frames, outs, pass.n);
        pass.lanesWritten = otherPass.lanesWritten = true;
    } else {
        if (run)
            runParallel(pass);
        if (otherRun)
            other->runParallel(otherPass);
    }
    finishParallel(pass);
    if (other)
        other->finishParallel(otherPass);
}

bool StateVariableFilter::partnerReady() const {
    if (!partner || partner == this)
        return false;
    const int64_t slice = environment->getBlockCounter();
    for (int l = 0; l < cMaxLanes; ++l) {
        GenericFilter* filter = partner->getFilter(l);
        if (!filter)
            continue;
        if (filter->getLastBlockCounter() == slice)
            return false;
        const wave::Producer* source = filter->getInput();
        if (source && source->getLastBlockCounter() != slice)
            return false;
    }
    return true;
}

bool StateVariableFilter::prepareParallel(int n, ParallelPass& pass, bool pullInputs) {
    n = std::clamp(n, 0, environment->getMaxBlockSize());
    pass.n = n;

    const float* freqs[cMaxLanes];
    const float* peaks[cMaxLanes];
    const float* peakMutes[cMaxLanes];
    bool oneRun = true;
    retrieveLanes(pullInputs ? pass.inputs : nullptr, freqs, peaks, peakMutes, n, oneRun);
    const bool anyActive = peaks[0] || peaks[1] || peaks[2] || peaks[3];
    if (!anyActive || n == 0) {
        runCount = 0;
        return false;
    }

    if (oneRun) {
        runs[0] = n;
        runCount = 1;
    } else {
        // Only a moving frequency cuts a run short; inactive lanes and lanes whose frequency rests
        // never do.
        const float* moving[cMaxLanes];
        int movingCount = 0;
        for (int l = 0; l < cMaxLanes; ++l)
            if (peaks[l] && !getFilter(l)->frequency.getOutput()->isConstant())
                moving[movingCount++] = freqs[l];
        runCount = cutRuns(moving, movingCount, n, runs.data());
    }

    prepareBlock(pass.response, pass.stages);

    pass.inputScale = getInputScale();
    int laneMask = 0;
    for (int l = 0; l < cMaxLanes; ++l)
        laneMask |= peaks[l] ? 1 << l : 0;
    pass.laneMask = laneMask;
    computeCoefficientsRuns(freqs, peaks, peakMutes, pass.stages, runCount, pass.inputScale);

    const FunctionTable<float>& table = clipTable.getTable();
    pass.clip = FramesClip{laneMask,
                           cClipInputLimit,
                           table.getSamples(),
                           table.getOffsetFraction(),
                           table.getOffsetInteger(),
                           table.getInverseStep(),
                           table.getMask(),
                           clipGainBlock.getData(),
                           outputGainBlock.getData()};
    // A table never built has no curve to apply: the stages run alone, the gains follow.
    pass.tableClip = table.getSize() != 0;
    return true;
}

float* StateVariableFilter::interleaveInputs(const ParallelPass& pass) {
    // All stages run on interleaved frames; the lane blocks receive the result once.
    const float* ins[cMaxLanes];
    for (int l = 0; l < cMaxLanes; ++l)
        ins[l] = pass.inputs[l]->getData();
    float* frames = frameBlock.getData();
    interleaveFrames(ins, frames, pass.n);
    return frames;
}

void StateVariableFilter::runParallel(const ParallelPass& pass) {
    float* frames = interleaveInputs(pass);
    vectorFilterCascadeFramesFast(
        frames, frames, pass.n, pass.stages, freqBlock.getData(), dampBlock.getData(),
        4 * environment->getMaxBlockSize(), saturationBlock.getData(), runs.data(), lowStates,
        bandStates, pass.inputScale, pass.response, pass.tableClip ? &pass.clip : nullptr);
    if (!pass.tableClip)
        limitFrames(frames, pass.laneMask, pass.n);
}

void StateVariableFilter::finishParallel(const ParallelPass& pass) {
    if (runCount > 0 && !pass.lanesWritten) {
        float* outs[cMaxLanes];
        for (int l = 0; l < cMaxLanes; ++l)
            outs[l] = laneBlocks[l]->getData();
        deinterleaveFrames(frameBlock.getData(), outs, pass.n);
    }
    storeLanes(pass.inputs, laneBlocks, pass.n);
}

void StateVariableFilter::limitFrames(float* frames, int laneMask, int n) {
    const float* clipGains = clipGainBlock.getData();
    const float* outputGains = outputGainBlock.getData();
    for (int l = 0; l < cMaxLanes; ++l) {
        if (!(laneMask & (1 << l)))
            continue;
        int i = 0;
        for (int r = 0; i < n; ++r)
            for (int end = i + std::min(runs[size_t(r)], n - i); i < end; ++i) {
                float& x = frames[4 * i + l];
                const float bound = cClipInputLimit / clipGains[4 * r + l];
                x = std::min(bound, std::max(-bound, x));
                x *= clipGains[4 * r + l] * outputGains[4 * r + l];
            }
    }
}

/*
 * Takes a filter node through one slice: pull input and controls, run the plugged-in algorithm,
 * then publish the filtered signal, a blend, or the input itself. A node with its own unit does
 * this in filter; nodes on a shared unit hand over to filterParallel, which works through the lane
 * methods here. Fetching must precede storing in a slice, because storeBlock relies on active,
 * mixConstant and mixSamples as pullControls left them. Node and shared unit point at each other,
 * and whichever is destroyed first unhooks itself.
 */
#include "dsp/filters/GenericFilter.h"

#include <algorithm>
#include <cmath>

GenericFilter::FilterUnit::FilterUnit(wave::Environment* environment)
    : wave::Component(environment), response(nullptr, cLowPass), slope(nullptr, cSlope12dB) {}

GenericFilter::ParallelFilterUnit::~ParallelFilterUnit() {
    for (GenericFilter* filter : filters)
        filter->parallelUnit = nullptr;
}

// Does not look for duplicates; setParallelFilter takes the filter off its old unit first, so it
// holds one lane at a time.
bool GenericFilter::ParallelFilterUnit::addFilter(GenericFilter* filter) {
    if (isFull())
        return false;
    filters.push_back(filter);
    return true;
}

void GenericFilter::ParallelFilterUnit::removeFilter(GenericFilter* filter) {
    // The list closes up, so later filters change lanes: with lanes 0 to 2 taken, removing lane 1
    // puts the filter of lane 2 into lane 1.
    filters.erase(std::remove(filters.begin(), filters.end(), filter), filters.end());
}

[[gnu::always_inline]] inline bool GenericFilter::pullControls(const float*& freq,
                                                               const float*& peakSamples,
                                                               const float*& peakMuteSamples, int n,
                                                               int flags, bool& controlsConstant) {
    const wave::Block* silent = environment->getSilentBlock();
    wave::Producer* freqSource = frequency.getOutput();
    wave::Producer* peakSource = peak.getOutput();
    const wave::Block* freqBlock = freqSource->pull(n, flags);
    const wave::Block* peakBlock = peakSource->pull(n, flags);
    // A source that delivers no block reads as the silent block. The peak pointer thus stays
    // non-null, which matters because a null peak means an inactive lane.
    freq = (freqBlock ? freqBlock : silent)->getData();
    peakSamples = (peakBlock ? peakBlock : silent)->getData();

    peakMuteSamples = nullptr;
    if (peakMuteSwitch && peakMuteInput.getInput()) {
        const wave::Block* muteBlock = peakMuteInput.getInput()->pull(n, flags);
        peakMuteSamples = muteBlock ? muteBlock->getData() : nullptr;
    }
    // Leaves the peak-mute samples out; a caller that wants to treat the slice as one run must
    // also check that peakMuteSamples is null, as retrieveLanes does.
    controlsConstant = freqSource->isConstant() && peakSource->isConstant();

    mixSamples = mix.getInterpolatedBlock(n, flags, mixConstant)->getData();
    // Only a mix resting at 0 turns the filter off. A first sample of 0 with mixConstant false, as
    // at the start of a fade-in, keeps it running.
    active = !(mixConstant && std::fabs(mixSamples[0]) <= cMixEpsilon);
    return active;
}

[[gnu::always_inline]] inline void GenericFilter::storeBlock(const wave::Block* in,
                                                             wave::Block* filtered, int n) {
    if (!active) {
        setCurrentBlock(in);
    } else if (storesFiltered()) {
        setCurrentBlock(filtered);
    } else {
        // Blends in place, overwriting the filtered block: dry 0.2, filtered 0.6 and mix 0.25 give
        // 0.2 + 0.4 * 0.25 = 0.3.
        float* out = filtered->getData();
        const float* dry = in->getData();
        for (int i = 0; i < n; ++i)
            out[i] = dry[i] + (out[i] - dry[i]) * mixSamples[i];
        setCurrentBlock(filtered);
    }
    markProduced();
}

inline __attribute__((always_inline)) void GenericFilter::ParallelFilterUnit::retrieveLane(
    int lane, const wave::Block** input, const float*& freq, const float*& peak,
    const float*& peakMute, int n, bool& controlsConstant) {
    const wave::Block* silent = environment->getSilentBlock();
    GenericFilter* filter = getFilter(lane);
    bool muted = filter && filter->muteController && filter->muteController->isMute();
    // The input is pulled even if the mix turns out to rest at 0, since storeBlock then hands that
    // block on. A muted filter's sources are not pulled here.
    if (filter && !muted) {
        if (input) {
            wave::Producer* source = filter->getInput();
            *input = filter->inputOrSilence(source ? source->pull(n, wave::cNormalPull) : nullptr);
        }
        if (filter->pullControls(freq, peak, peakMute, n, wave::cNormalPull, controlsConstant))
            return;
        freq = silent->getData();
    } else {
        if (input)
            *input = silent;
        freq = silent->getData();
        // Stored as inactive, the muted filter hands on the silence it was given.
        if (filter)
            filter->active = false;
    }
    // Reached by empty, muted and mix-at-0 lanes alike. controlsConstant becomes true so that an
    // idle lane does not keep retrieveLanes from reporting one run.
    peak = nullptr;
    peakMute = nullptr;
    controlsConstant = true;
}

void GenericFilter::ParallelFilterUnit::retrieveFilterInput(int lane, const wave::Block*& input,
                                                            const float*& freq, const float*& peak,
                                                            const float*& peakMute, int n,
                                                            bool& controlsConstant) {
    retrieveLane(lane, &input, freq, peak, peakMute, n, controlsConstant);
}

void GenericFilter::ParallelFilterUnit::retrieveLanes(const wave::Block** inputs,
                                                      const float** freqs, const float** peaks,
                                                      const float** peakMutes, int n,
                                                      bool& oneRun) {
    oneRun = true;
    for (int l = 0; l < cMaxLanes; ++l) {
        bool constant = true;
        retrieveLane(l, inputs ? inputs + l : nullptr, freqs[l], peaks[l], peakMutes[l], n,
                     constant);
        oneRun = oneRun && constant && !peakMutes[l];
    }
}

void GenericFilter::ParallelFilterUnit::storeLanes(const wave::Block* const* inputs,
                                                   wave::Block* const* filtered, int n) {
    const int count = getFilterCount();
    for (int l = 0; l < count; ++l)
        filters[size_t(l)]->storeBlock(inputs[l], filtered[l], n);
}

void GenericFilter::ParallelFilterUnit::storeFilterOutput(int lane, const wave::Block* in,
                                                          wave::Block* filtered, int n) {
    if (GenericFilter* filter = getFilter(lane))
        filter->storeOutput(in, filtered, n);
}

GenericFilter::GenericFilter(wave::Environment* environment)
    : wave::Filter(environment, 0), peakMuteSwitch(nullptr, false), frequency(environment, 20.0f),
      mix(environment, 1.0f), peak(environment, 0.0f), response(nullptr, cLowPass),
      slope(nullptr, cSlope12dB) {
    mix.setLimits(0.0f, 1.0f, 0.0f);
    enableResetNotifications();
}

GenericFilter::~GenericFilter() {
    if (parallelUnit)
        parallelUnit->removeFilter(this);
}

// The unit is not owned. FilterUnit's destructor does not clear filterUnit, so unplug a unit here
// before deleting it.
void GenericFilter::setFilter(FilterUnit* unit) {
    if (parallelUnit)
        parallelUnit->removeFilter(this);
    parallelUnit = nullptr;
    filterUnit = unit;
}

bool GenericFilter::setParallelFilter(ParallelFilterUnit* unit) {
    // A fifth filter would have no lane and never be computed: refuse it here, where it is wired.
    if (unit && unit != parallelUnit && unit->isFull())
        return false;
    // Setting the same unit again works even when it is full: leaving it frees a lane, and the
    // filter rejoins behind the others.
    if (parallelUnit)
        parallelUnit->removeFilter(this);
    parallelUnit = unit;
    if (unit)
        unit->addFilter(this);
    return true;
}

// On a shared unit this reaches the other nodes too: StateVariableFilter, for one, clears the
// states of all four lanes.
void GenericFilter::resetState() {
    if (parallelUnit)
        parallelUnit->resetState();
    else if (filterUnit)
        filterUnit->resetState();
}

void GenericFilter::copySettingsTo(FilterUnit* unit) {
    unit->slope = slope;
    unit->response = response;
}

const wave::Block* GenericFilter::inputOrSilence(const wave::Block* in) const {
    return in ? in : environment->getSilentBlock();
}

void GenericFilter::filter(const wave::Block* in, wave::Block* out, int n, int flags) {
    if (flags & wave::cMuteCall)
        return;
    in = inputOrSilence(in);
    // The settings of the node being asked apply to all lanes of this pass. The unit pulls the
    // inputs itself, so in and out go unused on this path.
    if (parallelUnit) {
        copySettingsTo(parallelUnit);
        parallelUnit->filterParallel(n);
        return;
    }
    const float* freq = nullptr;
    const float* peakSamples = nullptr;
    const float* peakMuteSamples = nullptr;
    bool controlsConstant = true;
    if (!filterUnit)
        active = false; // no algorithm yet: the input passes through
    else if (retrieveInput(freq, peakSamples, peakMuteSamples, n, flags, controlsConstant)) {
        copySettingsTo(filterUnit);
        filterUnit->filter(in->getData(), out->getData(), freq, peakSamples, peakMuteSamples, n,
                           controlsConstant);
    }
    // Also runs when retrieveInput returned false: the unit has not written out then, and
    // storeBlock hands on in instead.
    storeOutput(in, out, n);
}

bool GenericFilter::retrieveInput(const float*& freq, const float*& peakSamples,
                                  const float*& peakMuteSamples, int n, int flags,
                                  bool& controlsConstant) {
    return pullControls(freq, peakSamples, peakMuteSamples, n, flags, controlsConstant);
}

void GenericFilter::storeOutput(const wave::Block* in, wave::Block* filtered, int n) {
    storeBlock(in, filtered, n);
}

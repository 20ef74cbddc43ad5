#include "dsp/SignalSmoother.h"

#include "dsp/Curves.h"
#include "dsp/SignalSmootherLanes.h"
#include "dsp/kernels/KernelSet.h"
#include "dsp/kernels/VectorKernels.h"
#include "dsp/modulation/Mixer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>
#include <xmmintrin.h>

namespace {
const double cPi = 3.14159265358979323846;
const float cMaxCoefficient = 0.95f; // beyond it the filter would no longer be stable

// Whether pulling p now runs nothing that the graph's own pulls would not: it has produced in this
// slice, or it is a static mixer (which keeps no state, so it gives now what it would give later
// in the slice) of inputs that can be pulled so too.
bool pullsWithoutEffect(const wave::Producer* p, int64_t slice) {
    if (p->getLastBlockCounter() == slice)
        return true;
    const auto* mixer = dynamic_cast<const StaticMixer*>(p);
    if (!mixer)
        return false;
    for (const StaticMixer::Input& entry : mixer->getInputs())
        if (entry.input && !pullsWithoutEffect(entry.input, slice))
            return false;
    return true;
}

// Equal in every bit: a state of -0 or a NaN steps on differently from +0 or another NaN.
bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
} // namespace

void smoothLevelLanes(SmootherLanes& lanes, int count, int n) {
    (activeKernelSet() == KernelSet::Avx2 ? kernels_avx2::smoothLevelLanes
                                          : kernels_sse2::smoothLevelLanes)(lanes, count, n);
}

SignalSmoother::SignalSmoother(wave::Environment* environment)
    : Filter(environment, 0), frequency(this, 5.0f), rectify(this, 0) {
    enableResetNotifications();
    updateFrequency();
}

SignalSmoother::~SignalSmoother() {
    leaveGroup();
}

void SignalSmoother::group(SignalSmoother* const* list, int count) {
    count = std::clamp(count, 0, cMaxGroup);
    for (int k = 0; k < count; ++k)
        list[k]->leaveGroup();
    for (int k = 0; k < count; ++k) {
        std::copy(list, list + count, list[k]->members);
        list[k]->memberCount = count;
        if (count > 1 && !list[k]->guess.out)
            list[k]->guess.out = std::make_unique<wave::Block>(list[k]->environment);
    }
}

void SignalSmoother::leaveGroup() {
    for (int k = 0; k < memberCount; ++k) {
        SignalSmoother* other = members[k];
        if (other == this)
            continue;
        SignalSmoother** end =
            std::remove(other->members, other->members + other->memberCount, this);
        other->memberCount = int(end - other->members);
    }
    memberCount = 0;
}

void SignalSmoother::updateFrequency() {
    float relative =
        expFreqToFreq(freqToExpFreq(frequency.get()) - freqToExpFreq(environment->getSampleRate()));
    // Up to half the sample rate: past it the sine would fall again, to 0 at the sample rate,
    // and a frequency that high would freeze the smoother instead of letting it follow at once.
    double f = 2.0 * std::sin(cPi * std::min(double(relative), 0.5));
    // Also a frequency that gives no number.
    coefficient = f <= double(cMaxCoefficient) ? float(f) : cMaxCoefficient;
}

void SignalSmoother::propertyChange(const AbstractProperty*) {
    updateFrequency();
}

void SignalSmoother::resetState() {
    band = 0.0f;
    low = 0.0f;
}

void SignalSmoother::filter(const wave::Block* in, wave::Block* out, int n, int flags) {
    if ((flags & wave::cMuteCall) || !out)
        return;
    float* y = out->getData();
    const float* x = (in ? in : environment->getSilentBlock())->getData();
    if (memberCount > 1) {
        if (!takeGuess(x, y, n))
            filterGroup(x, y, n);
        return;
    }
    const bool rectified = rectify.get() == 1;
    // The states live in registers for the loop; y may be x.
    const float f = coefficient;
    const double fd = f;
    float l = low;
    float b = band;
    for (int i = 0; i < n; ++i) {
        const float v = rectified ? std::fabs(x[i]) : x[i];
        l = l + f * b;
        b = float(double(b) + fd * (double(v) - 2.0 * double(b) - double(l)));
        y[i] = l;
    }
    low = l;
    band = b;
}

bool SignalSmoother::takeGuess(const float* x, float* y, int n) {
    const Guess& g = guess;
    if (g.slice != environment->getBlockCounter() || g.n != n || g.x != x ||
        !sameBits(g.fromLow, low) || !sameBits(g.fromBand, band) ||
        !sameBits(g.fromCoefficient, coefficient) || g.fromRectified != (rectify.get() == 1))
        return false;
    std::memcpy(y, g.out->getData(), sizeof(float) * size_t(n));
    low = g.low;
    band = g.band;
    guess.slice = -1;
    return true;
}

void SignalSmoother::filterGroup(const float* x, float* y, int n) {
    const wave::Block* silent = environment->getSilentBlock();
    SignalSmoother* lane[cMaxGroup];
    SmootherLanes lanes{};
    int count = 0;
    auto add = [&](SignalSmoother* s, const float* in, float* out) {
        lane[count] = s;
        lanes.x[count] = in;
        lanes.y[count] = out;
        lanes.low[count] = s->low;
        lanes.band[count] = s->band;
        lanes.coefficient[count] = s->coefficient;
        lanes.rectified[count] = s->rectify.get() == 1;
        ++count;
    };
    add(this, x, y);
    const int64_t slice = environment->getBlockCounter();
    for (int k = 0; k < memberCount; ++k) {
        SignalSmoother* s = members[k];
        // A member produced in this slice keeps its output; one whose input would have to run
        // first is left alone, since that could run what the graph never pulls in this slice.
        if (s == this || s->getLastBlockCounter() == slice || !s->guess.out ||
            s->guess.slice == slice || (s->input && !pullsWithoutEffect(s->input, slice)))
            continue;
        const wave::Block* in = s->input ? s->input->pull(n, wave::cNormalPull) : nullptr;
        const float* sx = (in ? in : silent)->getData();
        Guess& g = s->guess;
        g.slice = slice;
        g.n = n;
        g.x = sx;
        g.fromLow = s->low;
        g.fromBand = s->band;
        g.fromCoefficient = s->coefficient;
        g.fromRectified = s->rectify.get() == 1;
        add(s, sx, g.out->getData());
    }
    for (int k = count; k < cMaxGroup; ++k)
        lanes.x[k] = x; // computed, never stored
    smoothLevelLanes(lanes, count, n);
    low = lanes.low[0];
    band = lanes.band[0];
    for (int k = 1; k < count; ++k) {
        lane[k]->guess.low = lanes.low[k];
        lane[k]->guess.band = lanes.band[k];
    }
}

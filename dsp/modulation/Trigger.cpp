#include "dsp/modulation/Trigger.h"

#include <algorithm>
#include <climits>
#include <xmmintrin.h>

namespace {
const int cReservedEvents = 1024;
// For four samples' below-half bits (bit j: sample j), the run of them that ends the four.
constexpr int cTrailingBelow[16] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 3, 4};
} // namespace

Trigger::Trigger(wave::Environment* environment)
    : Output(environment), holdTime(this, 15.0f), enabled(this, true),
      threshold(this, 0.0f, 1.0f, 0.9f) {
    // A sample yields at most one event, so a slice never outgrows this and evaluate never
    // allocates.
    events.reserve(static_cast<size_t>(std::max(cReservedEvents, environment->getMaxBlockSize())));
    updateHoldSamples();
}

void Trigger::updateHoldSamples() {
    double samples = double(environment->getSampleRate()) * double(holdTime.get()) * 0.001;
    // Also catches a hold time that is not a number.
    if (!(samples >= 1.0))
        holdSamples = 1;
    else
        holdSamples = samples < double(INT_MAX) ? int(samples) : INT_MAX;
}

void Trigger::propertyChange(const AbstractProperty* property) {
    if (property == &holdTime)
        updateHoldSamples();
}

void Trigger::doTrigger(int offset, State newState) {
    if (newState == state)
        return;
    state = newState;
    holdCounter = 0;
    if (events.size() < events.capacity())
        events.push_back({newState, offset});
}

void Trigger::evaluate(int n, int flags) {
    const wave::Block* in = input ? input->pull(n, flags) : nullptr;
    events.clear();
    // A mute call must not read the input: it holds an earlier slice.
    if (!in || !enabled.get() || (flags & wave::cMuteCall))
        return;
    n = std::min(n, in->getSize());
    const float* level = in->getData();
    const float on = threshold.get();
    const float off = 0.5f * on;
    const __m128 vOn = _mm_set1_ps(on), vOff = _mm_set1_ps(off);
    for (int i = 0; i < n; ++i) {
        if (state == Off) {
            // While off, only a level at or above the threshold matters: skip four at a time
            // to the first one.
            while (i + 4 <= n && !_mm_movemask_ps(_mm_cmpge_ps(_mm_loadu_ps(level + i), vOn)))
                i += 4;
            if (i >= n)
                break;
            if (level[i] >= on)
                doTrigger(i, On);
            continue;
        }
        // While on, four at a time where the counter cannot reach the hold within them, so the
        // gate stays open: a level at or above half resets it, one below adds to it.
        while (i + 4 <= n && holdCounter <= holdSamples - 4) {
            const int below = _mm_movemask_ps(_mm_cmplt_ps(_mm_loadu_ps(level + i), vOff));
            holdCounter = below == 0xF ? holdCounter + 4 : cTrailingBelow[below];
            i += 4;
        }
        if (i >= n)
            break;
        if (level[i] < off) {
            // The counter would pass the hold samples with this one: closed. Never counts past
            // them, so the longest hold cannot overflow it.
            if (holdCounter >= holdSamples)
                doTrigger(i, Off);
            else
                ++holdCounter;
        } else {
            holdCounter = 0;
        }
    }
}

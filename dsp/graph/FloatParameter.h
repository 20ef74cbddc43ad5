#pragma once

#include "dsp/graph/WaveBlock.h"
#include "dsp/graph/WaveProducer.h"

#include <cstdint>

// A control value that moves to each new value along a linear ramp, sample by sample, and renders
// itself as blocks for the graph. Not thread-safe: set and rendered on the audio thread.
class FloatParameter : public wave::Component {
public:
    // Limits min(value, 0) .. max(value, 1).
    FloatParameter(wave::Environment* environment, float value);
    // Same limits, glide times and target; a block of its own and no ramp.
    FloatParameter(const FloatParameter& other);

    // range <= 0 (or NaN) measures changes against max - min. Limits that are not finite, or with
    // min above max, are ignored.
    void setLimits(float min, float max, float range);
    // Ramps to value (clamped to the limits) over ms milliseconds; 0 jumps, below 0 picks the time
    // from the size of the change. NaN is ignored.
    void setInterpolated(float value, float ms);
    float operator=(float value) {
        setInterpolated(value, -1.0f);
        return value;
    }
    FloatParameter& operator=(const FloatParameter& other) {
        setInterpolated(other.target, -1.0f);
        return *this;
    }

    // Renders the next n samples; constant tells whether they all hold one value. A mute call
    // (flags bit 0) advances the ramp without writing.
    const wave::Block* getInterpolatedBlock(int n, int flags, bool& constant) {
        // Inline for the common case, a resting value whose block already holds it. The ramp's
        // clock is not moved on: while no ramp runs, its position only ever needs to be at or past
        // the ramp's end, and the next advance covers the samples skipped here.
        if (!(flags & wave::cMuteCall) && n >= 0 && getRestingBlock(n)) {
            constant = true;
            return &valueBlock;
        }
        return renderBlock(n, flags, constant);
    }
    // Ends any ramp at once.
    void initialize();
    // While no ramp runs and the block already holds n samples of the value: that block, which
    // getInterpolatedBlock(n, 0, ...) would hand out unchanged (constant). Otherwise null. Changes
    // nothing, so a caller that gets the block may skip the rendering for the slice.
    const wave::Block* getRestingBlock(int n) const {
        // Only a resting rendering fills the block, and whatever starts a ramp or moves the value
        // empties it: a filled block means no ramp runs.
        if (n > filledCount)
            return nullptr;
        return &valueBlock;
    }

    float getTarget() const { return target; }
    float getMinimum() const { return minimum; }
    float getMaximum() const { return maximum; }
    float getRange() const { return range; }
    // Samples of the running (or last) ramp; 0 after a jump.
    int64_t getRampLength() const { return rampLength; }

    // The rendering without the resting shortcut, which getInterpolatedBlock takes only where it
    // hands out the same samples and leaves every later rendering as this would.
    const wave::Block* renderBlock(int n, int flags, bool& constant);

private:
    // Inline: every rendering of every parameter starts with it.
    void advanceToEnvironmentTime() {
        uint64_t samplePosition = environment->getSamplePosition();
        if (rampTime > environment->getResetPosition())
            rampPosition += static_cast<int64_t>(samplePosition) - static_cast<int64_t>(rampTime);
        else
            rampPosition =
                rampLength; // a reset came in between, or nothing ran yet: the ramp is over
    }
    float clamp(float value) const;

    float fastGlideTime = 20.0f;
    float slowGlideTime = 150.0f;
    wave::Block valueBlock;
    // 64-bit, counted against the environment's 64-bit sample position.
    int64_t rampPosition = 0;
    int64_t rampLength = 0;
    float rampStart;
    float rampIncrement = 0.0f;
    float maximum;
    float minimum;
    float range;
    uint64_t rampTime = 0;
    int filledCount = 0;
    float target;
};

#include "dsp/graph/FloatParameter.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {
constexpr float cEpsilon = 1.1920929e-7f;
constexpr float cFastChange = 0.3f; // changes of at least this share of the range glide fastest
} // namespace

FloatParameter::FloatParameter(wave::Environment* environment, float value)
    : Component(environment), valueBlock(environment) {
    // A start value that is not a number would poison the limits and every ramp after.
    if (!std::isfinite(value))
        value = 0.0f;
    minimum = std::min(value, 0.0f);
    maximum = std::max(value, 1.0f);
    range = maximum - minimum;
    target = clamp(value);
    rampStart = target;
}

FloatParameter::FloatParameter(const FloatParameter& other)
    : Component(other.environment), fastGlideTime(other.fastGlideTime),
      slowGlideTime(other.slowGlideTime), valueBlock(other.environment), rampStart(other.target),
      maximum(other.maximum), minimum(other.minimum), range(other.range), target(other.target) {}

float FloatParameter::clamp(float value) const {
    if (value < minimum)
        return minimum;
    if (value > maximum)
        return maximum;
    return value;
}

void FloatParameter::setLimits(float min, float max, float newRange) {
    if (!std::isfinite(min) || !std::isfinite(max) || min > max)
        return;
    minimum = min;
    maximum = max;
    range = newRange > 0.0f ? newRange : max - min;
    target = clamp(target);
    // The target may have moved: the block's filled part no longer holds it.
    filledCount = 0;
}

void FloatParameter::setInterpolated(float value, float ms) {
    // NaN passes every comparison of the clamp; it must never reach a ramp.
    if (std::isnan(value))
        return;
    float v = clamp(value);
    if (std::fabs(v - target) <= cEpsilon)
        return;

    advanceToEnvironmentTime();
    rampTime = environment->getSamplePosition();
    rampStart = rampPosition < rampLength
                    ? static_cast<float>(rampPosition) * rampIncrement + rampStart
                    : target;
    rampPosition = 0;
    filledCount = 0;

    if (!(ms >= 0.0f)) {
        float relative = std::fabs(v - rampStart) / range;
        if (relative >= cFastChange || slowGlideTime == fastGlideTime) {
            ms = fastGlideTime;
        } else {
            float shape = (cFastChange - relative) * 3.3333333f;
            ms = fastGlideTime + (slowGlideTime - fastGlideTime) * (shape * shape);
        }
    }

    double length =
        static_cast<double>(ms) * static_cast<double>(environment->getSampleRate()) * 0.001;
    if (length >= 1.0)
        rampLength = length < static_cast<double>(INT_MAX) ? static_cast<int64_t>(length) : INT_MAX;
    else
        rampLength = 0; // also a rate that is not a number
    rampIncrement = rampLength > 0 ? (v - rampStart) / static_cast<float>(rampLength) : 0.0f;
    target = v;
}

const wave::Block* FloatParameter::renderBlock(int n, int flags, bool& constant) {
    n = std::clamp(n, 0, valueBlock.getSize());
    advanceToEnvironmentTime();
    rampTime = environment->getSamplePosition() + static_cast<uint64_t>(n);

    if (flags & wave::cMuteCall) {
        constant = true;
        rampPosition += n;
        return &valueBlock;
    }

    float* out = valueBlock.getData();
    if (rampPosition < rampLength) {
        constant = false;
        int m = static_cast<int>(std::min<int64_t>(n, rampLength - rampPosition));
        if (m > 0) {
            float first = static_cast<float>(rampPosition) * rampIncrement + rampStart;
            out[0] = first;
            double running = first;
            for (int i = 1; i < m; ++i) {
                running += rampIncrement;
                out[i] = static_cast<float>(running);
            }
        }
        for (int i = m; i < n; ++i)
            out[i] = target;
        // By n, not by the ramp samples written: the position stays in step with the sample clock,
        // so a second rendering in the same slice starts from the same place.
        rampPosition += n;
        return &valueBlock;
    }

    constant = true;
    if (n > filledCount) {
        std::fill(out + filledCount, out + n, target);
        filledCount = n;
    }
    return &valueBlock;
}

void FloatParameter::initialize() {
    rampPosition = 0;
    rampLength = 0;
    rampStart = target;
    rampIncrement = 0.0f;
    filledCount = 0;
}

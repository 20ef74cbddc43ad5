#include "hostsdk/plugin/ControlScale.h"

#include <bit>
#include <cmath>

namespace {

constexpr uint64_t cControlSpan = 0xFFFFFFFFull; // number of control values - 1
constexpr int cMantissaBits = 23;
// g from the smallest subnormal upwards; at 2^104 the threshold is 2^127, the largest power
// of two a float holds, and even the widest range fits.
constexpr int cFirstStepExponent = -149;
constexpr int cLastStepExponent = 127 - cMantissaBits;

uint32_t floatBits(float v) {
    return std::bit_cast<uint32_t>(v);
}

// The order of a magnitude for step 2^e (in double, for the search of the step).
double orderEstimate(double magnitude, int e) {
    double threshold = std::ldexp(1.0, e + cMantissaBits);
    if (magnitude < threshold)
        return floatBits(float(magnitude));
    return floatBits(float(threshold)) + std::ldexp(magnitude - threshold, -e);
}

double signedOrderEstimate(float v, int e) {
    return std::signbit(v) ? -orderEstimate(-double(v), e) - 1.0 : orderEstimate(v, e);
}

} // namespace

int32_t spreadPosition(uint64_t position, uint64_t count) {
    if (count <= 1)
        return cMinControlValue;
    uint64_t last = count - 1;
    if (position > last)
        position = last;
    // Rounded integer division; neither product exceeds (2^32 - 1)^2 + 2^31.
    uint64_t offset = (position * cControlSpan + last / 2) / last;
    return int32_t(int64_t(offset) + cMinControlValue);
}

uint64_t nearestPosition(int32_t controlValue, uint64_t count) {
    if (count <= 1)
        return 0;
    uint64_t last = count - 1;
    uint64_t offset = uint64_t(int64_t(controlValue) - cMinControlValue);
    uint64_t position = (offset * last + cControlSpan / 2) / cControlSpan;
    return position > last ? last : position;
}

ContinuousScale::ContinuousScale(float minimumValue, float maximumValue)
    : minimum(minimumValue), maximum(maximumValue) {
    if (!(minimum <= maximum) || !std::isfinite(minimum) || !std::isfinite(maximum)) {
        // No usable range: a single value.
        if (!std::isfinite(minimum))
            minimum = 0.0f;
        maximum = minimum;
    }
    // The finest step whose range fits 32 bits and whose orders fit comfortably in 64.
    stepExponent = cLastStepExponent;
    for (int e = cFirstStepExponent; e <= cLastStepExponent && minimum < maximum; ++e) {
        double low = signedOrderEstimate(minimum, e);
        double high = signedOrderEstimate(maximum, e);
        if (high - low + 1.0 <= double(cControlSpan) + 1.0 && std::fabs(low) < 0x1p60 &&
            std::fabs(high) < 0x1p60) {
            stepExponent = e;
            break;
        }
    }
    threshold = std::ldexp(1.0f, stepExponent + cMantissaBits);
    thresholdBits = floatBits(threshold);
    lowOrder = order(minimum);
    count = uint64_t(order(maximum) - lowOrder) + 1;
}

// Strictly increasing over all floats; -0 sits just below +0.
int64_t ContinuousScale::order(float v) const {
    float a = std::fabs(v);
    int64_t m = a < threshold
                    ? int64_t(floatBits(a))
                    : int64_t(thresholdBits) +
                          int64_t(std::ldexp(double(a) - double(threshold), -stepExponent));
    return std::signbit(v) ? -m - 1 : m;
}

double ContinuousScale::magnitude(int64_t m) const {
    if (m < int64_t(thresholdBits))
        return std::bit_cast<float>(uint32_t(m));
    return double(threshold) + std::ldexp(double(m - int64_t(thresholdBits)), stepExponent);
}

float ContinuousScale::fromOrder(int64_t m) const {
    return m >= 0 ? float(magnitude(m)) : -float(magnitude(-m - 1));
}

int32_t ContinuousScale::toControl(double v) const {
    // Clamped before the conversion to float, which must not see values beyond its range.
    float f = minimum;
    if (v > double(maximum))
        f = maximum;
    else if (v >= double(minimum)) // NaN stays at the minimum
        f = float(v);
    int64_t position = order(f) - lowOrder;
    if (position < 0) // -0 against a minimum of +0
        position = 0;
    return spreadPosition(uint64_t(position), count);
}

float ContinuousScale::toValue(int32_t controlValue) const {
    return fromOrder(lowOrder + int64_t(nearestPosition(controlValue, count)));
}

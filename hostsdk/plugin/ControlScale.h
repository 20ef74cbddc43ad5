#pragma once

// How a control's values map onto the 32-bit control value that the host stores, automates
// and hands back. Every control spreads its values over the whole range, cMinControlValue for
// the first and cMaxControlValue for the last.

#include <cstdint>

constexpr int32_t cMinControlValue = INT32_MIN;
constexpr int32_t cMaxControlValue = INT32_MAX;

// Position k of count evenly spaced positions (k clamped to count - 1), and back: the nearest
// position of any control value. Exact both ways for every count up to 2^32.
int32_t spreadPosition(uint64_t position, uint64_t count);
uint64_t nearestPosition(int32_t controlValue, uint64_t count);

// A continuous range of single-precision values between minimum and maximum, where every
// float of the range has a control value of its own, so that a value passed to the host and
// back comes back bit for bit.
//
// A plain linear map cannot do that: near zero floats lie far closer together than any
// 32-bit grid over the range. So the scale is linear, in steps of a power of two g, wherever
// floats are at least g apart (|v| >= 2^23 g); inside that small band around zero it follows
// the floats one by one. g is the smallest step for which the whole range fits into 32 bits,
// and the result is stretched evenly over the full control range.
class ContinuousScale {
public:
    ContinuousScale(float minimum, float maximum);

    // The control value of the float nearest to v, clamped into the range (NaN: the minimum).
    int32_t toControl(double v) const;
    // The float a control value stands for; always within the range.
    float toValue(int32_t controlValue) const;

    float getMinimum() const { return minimum; }
    float getMaximum() const { return maximum; }
    uint64_t getCount() const { return count; } // distinct control values in use

private:
    int64_t order(float v) const;
    float fromOrder(int64_t m) const;
    double magnitude(int64_t m) const;

    float minimum;
    float maximum;
    int stepExponent = 0;       // g = 2^stepExponent
    float threshold = 0.0f;     // 2^23 g: from here on the scale is linear
    uint32_t thresholdBits = 0; // the bit pattern of threshold
    int64_t lowOrder = 0;       // order of the minimum
    uint64_t count = 1;
};

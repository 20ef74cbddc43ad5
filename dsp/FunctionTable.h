#pragma once

#include <cmath>
#include <vector>

// A function to be sampled into a FunctionTable.
class FunctionTableFunction {
public:
    virtual ~FunctionTableFunction() = default;
    virtual double operator()(double x) const = 0;
};

namespace functiontable {
// Truncation toward zero that stays defined for values outside the int range. Inline: every
// table lookup on the audio thread goes through it.
inline int truncateToInt(double value) {
    if (!(value > -2147483648.0))
        return value != value ? 0 : -2147483647 - 1;
    if (!(value < 2147483648.0))
        return 2147483647;
    return int(value);
}
} // namespace functiontable

// A function sampled at a power-of-two count of points over [minimum, maximum], read back with
// linear interpolation. One guard sample after the last point lets the lookup at the maximum read
// a valid neighbour. Built off the audio thread; lookups never allocate.
template <typename T> class FunctionTable {
public:
    void initialize(int size, const FunctionTableFunction& f, float a, float b);
    // The same layout, but sample i holds f where the lookup reads it exactly: at the input whose
    // position is i, (i + offset) / inverse step. The accumulated steps of initialize miss those
    // inputs by a little, so a lookup there is then no longer exact.
    void initializeAtLookupPositions(int size, const FunctionTableFunction& f, float a, float b);

    // Inside the range: linear interpolation, exact at the sample points. Outside it the index
    // wraps.
    T lookup(float x) const {
        float position = float(double(x * mInverseStep) - mOffset);
        int k = functiontable::truncateToInt(position);
        unsigned int i = unsigned(k) & unsigned(mSize - 1);
        float fraction = position - float(k);
        return mSamples[i] + fraction * (mSamples[i + 1] - mSamples[i]);
    }

    float getInverseStep() const { return mInverseStep; }
    float getOffsetFraction() const { return mOffsetFraction; }
    int getOffsetInteger() const { return mOffsetInteger; }
    float getMaximum() const { return mMaximum; }
    float getMinimum() const { return mMinimum; }
    double getOffset() const { return mOffset; }
    int getSize() const { return mSize; }
    unsigned int getMask() const { return unsigned(mSize - 1); }
    const T* getSamples() const { return mSamples.data(); }
    // For a builder that adjusts single samples after initializing; the guard sample stays a copy
    // of sample size - 1.
    T* editSamples() { return mSamples.data(); }

private:
    float mInverseStep = 0.0f;
    float mOffsetFraction = 0.0f;
    int mOffsetInteger = 0;
    float mMaximum = 0.0f;
    float mMinimum = 0.0f;
    double mOffset = 0.0;
    int mSize = 0;
    std::vector<T> mSamples;
};

extern template class FunctionTable<float>;

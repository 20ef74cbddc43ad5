/*
 * Samples a function evenly over a range and derives the scale and offset that turn an argument
 * into a table index. initializeAtLookupPositions runs initialize first, then samples again at the
 * arguments those rounded constants map to whole indices.
 */
#include "dsp/FunctionTable.h"

#include <algorithm>

template <typename T>
void FunctionTable<T>::initialize(int size, const FunctionTableFunction& f, float a, float b) {
    constexpr int cLargestSize = 1 << 30;
    int n = 2;
    // Rounds up to a power of two, at least 2: 100 becomes 128. The cap stops n from overflowing.
    while (n < size && n < cLargestSize)
        n *= 2;
    mSize = n;
    mSamples.assign(std::size_t(n) + 1, T(0));
    mMinimum = std::min(a, b);
    mMaximum = std::max(a, b);

    float step = (mMaximum - mMinimum) / float(n - 1);
    mInverseStep = step != 0.0f ? 1.0f / step : 0.0f;

    double x = mMinimum;
    mSamples[0] = T(f(x));
    for (int i = 1; i <= n - 2; ++i) {
        x += step;
        mSamples[i] = T(f(x));
    }

    // An empty range has no position to subtract; its lookups read the first sample.
    double range = double(mMaximum) - double(mMinimum);
    // With n = 4 over -1 to 1 the offset is -1.5, so x = -1 gives -1.5 + 1.5 = index 0.
    mOffset = range > 0.0 ? double(float(n - 1) * mMinimum) / range : 0.0;
    mOffsetInteger = functiontable::truncateToInt(mOffset);
    mOffsetFraction = float(mOffset - double(mOffsetInteger));

    // Evaluated at the maximum itself, as the summed x may have drifted.
    T last = T(f(double(mMaximum)));
    mSamples[n - 1] = last;
    mSamples[n] = last;
}

template <typename T>
void FunctionTable<T>::initializeAtLookupPositions(int size, const FunctionTableFunction& f,
                                                   float a, float b) {
    initialize(size, f, a, b);
    if (mInverseStep == 0.0f)
        return;
    for (int i = 0; i < mSize; ++i)
        mSamples[std::size_t(i)] = T(f((double(i) + mOffset) / double(mInverseStep)));
    mSamples[std::size_t(mSize)] = mSamples[std::size_t(mSize - 1)];
}

template class FunctionTable<float>;

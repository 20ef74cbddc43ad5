/*
 * Reads function tables with linear interpolation. The two block-scaled kernels scale each input
 * to a table position, wrap it with the mask and multiply the value found by a gain. The range
 * kernel walks a caller-held position forward instead and holds the last entry when it gets there.
 */
#include "dsp/kernels/VectorKernelsTable.h"

#include <algorithm>
#include <cmath>

#include "dsp/kernels/VectorKernelsConvert.h"
#include "foundation/Helpers.h"

namespace {

inline float lookupScaled(const float* table, float x, int offset, unsigned int mask) {
    // Floor rather than plain truncation keeps t from going negative below zero: x = -0.25 gives k
    // = -1 and t = 0.75.
    int k = vectorkernels::truncateToInt(std::floor(x));
    // Unsigned arithmetic lets k lie below offset. After masking, index + 1 is at most mask + 1,
    // the extra sample at the table's end.
    unsigned int index = (unsigned(k) - unsigned(offset)) & mask;
    float t = x - float(k);
    return table[index] + t * (table[index + 1] - table[index]);
}

} // namespace

void vectorConvertBlockScaledCpp(const float* table, float frac, int offset, float invStep,
                                 unsigned int mask, const float* in, const float* scale,
                                 const float* gain, float* out, int n) {
    int floorState = initFloor();
    for (int i = 0; i < n; ++i) {
        float x = scale[i] * in[i] * invStep - frac;
        out[i] = lookupScaled(table, x, offset, mask) * gain[i];
    }
    doneFloor(floorState);
}

void vectorConvertBlockScaledRunsCpp(const float* table, float frac, int offset, float invStep,
                                     unsigned int mask, const float* in, const float* scales,
                                     const float* gains, const int* runs, float* out, int n) {
    int floorState = initFloor();
    int i = 0;
    for (int r = 0; i < n; ++r) {
        // Cutting the run to the samples left keeps an overlong last run from writing past n.
        int end = i + std::min(runs[r], n - i);
        const float s = scales[r], g = gains[r];
        for (; i < end; ++i) {
            float x = in[i] * s * invStep - frac;
            out[i] = lookupScaled(table, x, offset, mask) * g;
        }
    }
    doneFloor(floorState);
}

namespace {

// A position below the start (or NaN) reads the start of the table.
inline double atLeastZero(double x) {
    return x >= 0.0 ? x : 0.0;
}
inline int entryOf(double x, int last) {
    // The comparison comes before the conversion, so a huge x never reaches int().
    return x >= double(last) ? last : int(x);
}

} // namespace

bool vectorConvertRangeCpp(const float* table, float start, float invStep, int last,
                           float& position, float speed, float* out, int n, float offset,
                           float scale) {
    double x = atLeastZero(float((position - start) * invStep));
    const double step = float(invStep * speed);
    int k = entryOf(x, last);
    const float endValue = scale * table[std::max(last, 0)] + offset;
    for (int i = 0; i < n; ++i) {
        if (k < last) {
            float t = float(x - double(k));
            out[i] = (table[k] + t * (table[k + 1] - table[k])) * scale + offset;
            x = atLeastZero(x + step);
            k = entryOf(x, last);
        } else {
            out[i] = endValue;
        }
    }
    // Without a step there is no position to convert back to.
    if (invStep != 0.0f)
        position = float(double(start) + std::min(double(last), x) / double(invStep));
    // True as soon as the position arrives: from entry 0 with last = 4, four steps of one entry
    // output entries 0 to 3, and the next call starts on the end value.
    return last <= k;
}

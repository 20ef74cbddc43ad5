/*
 * Plain loops that compute each output element from the same index of the inputs, with no state
 * kept between calls. Two small helpers supply every minimum and maximum, so operand order decides
 * what a NaN or a pair of zeros gives. Products and sums are grouped exactly as in the SSE
 * counterparts, because regrouping changes single-precision rounding and overflow. The inputs of
 * an element are read before its outputs are written, which is what lets an output array be one of
 * the inputs.
 */
#include "dsp/kernels/VectorKernels.h"

#include <cmath>

// The comparisons are written as the SSE minimum and maximum compute them (the first operand when
// the comparison holds, else the second), so that both versions agree to the bit, signed zeros
// included.
namespace {
// A NaN in either operand makes the comparison false and returns b: maxOf(NaN, 2) is 2, but
// maxOf(2, NaN) is NaN. Swapping the arguments therefore changes results.
inline float maxOf(float a, float b) {
    return a > b ? a : b;
}
inline float minOf(float a, float b) {
    return a < b ? a : b;
}
} // namespace

void vectorAbsCpp(const float* a, float* out, int n) {
    for (int i = 0; i < n; ++i)
        out[i] = std::fabs(a[i]);
}

// With b as second operand, a NaN in a is replaced by b[i], while a NaN in b passes through.
void vectorAbsMaxCpp(const float* a, const float* b, float* out, int n) {
    for (int i = 0; i < n; ++i)
        out[i] = maxOf(std::fabs(a[i]), b[i]);
}

void vectorAddCpp(const float* a, const float* b, float* out, int n) {
    for (int i = 0; i < n; ++i)
        out[i] = a[i] + b[i];
}

void vectorAddSCpp(const float* a, float s, float* out, int n) {
    for (int i = 0; i < n; ++i)
        out[i] = a[i] + s;
}

void vectorAddMulAddCpp(const float* a, const float* b, const float* c, const float* d, float* out,
                        int n) {
    for (int i = 0; i < n; ++i)
        out[i] = (a[i] + b[i]) * c[i] + d[i];
}

// a + s1 is summed before s2 * b is added; another grouping could round differently from the SSE
// version.
void vectorAddSAddSMulCpp(const float* a, float s1, float s2, const float* b, float* out, int n) {
    for (int i = 0; i < n; ++i)
        out[i] = a[i] + s1 + s2 * b[i];
}

void vectorSubMulAddCpp(const float* a, const float* b, const float* c, const float* d, float* out,
                        int n) {
    for (int i = 0; i < n; ++i)
        out[i] = (a[i] - b[i]) * c[i] + d[i];
}

void vectorMultiplyCpp(const float* a, const float* b, float* out, int n) {
    for (int i = 0; i < n; ++i)
        out[i] = a[i] * b[i];
}

void vectorMultiplySCpp(const float* a, float s, float* out, int n) {
    for (int i = 0; i < n; ++i)
        out[i] = a[i] * s;
}

// a * b comes first: 1e30, 1e30 and 1e-30 overflow to infinity in single precision, whereas
// starting with b * c would give 1e30.
void vectorMultiply3Cpp(const float* a, const float* b, const float* c, float* out, int n) {
    for (int i = 0; i < n; ++i)
        out[i] = a[i] * b[i] * c[i];
}

void vectorMultiplyMaxCpp(const float* a, const float* b, const float* c, float* out, int n) {
    for (int i = 0; i < n; ++i)
        out[i] = maxOf(a[i] * b[i], c[i]);
}

void vectorMulAddCpp(const float* a, const float* b, const float* c, float* out, int n) {
    for (int i = 0; i < n; ++i)
        out[i] = a[i] * b[i] + c[i];
}

void vectorMulSAddCpp(const float* a, float s, const float* c, float* out, int n) {
    for (int i = 0; i < n; ++i)
        out[i] = a[i] * s + c[i];
}

void vectorMul2MulSCpp(const float* a, const float* b, float s, float* out, int n) {
    for (int i = 0; i < n; ++i)
        out[i] = a[i] * b[i] * s;
}

void vectorMul2MulSAddCpp(const float* a, const float* b, float s, const float* c, float* out,
                          int n) {
    for (int i = 0; i < n; ++i)
        out[i] = a[i] * b[i] * s + c[i];
}

void vectorMul3AddCpp(const float* a, const float* b, const float* c, const float* d, float* out,
                      int n) {
    for (int i = 0; i < n; ++i)
        out[i] = a[i] * b[i] * c[i] + d[i];
}

void vectorMul3MulSCpp(const float* a, const float* b, const float* c, float s, float* out, int n) {
    for (int i = 0; i < n; ++i)
        out[i] = a[i] * b[i] * c[i] * s;
}

void vectorMul3MulSAddCpp(const float* a, const float* b, const float* c, float s, const float* d,
                          float* out, int n) {
    for (int i = 0; i < n; ++i)
        out[i] = a[i] * b[i] * c[i] * s + d[i];
}

void vectorMaxCpp(const float* a, const float* b, float* out, int n) {
    for (int i = 0; i < n; ++i)
        out[i] = maxOf(a[i], b[i]);
}

// Only a NaN in c reaches the output; one in a or b loses a comparison and is dropped.
void vectorMax3Cpp(const float* a, const float* b, const float* c, float* out, int n) {
    for (int i = 0; i < n; ++i)
        out[i] = maxOf(maxOf(a[i], b[i]), c[i]);
}

void vectorLimitCpp(const float* a, float lo, float hi, float* out, int n) {
    // The upper bound is applied last, so hi wins if lo > hi. A NaN sample is the second operand
    // both times and passes through unchanged.
    for (int i = 0; i < n; ++i)
        out[i] = minOf(hi, maxOf(lo, a[i]));
}

void vectorLevelPanFreqCpp(const float* level, const float* pan, float* out1, float* out2, int n) {
    for (int i = 0; i < n; ++i) {
        // Both inputs are copied first because out1 may be the level or pan array, and out2 still
        // needs the old values.
        float l = level[i], p = pan[i];
        out1[i] = l + p;
        out2[i] = l - p;
    }
}

void vectorLevelPanVolumeCpp(const float* level, const float* pan, float* out1, float* out2,
                             int n) {
    for (int i = 0; i < n; ++i) {
        float l = level[i], p = pan[i];
        // With level 0.8 and pan 0.5, out1 is 0.8 - 0.5 * 0.8 = 0.4 and out2 stays 0.8. Pan is not
        // clamped, so beyond +-1 the attenuated side changes sign.
        out1[i] = l - maxOf(p, 0.0f) * l;
        out2[i] = l + minOf(p, 0.0f) * l;
    }
}

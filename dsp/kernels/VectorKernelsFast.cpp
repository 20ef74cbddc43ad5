/*
 * Runs the block kernels on four floats at a time: a group is loaded from each input, combined
 * lane by lane and stored. Kernels either pass a lambda to a shared loop or step through the block
 * themselves. The last group is a whole one, so inputs are read and outputs written up to three
 * elements past n, and the arrays need room for that. Each group is loaded before it is stored, so
 * an output may coincide with an input, but one starting four elements further on would overwrite
 * values not yet read.
 */
#include "dsp/kernels/VectorKernels.h"

#include <xmmintrin.h>

namespace {
// An aligned load: p must be 16-byte aligned and i a multiple of four, or the access can fault.
// The store below has the same precondition.
inline __m128 ld(const float* p, int i) {
    return _mm_load_ps(p + i);
}
inline void st(float* p, int i, __m128 v) {
    _mm_store_ps(p + i, v);
}
// op(i) for i = 0, 4, 8, ... below n, two to a loop turn; as many tests as one to a turn for
// the shortest blocks.
template <class Op> inline void eachFour(int n, Op op) {
    int i = 0;
    // i < n - 4 means that the group at i + 4 also starts inside the block. For n = 5 one turn
    // handles 0 and 4 and nothing is left; for n = 12 one turn handles 0 and 4, and the test after
    // the loop handles 8.
    for (; i < n - 4; i += 8) {
        op(i);
        op(i + 4);
    }
    // At most one group remains here. For n from 1 to 4 it is the only one, and for n = 0 neither
    // the loop nor this test runs op.
    if (i < n)
        op(i);
}
// -0.0f has only the sign bit set, and andnot clears that bit in every lane: -2.5 becomes 2.5 and
// -0 becomes +0, as with fabs.
inline __m128 absOf(__m128 v) {
    return _mm_andnot_ps(_mm_set1_ps(-0.0f), v);
}
} // namespace

void vectorAbsFast(const float* a, float* out, int n) {
    eachFour(n, [&](int i) { st(out, i, absOf(ld(a, i))); });
}

// _mm_max_ps returns its second operand when either one is NaN or both are zero. b must stay
// second to match the scalar version.
void vectorAbsMaxFast(const float* a, const float* b, float* out, int n) {
    eachFour(n, [&](int i) { st(out, i, _mm_max_ps(absOf(ld(a, i)), ld(b, i))); });
}

void vectorAddFast(const float* a, const float* b, float* out, int n) {
    eachFour(n, [&](int i) { st(out, i, _mm_add_ps(ld(a, i), ld(b, i))); });
}

void vectorAddSFast(const float* a, float s, float* out, int n) {
    // Spread over the four lanes once, before the loop, since s is the same for every group.
    const __m128 vs = _mm_set1_ps(s);
    eachFour(n, [&](int i) { st(out, i, _mm_add_ps(ld(a, i), vs)); });
}

void vectorAddMulAddFast(const float* a, const float* b, const float* c, const float* d, float* out,
                         int n) {
    eachFour(n, [&](int i) {
        // The sum is the innermost operation, then the product, then d. Distributing c over a + b
        // would round differently.
        st(out, i, _mm_add_ps(_mm_mul_ps(_mm_add_ps(ld(a, i), ld(b, i)), ld(c, i)), ld(d, i)));
    });
}

void vectorAddSAddSMulFast(const float* a, float s1, float s2, const float* b, float* out, int n) {
    const __m128 v1 = _mm_set1_ps(s1), v2 = _mm_set1_ps(s2);
    eachFour(n, [&](int i) {
        // Two separate sums, a + s1 first, to keep the scalar version's rounding.
        st(out, i, _mm_add_ps(_mm_add_ps(ld(a, i), v1), _mm_mul_ps(v2, ld(b, i))));
    });
}

void vectorSubMulAddFast(const float* a, const float* b, const float* c, const float* d, float* out,
                         int n) {
    eachFour(n, [&](int i) {
        st(out, i, _mm_add_ps(_mm_mul_ps(_mm_sub_ps(ld(a, i), ld(b, i)), ld(c, i)), ld(d, i)));
    });
}

void vectorMultiplyFast(const float* a, const float* b, float* out, int n) {
    eachFour(n, [&](int i) { st(out, i, _mm_mul_ps(ld(a, i), ld(b, i))); });
}

void vectorMultiplySFast(const float* a, float s, float* out, int n) {
    const __m128 vs = _mm_set1_ps(s);
    eachFour(n, [&](int i) { st(out, i, _mm_mul_ps(ld(a, i), vs)); });
}

void vectorMultiply3Fast(const float* a, const float* b, const float* c, float* out, int n) {
    // Multiplied in the order a, b, c, so that an intermediate overflow or underflow happens for
    // the same inputs as in the scalar loop.
    eachFour(n, [&](int i) { st(out, i, _mm_mul_ps(_mm_mul_ps(ld(a, i), ld(b, i)), ld(c, i))); });
}

// The product is the first operand of the maximum, so a NaN product yields c.
void vectorMultiplyMaxFast(const float* a, const float* b, const float* c, float* out, int n) {
    eachFour(n, [&](int i) { st(out, i, _mm_max_ps(_mm_mul_ps(ld(a, i), ld(b, i)), ld(c, i))); });
}

void vectorMulAddFast(const float* a, const float* b, const float* c, float* out, int n) {
    eachFour(n, [&](int i) { st(out, i, _mm_add_ps(_mm_mul_ps(ld(a, i), ld(b, i)), ld(c, i))); });
}

void vectorMulSAddFast(const float* a, float s, const float* c, float* out, int n) {
    const __m128 vs = _mm_set1_ps(s);
    eachFour(n, [&](int i) { st(out, i, _mm_add_ps(_mm_mul_ps(ld(a, i), vs), ld(c, i))); });
}

void vectorMul2MulSFast(const float* a, const float* b, float s, float* out, int n) {
    const __m128 vs = _mm_set1_ps(s);
    eachFour(n, [&](int i) { st(out, i, _mm_mul_ps(_mm_mul_ps(ld(a, i), ld(b, i)), vs)); });
}

void vectorMul2MulSAddFast(const float* a, const float* b, float s, const float* c, float* out,
                           int n) {
    const __m128 vs = _mm_set1_ps(s);
    eachFour(n, [&](int i) {
        // s scales the finished product a * b and not one of the factors, which fixes where
        // rounding takes place.
        st(out, i, _mm_add_ps(_mm_mul_ps(_mm_mul_ps(ld(a, i), ld(b, i)), vs), ld(c, i)));
    });
}

void vectorMul3AddFast(const float* a, const float* b, const float* c, const float* d, float* out,
                       int n) {
    eachFour(n, [&](int i) {
        st(out, i, _mm_add_ps(_mm_mul_ps(_mm_mul_ps(ld(a, i), ld(b, i)), ld(c, i)), ld(d, i)));
    });
}

void vectorMul3MulSFast(const float* a, const float* b, const float* c, float s, float* out,
                        int n) {
    const __m128 vs = _mm_set1_ps(s);
    eachFour(n, [&](int i) {
        st(out, i, _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(ld(a, i), ld(b, i)), ld(c, i)), vs));
    });
}

void vectorMul3MulSAddFast(const float* a, const float* b, const float* c, float s, const float* d,
                           float* out, int n) {
    const __m128 vs = _mm_set1_ps(s);
    // Steps one group per turn and covers the same groups as the shared loop: n = 5 gives i = 0
    // and 4.
    for (int i = 0; i < n; i += 4) {
        __m128 p = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(ld(a, i), ld(b, i)), ld(c, i)), vs);
        st(out, i, _mm_add_ps(p, ld(d, i)));
    }
}

void vectorMaxFast(const float* a, const float* b, float* out, int n) {
    eachFour(n, [&](int i) { st(out, i, _mm_max_ps(ld(a, i), ld(b, i))); });
}

// The inner maximum is the first operand of the outer one, so a NaN in a or b gives way to c, and
// a NaN in c comes out.
void vectorMax3Fast(const float* a, const float* b, const float* c, float* out, int n) {
    eachFour(n, [&](int i) { st(out, i, _mm_max_ps(_mm_max_ps(ld(a, i), ld(b, i)), ld(c, i))); });
}

void vectorLimitFast(const float* a, float lo, float hi, float* out, int n) {
    const __m128 vlo = _mm_set1_ps(lo), vhi = _mm_set1_ps(hi);
    // The bounds are the first operands, so a NaN sample passes through. The minimum is outermost,
    // which makes hi win if lo > hi.
    eachFour(n, [&](int i) { st(out, i, _mm_min_ps(vhi, _mm_max_ps(vlo, ld(a, i)))); });
}

void vectorLevelPanFreqFast(const float* level, const float* pan, float* out1, float* out2, int n) {
    for (int i = 0; i < n; i += 4) {
        // Both groups are loaded before the first store, because out1 may be the same array as
        // level or pan.
        __m128 l = ld(level, i), p = ld(pan, i);
        st(out1, i, _mm_add_ps(l, p));
        st(out2, i, _mm_sub_ps(l, p));
    }
}

void vectorLevelPanVolumeFast(const float* level, const float* pan, float* out1, float* out2,
                              int n) {
    const __m128 zero = _mm_setzero_ps();
    for (int i = 0; i < n; i += 4) {
        __m128 l = ld(level, i), p = ld(pan, i);
        // Zero is the second operand, so a NaN pan counts as 0 and leaves both sides at the level.
        // For pan -0.25 and level 0.8, out1 stays 0.8 and out2 becomes 0.8 - 0.2 = 0.6.
        st(out1, i, _mm_sub_ps(l, _mm_mul_ps(_mm_max_ps(p, zero), l)));
        st(out2, i, _mm_add_ps(l, _mm_mul_ps(_mm_min_ps(p, zero), l)));
    }
}

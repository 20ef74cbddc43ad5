// The delay line's loops, built once per instruction set: this file is the baseline's, and
// DelayLineKernelsAvx2.cpp compiles it again for AVX2 under another namespace, where eight
// samples go at a time before the four-sample loops finish the rest. It includes no header with
// inline functions of the engine: a copy of one built for AVX2 could be the one the linker keeps.
#include "engine/DelayLineKernels.h"

#include <emmintrin.h>
#include <immintrin.h>
#include <xmmintrin.h>

#ifndef DUSKVALE_KERNEL_SET
#define DUSKVALE_KERNEL_SET kernels_sse2
#endif

void DUSKVALE_KERNEL_SET::delayCrossfade(float* out, const float* a, const float* b, const float* g,
                                         int n) {
    int i = 0;
#ifdef __AVX2__
    const __m256 one8 = _mm256_set1_ps(1.0f);
    for (; i + 8 <= n; i += 8) {
        __m256 gv = _mm256_loadu_ps(g + i);
        __m256 x = _mm256_mul_ps(gv, _mm256_loadu_ps(a + i));
        __m256 y = _mm256_mul_ps(_mm256_sub_ps(one8, gv), _mm256_loadu_ps(b + i));
        _mm256_storeu_ps(out + i, _mm256_add_ps(x, y));
    }
#endif
    const __m128 one = _mm_set1_ps(1.0f);
    for (; i + 4 <= n; i += 4) {
        __m128 gv = _mm_loadu_ps(g + i);
        __m128 x = _mm_mul_ps(gv, _mm_loadu_ps(a + i));
        __m128 y = _mm_mul_ps(_mm_sub_ps(one, gv), _mm_loadu_ps(b + i));
        _mm_storeu_ps(out + i, _mm_add_ps(x, y));
    }
    for (; i < n; ++i)
        out[i] = g[i] * a[i] + (1.0f - g[i]) * b[i];
}

int DUSKVALE_KERNEL_SET::delayReadTape(float* out, const float* s, int n, const float* r, int N,
                                       int base, float rate, float lo, float hi) {
    int i = 0;
#ifdef __AVX2__
    {
        const __m256 vRate = _mm256_set1_ps(rate), vLo = _mm256_set1_ps(lo),
                     vHi = _mm256_set1_ps(hi);
        const __m256i length = _mm256_set1_epi32(N), lastIndex = _mm256_set1_epi32(N - 1),
                      one = _mm256_set1_epi32(1), steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        for (; i + 8 <= n; i += 8) {
            __m256 d = _mm256_min_ps(
                _mm256_max_ps(_mm256_mul_ps(vRate, _mm256_loadu_ps(s + i)), vLo), vHi);
            __m256i sum = _mm256_add_epi32(_mm256_set1_epi32(base + i), steps);
            __m256 position = _mm256_sub_ps(_mm256_cvtepi32_ps(sum), d);
            __m256i k = _mm256_cvttps_epi32(position);
            __m256 t = _mm256_sub_ps(position, _mm256_cvtepi32_ps(k));
            __m256i ka =
                _mm256_sub_epi32(k, _mm256_andnot_si256(_mm256_cmpgt_epi32(length, k), length));
            __m256i kb =
                _mm256_andnot_si256(_mm256_cmpeq_epi32(ka, lastIndex), _mm256_add_epi32(ka, one));
            __m256 a = _mm256_i32gather_ps(r, ka, 4);
            __m256 b = _mm256_i32gather_ps(r, kb, 4);
            _mm256_storeu_ps(out + i, _mm256_add_ps(a, _mm256_mul_ps(t, _mm256_sub_ps(b, a))));
        }
    }
#endif
    // Four samples at a time, each computed as DelayLine's scalar loop computes it.
    const __m128 vRate = _mm_set1_ps(rate), vLo = _mm_set1_ps(lo), vHi = _mm_set1_ps(hi);
    const __m128i length = _mm_set1_epi32(N), lastIndex = _mm_set1_epi32(N - 1),
                  one = _mm_set1_epi32(1);
    for (; i + 4 <= n; i += 4) {
        // SampleBounds::apply: below lo (or NaN) gives lo, above hi gives hi.
        __m128 d = _mm_min_ps(_mm_max_ps(_mm_mul_ps(vRate, _mm_loadu_ps(s + i)), vLo), vHi);
        __m128i sum = _mm_add_epi32(_mm_set1_epi32(base + i), _mm_set_epi32(3, 2, 1, 0));
        __m128 position = _mm_sub_ps(_mm_cvtepi32_ps(sum), d);
        __m128i k = _mm_cvttps_epi32(position);
        __m128 t = _mm_sub_ps(position, _mm_cvtepi32_ps(k));
        __m128i ka = _mm_sub_epi32(k, _mm_andnot_si128(_mm_cmpgt_epi32(length, k), length));
        __m128i kb = _mm_andnot_si128(_mm_cmpeq_epi32(ka, lastIndex), _mm_add_epi32(ka, one));
        alignas(16) int ia[4], ib[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(ia), ka);
        _mm_store_si128(reinterpret_cast<__m128i*>(ib), kb);
        __m128 a = _mm_setr_ps(r[ia[0]], r[ia[1]], r[ia[2]], r[ia[3]]);
        __m128 b = _mm_setr_ps(r[ib[0]], r[ib[1]], r[ib[2]], r[ib[3]]);
        _mm_storeu_ps(out + i, _mm_add_ps(a, _mm_mul_ps(t, _mm_sub_ps(b, a))));
    }
    return i;
}

void DUSKVALE_KERNEL_SET::delayStoreLimited(float* to, const float* from, int n, float ringKnee,
                                            float (*limit)(float)) {
    int i = 0;
#ifdef __AVX2__
    {
        const __m256 knee = _mm256_set1_ps(ringKnee);
        const __m256 sign = _mm256_set1_ps(-0.0f);
        for (; i + 8 <= n; i += 8) {
            __m256 x = _mm256_loadu_ps(from + i);
            // Samples within the knee, the usual case, are stored as they are.
            if (_mm256_movemask_ps(_mm256_cmp_ps(_mm256_andnot_ps(sign, x), knee, _CMP_LE_OQ)) ==
                0xFF) {
                _mm256_storeu_ps(to + i, x);
                continue;
            }
            for (int k = i; k < i + 8; ++k)
                to[k] = limit(from[k]);
        }
    }
#endif
    const __m128 knee = _mm_set1_ps(ringKnee);
    const __m128 sign = _mm_set1_ps(-0.0f);
    for (; i + 4 <= n; i += 4) {
        __m128 x = _mm_loadu_ps(from + i);
        // Samples within the knee, the usual case, are stored as they are.
        if (_mm_movemask_ps(_mm_cmple_ps(_mm_andnot_ps(sign, x), knee)) == 0xF) {
            _mm_storeu_ps(to + i, x);
            continue;
        }
        for (int k = i; k < i + 4; ++k)
            to[k] = limit(from[k]);
    }
    for (; i < n; ++i)
        to[i] = limit(from[i]);
}

// The smoother group's loop, built once per instruction set: this file is the baseline's, and
// SignalSmootherLanesAvx2.cpp compiles it again for AVX2 under another namespace. It includes no
// header with inline functions of the tree: a copy of one built for AVX2 could be the one the
// linker keeps.
#include "dsp/SignalSmootherLanes.h"

#include <cstdint>
#include <emmintrin.h>
#include <immintrin.h>
#include <xmmintrin.h>

#ifndef DUSKVALE_KERNEL_SET
#define DUSKVALE_KERNEL_SET kernels_sse2
#endif

namespace {

// One step of every lane, operation for operation the scalar step of SignalSmoother::filter:
// the low state in single precision, the band state's update in double.
#ifdef __AVX2__
struct Coefficients {
    explicit Coefficients(__m128 f) : f(f), fd(_mm256_cvtps_pd(f)) {}
    __m128 f;
    __m256d fd;
};

inline __m128 step(__m128 v, __m128& l, __m128& b, const Coefficients& c) {
    const __m256d two = _mm256_set1_pd(2.0);
    l = _mm_add_ps(l, _mm_mul_ps(c.f, b));
    const __m256d bd = _mm256_cvtps_pd(b);
    b = _mm256_cvtpd_ps(_mm256_add_pd(
        bd,
        _mm256_mul_pd(c.fd, _mm256_sub_pd(_mm256_sub_pd(_mm256_cvtps_pd(v), _mm256_mul_pd(two, bd)),
                                          _mm256_cvtps_pd(l)))));
    return l;
}
#else
struct Coefficients {
    explicit Coefficients(__m128 f)
        : f(f), fLo(_mm_cvtps_pd(f)), fHi(_mm_cvtps_pd(_mm_movehl_ps(f, f))) {}
    __m128 f;
    __m128d fLo, fHi;
};

inline __m128 step(__m128 v, __m128& l, __m128& b, const Coefficients& c) {
    const __m128d two = _mm_set1_pd(2.0);
    l = _mm_add_ps(l, _mm_mul_ps(c.f, b));
    auto half = [&](__m128d vd, __m128d bd, __m128d ld, __m128d fd) {
        return _mm_cvtpd_ps(
            _mm_add_pd(bd, _mm_mul_pd(fd, _mm_sub_pd(_mm_sub_pd(vd, _mm_mul_pd(two, bd)), ld))));
    };
    const __m128 lo = half(_mm_cvtps_pd(v), _mm_cvtps_pd(b), _mm_cvtps_pd(l), c.fLo);
    const __m128 hi = half(_mm_cvtps_pd(_mm_movehl_ps(v, v)), _mm_cvtps_pd(_mm_movehl_ps(b, b)),
                           _mm_cvtps_pd(_mm_movehl_ps(l, l)), c.fHi);
    b = _mm_movelh_ps(lo, hi);
    return l;
}
#endif

template <int Count> void smoothLanes(SmootherLanes& lanes, int n) {
    const Coefficients c(_mm_loadu_ps(lanes.coefficient));
    alignas(16) uint32_t masks[4];
    for (int k = 0; k < 4; ++k)
        masks[k] = lanes.rectified[k] ? 0x7FFFFFFFu : 0xFFFFFFFFu;
    const __m128 magnitude = _mm_load_ps(reinterpret_cast<const float*>(masks));
    __m128 l = _mm_loadu_ps(lanes.low), b = _mm_loadu_ps(lanes.band);
    const float* const* x = lanes.x;
    float* const* y = lanes.y;
    int i = 0;
    // Four samples of the four lanes at a time, transposed in and out.
    for (; i + 4 <= n; i += 4) {
        __m128 v0 = _mm_loadu_ps(x[0] + i), v1 = _mm_loadu_ps(x[1] + i);
        __m128 v2 = _mm_loadu_ps(x[2] + i), v3 = _mm_loadu_ps(x[3] + i);
        _MM_TRANSPOSE4_PS(v0, v1, v2, v3);
        __m128 o0 = step(_mm_and_ps(v0, magnitude), l, b, c);
        __m128 o1 = step(_mm_and_ps(v1, magnitude), l, b, c);
        __m128 o2 = step(_mm_and_ps(v2, magnitude), l, b, c);
        __m128 o3 = step(_mm_and_ps(v3, magnitude), l, b, c);
        _MM_TRANSPOSE4_PS(o0, o1, o2, o3);
        const __m128 out[4] = {o0, o1, o2, o3};
        for (int k = 0; k < Count; ++k)
            _mm_storeu_ps(y[k] + i, out[k]);
    }
    for (; i < n; ++i) {
        const __m128 v = _mm_setr_ps(x[0][i], x[1][i], x[2][i], x[3][i]);
        alignas(16) float out[4];
        _mm_store_ps(out, step(_mm_and_ps(v, magnitude), l, b, c));
        for (int k = 0; k < Count; ++k)
            y[k][i] = out[k];
    }
    _mm_storeu_ps(lanes.low, l);
    _mm_storeu_ps(lanes.band, b);
}

} // namespace

void DUSKVALE_KERNEL_SET::smoothLevelLanes(SmootherLanes& lanes, int count, int n) {
    switch (count) {
    case 1:
        smoothLanes<1>(lanes, n);
        break;
    case 2:
        smoothLanes<2>(lanes, n);
        break;
    case 3:
        smoothLanes<3>(lanes, n);
        break;
    default:
        smoothLanes<4>(lanes, n);
        break;
    }
}

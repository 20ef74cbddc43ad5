// The delay line's loops, built once per instruction set: this file is the baseline's (four
// samples at a time), and DelayLineKernelsAvx2.cpp compiles it again for AVX2 under another
// namespace (eight at a time, the ring read by gathers). It includes no header with inline
// functions of the engine: a copy of one built for AVX2 could be the one the linker keeps.
#include "engine/DelayLineKernels.h"

#include <emmintrin.h>
#include <immintrin.h>
#include <xmmintrin.h>

#ifndef DUSKVALE_KERNEL_SET
#define DUSKVALE_KERNEL_SET kernels_sse2
#endif

namespace {

// The vector operations the loops use, at the width of the build.
#ifdef __AVX2__
using Floats = __m256;
using Ints = __m256i;
constexpr int cWidth = 8;
inline Floats load(const float* p) {
    return _mm256_loadu_ps(p);
}
inline void store(float* p, Floats v) {
    _mm256_storeu_ps(p, v);
}
inline Floats splat(float x) {
    return _mm256_set1_ps(x);
}
inline Floats mul(Floats a, Floats b) {
    return _mm256_mul_ps(a, b);
}
inline Floats add(Floats a, Floats b) {
    return _mm256_add_ps(a, b);
}
inline Floats sub(Floats a, Floats b) {
    return _mm256_sub_ps(a, b);
}
inline Floats min(Floats a, Floats b) {
    return _mm256_min_ps(a, b);
}
inline Floats max(Floats a, Floats b) {
    return _mm256_max_ps(a, b);
}
inline Floats toFloats(Ints k) {
    return _mm256_cvtepi32_ps(k);
}
inline Ints truncated(Floats x) {
    return _mm256_cvttps_epi32(x);
}
inline Ints splatInt(int x) {
    return _mm256_set1_epi32(x);
}
inline Ints steps() {
    return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
}
inline Ints addInts(Ints a, Ints b) {
    return _mm256_add_epi32(a, b);
}
inline Ints subInts(Ints a, Ints b) {
    return _mm256_sub_epi32(a, b);
}
inline Ints andNot(Ints a, Ints b) {
    return _mm256_andnot_si256(a, b);
}
inline Ints greater(Ints a, Ints b) {
    return _mm256_cmpgt_epi32(a, b);
}
inline Ints equal(Ints a, Ints b) {
    return _mm256_cmpeq_epi32(a, b);
}
inline Floats read(const float* r, Ints k) {
    return _mm256_i32gather_ps(r, k, 4);
}
inline int firstInt(Ints k) {
    return _mm_cvtsi128_si32(_mm256_castsi256_si128(k));
}
inline bool allEqual(Ints a, Ints b) {
    return _mm256_movemask_epi8(_mm256_cmpeq_epi32(a, b)) == -1;
}
// The lanes where |x| <= limit fails (NaN included), and whether a mask has no lane set.
inline Floats outside(Floats x, Floats limit) {
    return _mm256_cmp_ps(_mm256_andnot_ps(splat(-0.0f), x), limit, _CMP_NLE_UQ);
}
inline Floats either(Floats a, Floats b) {
    return _mm256_or_ps(a, b);
}
inline bool none(Floats mask) {
    return _mm256_movemask_ps(mask) == 0;
}
#else
using Floats = __m128;
using Ints = __m128i;
constexpr int cWidth = 4;
inline Floats load(const float* p) {
    return _mm_loadu_ps(p);
}
inline void store(float* p, Floats v) {
    _mm_storeu_ps(p, v);
}
inline Floats splat(float x) {
    return _mm_set1_ps(x);
}
inline Floats mul(Floats a, Floats b) {
    return _mm_mul_ps(a, b);
}
inline Floats add(Floats a, Floats b) {
    return _mm_add_ps(a, b);
}
inline Floats sub(Floats a, Floats b) {
    return _mm_sub_ps(a, b);
}
inline Floats min(Floats a, Floats b) {
    return _mm_min_ps(a, b);
}
inline Floats max(Floats a, Floats b) {
    return _mm_max_ps(a, b);
}
inline Floats toFloats(Ints k) {
    return _mm_cvtepi32_ps(k);
}
inline Ints truncated(Floats x) {
    return _mm_cvttps_epi32(x);
}
inline Ints splatInt(int x) {
    return _mm_set1_epi32(x);
}
inline Ints steps() {
    return _mm_set_epi32(3, 2, 1, 0);
}
inline Ints addInts(Ints a, Ints b) {
    return _mm_add_epi32(a, b);
}
inline Ints subInts(Ints a, Ints b) {
    return _mm_sub_epi32(a, b);
}
inline Ints andNot(Ints a, Ints b) {
    return _mm_andnot_si128(a, b);
}
inline Ints greater(Ints a, Ints b) {
    return _mm_cmpgt_epi32(a, b);
}
inline Ints equal(Ints a, Ints b) {
    return _mm_cmpeq_epi32(a, b);
}
inline Floats read(const float* r, Ints k) {
    alignas(16) int at[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(at), k);
    return _mm_setr_ps(r[at[0]], r[at[1]], r[at[2]], r[at[3]]);
}
inline int firstInt(Ints k) {
    return _mm_cvtsi128_si32(k);
}
inline bool allEqual(Ints a, Ints b) {
    return _mm_movemask_epi8(_mm_cmpeq_epi32(a, b)) == 0xFFFF;
}
inline Floats outside(Floats x, Floats limit) {
    return _mm_cmpnle_ps(_mm_andnot_ps(splat(-0.0f), x), limit);
}
inline Floats either(Floats a, Floats b) {
    return _mm_or_ps(a, b);
}
inline bool none(Floats mask) {
    return _mm_movemask_ps(mask) == 0;
}
#endif

} // namespace

void DUSKVALE_KERNEL_SET::delayCrossfade(float* out, const float* a, const float* b, const float* g,
                                         int n) {
    const Floats one = splat(1.0f);
    int i = 0;
    for (; i + cWidth <= n; i += cWidth) {
        Floats gv = load(g + i);
        store(out + i, add(mul(gv, load(a + i)), mul(sub(one, gv), load(b + i))));
    }
    for (; i < n; ++i)
        out[i] = g[i] * a[i] + (1.0f - g[i]) * b[i];
}

int DUSKVALE_KERNEL_SET::delayReadTape(float* out, const float* s, int n, const float* r, int N,
                                       int base, float rate, float lo, float hi) {
    const Floats vRate = splat(rate), vLo = splat(lo), vHi = splat(hi);
    const Ints length = splatInt(N), lastIndex = splatInt(N - 1), one = splatInt(1);
    // The write positions base + i of the lanes, exact: they stay far below 2^24.
    Floats where = toFloats(addInts(splatInt(base), steps()));
    const Floats width = splat(float(cWidth));
    int i = 0;
    // Each sample computed as DelayLine's scalar loop computes it.
    for (; i + cWidth <= n; i += cWidth, where = add(where, width)) {
        // SampleBounds::apply: below lo (or NaN) gives lo, above hi gives hi.
        Floats d = min(max(mul(vRate, load(s + i)), vLo), vHi);
        Floats position = sub(where, d);
        Ints k = truncated(position);
        Floats t = sub(position, toFloats(k));
        Ints ka = subInts(k, andNot(greater(length, k), length));
        // A delay that holds or moves slowly reads neighbouring samples: two plain loads fetch
        // what the per-lane reads would, as long as the last lane's right neighbour does not wrap.
        const int first = firstInt(ka);
        if (unsigned(first) <= unsigned(N - 1 - cWidth) &&
            allEqual(ka, addInts(splatInt(first), steps()))) {
            Floats a = load(r + first);
            store(out + i, add(a, mul(t, sub(load(r + first + 1), a))));
            continue;
        }
        Ints kb = andNot(equal(ka, lastIndex), addInts(ka, one));
        Floats a = read(r, ka);
        store(out + i, add(a, mul(t, sub(read(r, kb), a))));
    }
    return i;
}

void DUSKVALE_KERNEL_SET::delayStoreLimited(float* to, const float* from, int n, float ringKnee,
                                            float (*limit)(float)) {
    const Floats knee = splat(ringKnee);
    int i = 0;
    // Samples within the knee, the usual case, are stored as they are; limit leaves them so too.
    for (; i + 2 * cWidth <= n; i += 2 * cWidth) {
        Floats x = load(from + i), y = load(from + i + cWidth);
        if (none(either(outside(x, knee), outside(y, knee)))) {
            store(to + i, x);
            store(to + i + cWidth, y);
            continue;
        }
        for (int k = i; k < i + 2 * cWidth; ++k)
            to[k] = limit(from[k]);
    }
    for (; i + cWidth <= n; i += cWidth) {
        Floats x = load(from + i);
        if (none(outside(x, knee))) {
            store(to + i, x);
            continue;
        }
        for (int k = i; k < i + cWidth; ++k)
            to[k] = limit(from[k]);
    }
    for (; i < n; ++i)
        to[i] = limit(from[i]);
}

namespace {

// The smoother's steps over n samples, x(i) the input as a double; four outputs converted at once.
template <class Input>
inline void smoothChain(Input x, float* out, double f, double q, double& low, double& band, int n) {
    double l = low, b = band;
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        double y[4];
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            l = l + f * b;
            b = b + f * (x(i + k) - q * b - l);
            y[k] = l;
        }
        const __m128 lo = _mm_cvtpd_ps(_mm_setr_pd(y[0], y[1]));
        const __m128 hi = _mm_cvtpd_ps(_mm_setr_pd(y[2], y[3]));
        _mm_storeu_ps(out + i, _mm_movelh_ps(lo, hi));
    }
    for (; i < n; ++i) {
        l = l + f * b;
        b = b + f * (x(i) - q * b - l);
        out[i] = float(l);
    }
    low = l;
    band = b;
}

} // namespace

void DUSKVALE_KERNEL_SET::delaySmooth(const float* in, float* out, double f, double q, double& low,
                                      double& band, int n) {
    smoothChain([in](int i) { return double(in[i]); }, out, f, q, low, band, n);
}

void DUSKVALE_KERNEL_SET::delaySmoothHeld(float x, float* out, double f, double q, double& low,
                                          double& band, int n) {
    const double xd = x;
    smoothChain([xd](int) { return xd; }, out, f, q, low, band, n);
}

void DUSKVALE_KERNEL_SET::delaySmoothHeldPair(const float x[2], float* const out[2],
                                              const double f[2], const double q[2], double low[2],
                                              double band[2], int n) {
    const __m128d fd = _mm_loadu_pd(f), qd = _mm_loadu_pd(q);
    const __m128d xd = _mm_setr_pd(double(x[0]), double(x[1]));
    __m128d l = _mm_loadu_pd(low), b = _mm_loadu_pd(band);
    auto step = [&]() {
        l = _mm_add_pd(l, _mm_mul_pd(fd, b));
        b = _mm_add_pd(b, _mm_mul_pd(fd, _mm_sub_pd(_mm_sub_pd(xd, _mm_mul_pd(qd, b)), l)));
        return _mm_cvtpd_ps(l); // the two smoothers' outputs in lanes 0 and 1
    };
    float* const first = out[0];
    float* const second = out[1];
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128 s0 = step(), s1 = step(), s2 = step(), s3 = step();
        const __m128 early = _mm_unpacklo_ps(s0, s1), late = _mm_unpacklo_ps(s2, s3);
        _mm_storeu_ps(first + i, _mm_movelh_ps(early, late));
        _mm_storeu_ps(second + i, _mm_movehl_ps(late, early));
    }
    for (; i < n; ++i) {
        const __m128 y = step();
        _mm_store_ss(first + i, y);
        _mm_store_ss(second + i, _mm_shuffle_ps(y, y, _MM_SHUFFLE(1, 1, 1, 1)));
    }
    _mm_storeu_pd(low, l);
    _mm_storeu_pd(band, b);
}

// The unit pair, built once per instruction set: this file is the baseline's, and
// SvfKernelsPairAvx2.cpp compiles it again for AVX2 under another namespace. The stage and clip
// operations are those of SvfKernelsStep.h and SvfKernelsClip.h in the same order.
#include "dsp/kernels/SvfKernelsPair.h"

#include "dsp/kernels/SvfKernelsClip.h"

#include <algorithm>
#include <immintrin.h>
#include <utility>
#include <xmmintrin.h>

namespace {
namespace svf_pair {

// Eight lanes: unit a in the low four, unit b in the high four.
#ifdef __AVX2__
struct V {
    __m256 v;
};
inline V add(V x, V y) {
    return {_mm256_add_ps(x.v, y.v)};
}
inline V sub(V x, V y) {
    return {_mm256_sub_ps(x.v, y.v)};
}
inline V mul(V x, V y) {
    return {_mm256_mul_ps(x.v, y.v)};
}
inline V min(V x, V y) {
    return {_mm256_min_ps(x.v, y.v)};
}
inline V max(V x, V y) {
    return {_mm256_max_ps(x.v, y.v)};
}
inline V both(float x) {
    return {_mm256_set1_ps(x)};
}
inline V halves(__m128 a, __m128 b) {
    return {_mm256_insertf128_ps(_mm256_castps128_ps256(a), b, 1)};
}
inline __m128 low(V x) {
    return _mm256_castps256_ps128(x.v);
}
inline __m128 high(V x) {
    return _mm256_extractf128_ps(x.v, 1);
}
// The low half of x, the high half of y.
inline V pick(V x, V y) {
    return {_mm256_blend_ps(x.v, y.v, 0xF0)};
}
#else
struct V {
    __m128 a, b;
};
inline V add(V x, V y) {
    return {_mm_add_ps(x.a, y.a), _mm_add_ps(x.b, y.b)};
}
inline V sub(V x, V y) {
    return {_mm_sub_ps(x.a, y.a), _mm_sub_ps(x.b, y.b)};
}
inline V mul(V x, V y) {
    return {_mm_mul_ps(x.a, y.a), _mm_mul_ps(x.b, y.b)};
}
inline V min(V x, V y) {
    return {_mm_min_ps(x.a, y.a), _mm_min_ps(x.b, y.b)};
}
inline V max(V x, V y) {
    return {_mm_max_ps(x.a, y.a), _mm_max_ps(x.b, y.b)};
}
inline V both(float x) {
    return {_mm_set1_ps(x), _mm_set1_ps(x)};
}
inline V halves(__m128 a, __m128 b) {
    return {a, b};
}
inline __m128 low(V x) {
    return x.a;
}
inline __m128 high(V x) {
    return x.b;
}
inline V pick(V x, V y) {
    return {x.a, y.b};
}
#endif

inline V load(const float* a, const float* b) {
    return halves(_mm_load_ps(a), _mm_load_ps(b));
}
inline void store(V x, float* a, float* b) {
    _mm_store_ps(a, low(x));
    _mm_store_ps(b, high(x));
}

struct Outputs {
    V low, high, band;
};

// svf_step::sample on eight lanes, giving all three outputs.
template <bool Drive>
inline __attribute__((always_inline)) Outputs sample(V x, V& L, V& B, V fc, V qc, V dc) {
    const V bandLimit = both(cVectorFilterBandLimit);
    const V lowLimit = both(cVectorFilterLowLimit);
    const V negBandLimit = both(-cVectorFilterBandLimit);
    const V negLowLimit = both(-cVectorFilterLowLimit);
    auto bandStep = [&](V lowNow, V bandNow) {
        V v = mul(sub(sub(x, mul(qc, bandNow)), lowNow), fc);
        if (Drive)
            v = sub(v, mul(dc, mul(mul(bandNow, bandNow), bandNow)));
        return add(v, bandNow);
    };
    V L1 = add(mul(B, fc), L);
    V B1 = bandStep(L1, B);
    V L2 = add(mul(fc, B1), L1);
    V B2 = bandStep(L2, B1);
    V L3 = add(mul(fc, B2), L2);
    V H = sub(sub(x, mul(qc, B2)), L3);
    V B3 = mul(fc, H);
    if (Drive)
        B3 = sub(B3, mul(dc, mul(mul(B2, B2), B2)));
    B3 = add(B3, B2);
    B = max(min(B3, bandLimit), negBandLimit);
    L = max(min(L3, lowLimit), negLowLimit);
    return {L, H, B};
}

template <int Response> inline V select(const Outputs& o) {
    return Response == 0 ? o.low : (Response == 1 ? o.high : o.band);
}

// One unit's clip, as the cascade's clip stage gives it.
struct Clip {
    svf_clip::Table table;
    svf_clip::Run run;
    __m128 keep;

    explicit Clip(const FramesClip& clip) {
        table = {_mm_set1_ps(clip.invStep), _mm_set1_ps(clip.frac), _mm_set1_epi32(clip.offset),
                 _mm_set1_epi32(int(clip.mask)), clip.table};
        run = svf_clip::loadRun(_mm_set1_ps(clip.limit), clip.scales, clip.gains, 0);
        keep = svf_clip::keptLanes(clip.laneMask);
    }
    inline __attribute__((always_inline)) __m128 operator()(__m128 raw) const {
        return svf_clip::blendKept(keep, raw, svf_clip::clip(raw, run, table));
    }
};

template <int Stages, int ResponseA, int ResponseB>
void pair(const FramesUnit& a, const FramesUnit& b, int n) {
    constexpr int cPipeline = Stages + 1;
    const V gain = halves(_mm_set1_ps(a.gain), _mm_set1_ps(b.gain));
    V L[Stages], B[Stages], qc[Stages], carry[Stages];
    for (int s = 0; s < Stages; ++s) {
        L[s] = load(a.lows + 4 * s, b.lows + 4 * s);
        B[s] = load(a.bands + 4 * s, b.bands + 4 * s);
        qc[s] = load(a.q + s * a.qRow, b.q + s * b.qRow);
        carry[s] = both(0.0f);
    }
    const V fc = load(a.f, b.f);
    const V dc = load(a.d, b.d);
    const Clip clipA(*a.clip), clipB(*b.clip);

    // Stage s works on sample t - s, the later stages first: each takes what the stage before it
    // gave in the previous step.
    auto step = [&]<bool Checked>(int t) {
        [&]<int... S>(std::integer_sequence<int, S...>) {
            auto stage = [&]<int K>() {
                const int u = t - K;
                if (Checked && (u < 0 || u >= n))
                    return;
                if constexpr (K == Stages) {
                    const V raw = carry[Stages - 1];
                    _mm_store_ps(a.out + 4 * u, clipA(low(raw)));
                    _mm_store_ps(b.out + 4 * u, clipB(high(raw)));
                } else {
                    const V x = K == 0 ? mul(gain, load(a.in + 4 * u, b.in + 4 * u)) : carry[K - 1];
                    const Outputs o = sample<K == 0>(x, L[K], B[K], fc, qc[K], dc);
                    carry[K] = ResponseA == ResponseB
                                   ? select<ResponseA>(o)
                                   : pick(select<ResponseA>(o), select<ResponseB>(o));
                }
            };
            (stage.template operator()<cPipeline - 1 - S>(), ...);
        }
        (std::make_integer_sequence<int, cPipeline>());
    };
    const int last = n + cPipeline - 1;
    const int full = std::min(cPipeline - 1, last);
    int t = 0;
    for (; t < full; ++t)
        step.template operator()<true>(t);
    for (; t < n; ++t)
        step.template operator()<false>(t);
    for (; t < last; ++t)
        step.template operator()<true>(t);
    for (int s = 0; s < Stages; ++s) {
        store(L[s], a.lows + 4 * s, b.lows + 4 * s);
        store(B[s], a.bands + 4 * s, b.bands + 4 * s);
    }
}

template <int Stages, int ResponseA>
void withResponseB(const FramesUnit& a, const FramesUnit& b, int n) {
    if (b.response == 0)
        pair<Stages, ResponseA, 0>(a, b, n);
    else if (b.response == 1)
        pair<Stages, ResponseA, 1>(a, b, n);
    else
        pair<Stages, ResponseA, 2>(a, b, n);
}

template <int Stages> void withResponses(const FramesUnit& a, const FramesUnit& b, int n) {
    if (a.response == 0)
        withResponseB<Stages, 0>(a, b, n);
    else if (a.response == 1)
        withResponseB<Stages, 1>(a, b, n);
    else
        withResponseB<Stages, 2>(a, b, n);
}

} // namespace svf_pair
} // namespace

#ifndef DUSKVALE_KERNEL_SET
#define DUSKVALE_KERNEL_SET kernels_sse2
#endif

void DUSKVALE_KERNEL_SET::vectorFilterCascadePair(const FramesUnit& a, const FramesUnit& b, int n,
                                                  int stages) {
    if (n <= 0)
        return;
    switch (std::clamp(stages, 1, 4)) {
    case 1:
        svf_pair::withResponses<1>(a, b, n);
        break;
    case 2:
        svf_pair::withResponses<2>(a, b, n);
        break;
    case 3:
        svf_pair::withResponses<3>(a, b, n);
        break;
    default:
        svf_pair::withResponses<4>(a, b, n);
        break;
    }
}

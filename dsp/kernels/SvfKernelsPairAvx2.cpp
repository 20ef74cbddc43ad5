// The unit pair, built for AVX2 only (no FMA, nothing contracted, so every result keeps its
// bits): on the baseline's sixteen registers the two units' states would not fit. The stage and
// clip operations are those of SvfKernelsStep.h and SvfKernelsClip.h in the same order.
#include "dsp/kernels/SvfKernelsPair.h"

#include "dsp/kernels/SvfKernelsClip.h"
#include "dsp/kernels/SvfKernelsStep.h"

#include <algorithm>
#include <immintrin.h>
#include <utility>
#include <xmmintrin.h>

namespace {
namespace svf_pair {

// Eight lanes: unit a in the low four, unit b in the high four.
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
    const V H = svf_step::step<Drive>(x, L, B, fc, qc, dc, both(cVectorFilterBandLimit),
                                      both(cVectorFilterLowLimit), both(-cVectorFilterBandLimit),
                                      both(-cVectorFilterLowLimit));
    return {L, H, B};
}

template <int Response> inline V select(const Outputs& o) {
    return Response == 0 ? o.low : (Response == 1 ? o.high : o.band);
}

// One unit's clip, as the cascade's clip stage gives it.
struct Clip {
    svf_clip::Table table;
    svf_clip::Run run;
    __m128 keep, limit;
    const float* scales;
    const float* gains;

    explicit Clip(const FramesClip& clip) {
        table = {_mm_set1_ps(clip.invStep), _mm_set1_ps(clip.frac), _mm_set1_epi32(clip.offset),
                 _mm_set1_epi32(int(clip.mask)), clip.table};
        limit = _mm_set1_ps(clip.limit);
        scales = clip.scales;
        gains = clip.gains;
        run = svf_clip::Run{};
        keep = svf_clip::keptLanes(clip.laneMask);
    }
    inline __attribute__((always_inline)) void load(int r) {
        run = svf_clip::loadRun(limit, scales, gains, r);
    }
    inline __attribute__((always_inline)) __m128 operator()(__m128 raw) const {
        return svf_clip::blendKept(keep, raw, svf_clip::clip(raw, run, table));
    }
};

// The cascade's loop for long runs (see SvfKernelsCascadeSet.cpp): each stage keeps its
// coefficients in registers and the loop stops wherever one of them enters a new run.
template <int Stages, int ResponseA, int ResponseB> class Pair {
public:
    static constexpr int cPipeline = Stages + 1;

    Pair(const FramesUnit& a, const FramesUnit& b, const int* runs)
        : a(a), b(b), runs(runs), clipA(*a.clip), clipB(*b.clip) {
        gain = halves(_mm_set1_ps(a.gain), _mm_set1_ps(b.gain));
        for (int s = 0; s < Stages; ++s) {
            L[s] = load(a.lows + 4 * s, b.lows + 4 * s);
            B[s] = load(a.bands + 4 * s, b.bands + 4 * s);
            fc[s] = qc[s] = carry[s] = both(0.0f);
            runIndex[s] = -1;
            end[s] = 0;
        }
        dc = both(0.0f);
    }

    inline __attribute__((always_inline)) void process(int n) {
        const int last = n + cPipeline - 1;
        for (int t = 0; t < last;) {
            reload(t, n);
            const int next = std::min(last, nextEvent(t, n));
            if (t >= cPipeline - 1 && next <= n) {
                for (; t < next; ++t)
                    step<false>(t, n, std::make_integer_sequence<int, cPipeline>());
            } else {
                for (; t < next; ++t)
                    step<true>(t, n, std::make_integer_sequence<int, cPipeline>());
            }
        }
        for (int s = 0; s < Stages; ++s) {
            store(L[s], a.lows + 4 * s, b.lows + 4 * s);
            store(B[s], a.bands + 4 * s, b.bands + 4 * s);
        }
    }

private:
    static int entry(const FramesUnit& unit, int run) {
        return unit.entries ? unit.entries[run] : run;
    }

    inline __attribute__((always_inline)) void reload(int t, int n) {
        for (int s = 0; s < Stages; ++s) {
            if (!svf_step::enterRun(t - s, n, runs, end[s], runIndex[s]))
                continue;
            const int ea = 4 * entry(a, runIndex[s]), eb = 4 * entry(b, runIndex[s]);
            fc[s] = load(a.f + ea, b.f + eb);
            qc[s] = load(a.q + s * a.qRow + ea, b.q + s * b.qRow + eb);
            if (s == 0)
                dc = load(a.d + ea, b.d + eb);
        }
        const int u = t - Stages;
        if (u % 4 == 0 && svf_step::enterRun(u, n, runs, clipEnd, clipRun)) {
            clipA.load(entry(a, clipRun));
            clipB.load(entry(b, clipRun));
        }
    }

    inline __attribute__((always_inline)) int nextEvent(int t, int n) const {
        return svf_step::nextEvent(end, Stages, true, clipEnd, t, n);
    }

    template <bool Checked, int... S>
    inline __attribute__((always_inline)) void step(int t, int n,
                                                    std::integer_sequence<int, S...>) {
        // The later stages first: each takes what the stage before it gave in the previous step.
        (stage<cPipeline - 1 - S, Checked>(t, n), ...);
    }

    template <int K, bool Checked> inline __attribute__((always_inline)) void stage(int t, int n) {
        const int u = t - K;
        if (Checked && (u < 0 || u >= n))
            return;
        if constexpr (K == Stages) {
            const V raw = carry[Stages - 1];
            _mm_store_ps(a.out + 4 * u, clipA(low(raw)));
            _mm_store_ps(b.out + 4 * u, clipB(high(raw)));
        } else {
            const V x = K == 0 ? mul(gain, load(a.in + 4 * u, b.in + 4 * u)) : carry[K - 1];
            const Outputs o = sample<K == 0>(x, L[K], B[K], fc[K], qc[K], dc);
            if constexpr (ResponseA == ResponseB)
                carry[K] = select<ResponseA>(o);
            else
                carry[K] = pick(select<ResponseA>(o), select<ResponseB>(o));
        }
    }

    const FramesUnit& a;
    const FramesUnit& b;
    const int* runs;
    Clip clipA, clipB;
    V gain, dc;
    V L[Stages], B[Stages], fc[Stages], qc[Stages], carry[Stages];
    int runIndex[Stages], end[Stages];
    int clipRun = -1, clipEnd = 0;
};

template <int Stages, int ResponseA, int ResponseB>
void pair(const FramesUnit& a, const FramesUnit& b, const int* runs, int n) {
    // A local object whose address never escapes: its vectors stay in registers.
    Pair<Stages, ResponseA, ResponseB> unit(a, b, runs);
    unit.process(n);
}

template <int Stages, int ResponseA>
void withResponseB(const FramesUnit& a, const FramesUnit& b, const int* runs, int n) {
    if (b.response == 0)
        pair<Stages, ResponseA, 0>(a, b, runs, n);
    else if (b.response == 1)
        pair<Stages, ResponseA, 1>(a, b, runs, n);
    else
        pair<Stages, ResponseA, 2>(a, b, runs, n);
}

template <int Stages>
void withResponses(const FramesUnit& a, const FramesUnit& b, const int* runs, int n) {
    if (a.response == 0)
        withResponseB<Stages, 0>(a, b, runs, n);
    else if (a.response == 1)
        withResponseB<Stages, 1>(a, b, runs, n);
    else
        withResponseB<Stages, 2>(a, b, runs, n);
}

} // namespace svf_pair
} // namespace

void kernels_avx2::vectorFilterCascadePair(const FramesUnit& a, const FramesUnit& b,
                                           const int* runs, int n, int stages) {
    if (n <= 0)
        return;
    switch (std::clamp(stages, 1, 4)) {
    case 1:
        svf_pair::withResponses<1>(a, b, runs, n);
        break;
    case 2:
        svf_pair::withResponses<2>(a, b, runs, n);
        break;
    case 3:
        svf_pair::withResponses<3>(a, b, runs, n);
        break;
    default:
        svf_pair::withResponses<4>(a, b, runs, n);
        break;
    }
}

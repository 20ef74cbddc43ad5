// The unit pair, built for AVX2 only (no FMA, nothing contracted, so every result keeps its
// bits): on the baseline's sixteen registers the two units' states would not fit. The stage and
// clip operations are those of SvfKernelsStep.h and SvfKernelsClip.h in the same order.
#include "dsp/kernels/SvfKernelsPair.h"

#include "dsp/kernels/SvfKernelsClip.h"
#include "dsp/kernels/SvfKernelsStep.h"

#include <algorithm>
#include <climits>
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

// svf_clip::floorToInt on eight lanes.
inline __m256i floorToInt(__m256 x) {
    const __m256i indefinite = _mm256_set1_epi32(INT_MIN);
    __m256i k = _mm256_cvttps_epi32(x);
    __m256i up = _mm256_castps_si256(_mm256_cmp_ps(_mm256_cvtepi32_ps(k), x, _CMP_GT_OQ));
    up = _mm256_andnot_si256(_mm256_cmpeq_epi32(k, indefinite), up);
    return _mm256_add_epi32(k, up);
}

inline __m256i halvesInt(int a, int b) {
    return _mm256_setr_epi32(a, a, a, a, b, b, b, b);
}

// Both units' clips as the cascade's clip stage gives each (svf_clip::clip, blendKept), on eight
// lanes; only the table reads go to each unit's own table.
class Clip {
public:
    Clip(const FramesClip& a, const FramesClip& b)
        : tableA(a.table), tableB(b.table), scalesA(a.scales), gainsA(a.gains), scalesB(b.scales),
          gainsB(b.gains) {
        invStep = halves(_mm_set1_ps(a.invStep), _mm_set1_ps(b.invStep));
        frac = halves(_mm_set1_ps(a.frac), _mm_set1_ps(b.frac));
        offset = halvesInt(a.offset, b.offset);
        mask = halvesInt(int(a.mask), int(b.mask));
        limit = halves(_mm_set1_ps(a.limit), _mm_set1_ps(b.limit));
        keep = halves(svf_clip::keptLanes(a.laneMask), svf_clip::keptLanes(b.laneMask));
        scale = gain = hi = lo = both(0.0f);
    }

    // The entries (4 × run) of unit a and unit b.
    inline __attribute__((always_inline)) void load(int entryA, int entryB) {
        scale = svf_pair::load(scalesA + entryA, scalesB + entryB);
        gain = svf_pair::load(gainsA + entryA, gainsB + entryB);
        hi = {_mm256_div_ps(limit.v, scale.v)};
        lo = sub(both(0.0f), hi);
    }

    inline __attribute__((always_inline)) V operator()(V raw) const {
        V x = min(hi, max(lo, raw));
        x = sub(mul(mul(x, scale), invStep), frac);
        const __m256i k = floorToInt(x.v);
        const V t = sub(x, V{_mm256_cvtepi32_ps(k)});
        const __m256i e = _mm256_and_si256(_mm256_sub_epi32(k, offset), mask);
        V a, b;
        gather(e, a, b);
        const V y = mul(add(a, mul(t, sub(b, a))), gain);
        return {_mm256_blendv_ps(y.v, raw.v, keep.v)};
    }

private:
    // Each entry and the one after it, each half from its own unit's table: loads from memory
    // are cheaper here than the processor's gathers.
    inline __attribute__((always_inline)) void gather(__m256i e, V& a, V& b) const {
        alignas(32) int entries[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(entries), e);
        const volatile int* at = entries;
        auto pair = [](const float* table, int e) {
            return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(table + e)));
        };
        const __m128 p01 = _mm_unpacklo_ps(pair(tableA, at[0]), pair(tableA, at[1]));
        const __m128 p23 = _mm_unpacklo_ps(pair(tableA, at[2]), pair(tableA, at[3]));
        const __m128 p45 = _mm_unpacklo_ps(pair(tableB, at[4]), pair(tableB, at[5]));
        const __m128 p67 = _mm_unpacklo_ps(pair(tableB, at[6]), pair(tableB, at[7]));
        a = halves(_mm_movelh_ps(p01, p23), _mm_movelh_ps(p45, p67));
        b = halves(_mm_movehl_ps(p23, p01), _mm_movehl_ps(p67, p45));
    }

    const float* tableA;
    const float* tableB;
    const float* scalesA;
    const float* gainsA;
    const float* scalesB;
    const float* gainsB;
    V invStep, frac, limit, keep;
    __m256i offset, mask;
    V scale, gain, hi, lo;
};

// The cascade's two loops (see SvfKernelsCascadeSet.cpp). Tracked: each stage reads its
// coefficients at every step from each unit's entry for its sample, for runs of a few samples
// (cheaper than handing two units' runs down the stages). Otherwise each stage keeps its
// coefficients in registers and the loop stops wherever one of them enters a new run of the pair.
template <int Stages, int ResponseA, int ResponseB, bool Tracked> class Pair {
public:
    static constexpr int cPipeline = Stages + 1;

    Pair(const float* in, float* out, const FramesUnit& a, const FramesUnit& b, const int* runs)
        : in(in), out(out), a(a), b(b), runs(runs), clip(*a.clip, *b.clip) {
        gain = halves(_mm_set1_ps(a.gain), _mm_set1_ps(b.gain));
        for (int s = 0; s < Stages; ++s) {
            L[s] = load(a.lows + 4 * s, b.lows + 4 * s);
            B[s] = load(a.bands + 4 * s, b.bands + 4 * s);
            fc[s] = qc[s] = carry[s] = both(0.0f);
            runIndex[s] = -1;
            end[s] = 0;
            qA[s] = a.q + s * a.qRow;
            qB[s] = b.q + s * b.qRow;
        }
        dc = both(0.0f);
    }

    inline __attribute__((always_inline)) void process(int n) {
        const int last = n + cPipeline - 1;
        if constexpr (Tracked) {
            const int full = std::min(cPipeline - 1, last);
            int t = 0;
            for (; t < full; ++t)
                step<true>(t, n, std::make_integer_sequence<int, cPipeline>());
            for (; t < n; ++t)
                step<false>(t, n, std::make_integer_sequence<int, cPipeline>());
            for (; t < last; ++t)
                step<true>(t, n, std::make_integer_sequence<int, cPipeline>());
        }
        for (int t = 0; !Tracked && t < last;) {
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
            qc[s] = load(qA[s] + ea, qB[s] + eb);
            if (s == 0)
                dc = load(a.d + ea, b.d + eb);
        }
        const int u = t - Stages;
        if (u % 4 == 0 && svf_step::enterRun(u, n, runs, clipEnd, clipRun))
            clip.load(4 * entry(a, clipRun), 4 * entry(b, clipRun));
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
        if constexpr (Tracked && K < Stages) {
            const int ea = a.entries[u], eb = b.entries[u];
            fc[K] = load(a.f + ea, b.f + eb);
            qc[K] = load(qA[K] + ea, qB[K] + eb);
            if (K == 0)
                dc = load(a.d + ea, b.d + eb);
        }
        if constexpr (Tracked && K == Stages) {
            // Each clip takes its unit's run of the first sample of each group of four.
            if ((u & 3) == 0 && (a.entries[u] != clipEntryA || b.entries[u] != clipEntryB)) {
                clipEntryA = a.entries[u];
                clipEntryB = b.entries[u];
                clip.load(clipEntryA, clipEntryB);
            }
        }
        if constexpr (K == Stages) {
            _mm256_store_ps(out + 8 * u, clip(carry[Stages - 1]).v);
        } else {
            const V x = K == 0 ? mul(gain, V{_mm256_load_ps(in + 8 * u)}) : carry[K - 1];
            const Outputs o = sample<K == 0>(x, L[K], B[K], fc[K], qc[K], dc);
            if constexpr (ResponseA == ResponseB)
                carry[K] = select<ResponseA>(o);
            else
                carry[K] = pick(select<ResponseA>(o), select<ResponseB>(o));
        }
    }

    const float* in;
    float* out;
    const FramesUnit& a;
    const FramesUnit& b;
    const int* runs;
    Clip clip;
    V gain, dc;
    V L[Stages], B[Stages], fc[Stages], qc[Stages], carry[Stages];
    const float* qA[Stages];
    const float* qB[Stages];
    int runIndex[Stages], end[Stages];
    int clipRun = -1, clipEnd = 0;
    int clipEntryA = -1, clipEntryB = -1; // tracked
};

template <int Stages, int ResponseA, int ResponseB>
void pair(const float* in, float* out, const FramesUnit& a, const FramesUnit& b, const int* runs,
          int n) {
    // Local objects whose address never escapes: their vectors stay in registers.
    if (runs) {
        Pair<Stages, ResponseA, ResponseB, false> unit(in, out, a, b, runs);
        unit.process(n);
    } else {
        Pair<Stages, ResponseA, ResponseB, true> unit(in, out, a, b, runs);
        unit.process(n);
    }
}

template <int Stages, int ResponseA>
void withResponseB(const float* in, float* out, const FramesUnit& a, const FramesUnit& b,
                   const int* runs, int n) {
    if (b.response == 0)
        pair<Stages, ResponseA, 0>(in, out, a, b, runs, n);
    else if (b.response == 1)
        pair<Stages, ResponseA, 1>(in, out, a, b, runs, n);
    else
        pair<Stages, ResponseA, 2>(in, out, a, b, runs, n);
}

template <int Stages>
void withResponses(const float* in, float* out, const FramesUnit& a, const FramesUnit& b,
                   const int* runs, int n) {
    if (a.response == 0)
        withResponseB<Stages, 0>(in, out, a, b, runs, n);
    else if (a.response == 1)
        withResponseB<Stages, 1>(in, out, a, b, runs, n);
    else
        withResponseB<Stages, 2>(in, out, a, b, runs, n);
}

} // namespace svf_pair
} // namespace

void kernels_avx2::vectorFilterCascadePair(const float* in, float* out, const FramesUnit& a,
                                           const FramesUnit& b, const int* runs, int n,
                                           int stages) {
    if (n <= 0)
        return;
    switch (std::clamp(stages, 1, 4)) {
    case 1:
        svf_pair::withResponses<1>(in, out, a, b, runs, n);
        break;
    case 2:
        svf_pair::withResponses<2>(in, out, a, b, runs, n);
        break;
    case 3:
        svf_pair::withResponses<3>(in, out, a, b, runs, n);
        break;
    default:
        svf_pair::withResponses<4>(in, out, a, b, runs, n);
        break;
    }
}

namespace {
// Four samples of four lanes into four frames, within each half of the register.
inline void transpose(__m256& r0, __m256& r1, __m256& r2, __m256& r3) {
    const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpacklo_ps(r2, r3);
    const __m256 t2 = _mm256_unpackhi_ps(r0, r1), t3 = _mm256_unpackhi_ps(r2, r3);
    r0 = _mm256_castpd_ps(_mm256_unpacklo_pd(_mm256_castps_pd(t0), _mm256_castps_pd(t1)));
    r1 = _mm256_castpd_ps(_mm256_unpackhi_pd(_mm256_castps_pd(t0), _mm256_castps_pd(t1)));
    r2 = _mm256_castpd_ps(_mm256_unpacklo_pd(_mm256_castps_pd(t2), _mm256_castps_pd(t3)));
    r3 = _mm256_castpd_ps(_mm256_unpackhi_pd(_mm256_castps_pd(t2), _mm256_castps_pd(t3)));
}

inline __m256 lanes(const float* a, const float* b) {
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(a)), _mm_loadu_ps(b), 1);
}

inline void storeLanes(__m256 x, float* a, float* b) {
    _mm_storeu_ps(a, _mm256_castps256_ps128(x));
    _mm_storeu_ps(b, _mm256_extractf128_ps(x, 1));
}
} // namespace

void sampleEntries(const int* runs, int n, int* entries) {
    for (int i = 0, r = 0; i < n; ++r)
        for (const int end = std::min(n, i + runs[r]); i < end; ++i)
            entries[i] = 4 * r;
}

// In each half of the register, the transposition turns four lanes of four samples into the four
// samples' frames: its results are the pair frames.
void interleavePairFrames(const float* const* ins, float* frames, int n) {
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        __m256 r0 = lanes(ins[0] + i, ins[4] + i), r1 = lanes(ins[1] + i, ins[5] + i);
        __m256 r2 = lanes(ins[2] + i, ins[6] + i), r3 = lanes(ins[3] + i, ins[7] + i);
        transpose(r0, r1, r2, r3);
        _mm256_store_ps(frames + 8 * i, r0);
        _mm256_store_ps(frames + 8 * i + 8, r1);
        _mm256_store_ps(frames + 8 * i + 16, r2);
        _mm256_store_ps(frames + 8 * i + 24, r3);
    }
    for (; i < n; ++i)
        for (int k = 0; k < 8; ++k)
            frames[8 * i + k] = ins[k][i];
}

void deinterleavePairFrames(const float* frames, float* const* outs, int n) {
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        __m256 r0 = _mm256_load_ps(frames + 8 * i), r1 = _mm256_load_ps(frames + 8 * i + 8);
        __m256 r2 = _mm256_load_ps(frames + 8 * i + 16), r3 = _mm256_load_ps(frames + 8 * i + 24);
        transpose(r0, r1, r2, r3);
        storeLanes(r0, outs[0] + i, outs[4] + i);
        storeLanes(r1, outs[1] + i, outs[5] + i);
        storeLanes(r2, outs[2] + i, outs[6] + i);
        storeLanes(r3, outs[3] + i, outs[7] + i);
    }
    for (; i < n; ++i)
        for (int k = 0; k < 8; ++k)
            outs[k][i] = frames[8 * i + k];
}

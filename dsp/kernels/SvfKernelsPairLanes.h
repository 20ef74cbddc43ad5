#pragma once

// What the unit pair's loop (SvfKernelsPairSet.cpp) needs of an instruction set: eight lanes V
// (unit a's four, then unit b's) with the step's operations, the frame loads and stores, both
// units' clips and the pair frames' transposition. AVX2 holds the eight lanes in one register,
// the baseline in two. Header-only and of internal linkage, as SvfKernelsStep.h.

#include "dsp/kernels/SvfKernelsCascade.h"
#include "dsp/kernels/SvfKernelsClip.h"
#include "dsp/kernels/SvfKernelsStep.h"

#include <climits>
#include <emmintrin.h>
#include <immintrin.h>
#include <xmmintrin.h>

namespace {
namespace svf_pair {

#ifdef __AVX2__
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

// Frame i of pair frames.
inline V loadFrame(const float* frames, int i) {
    return {_mm256_load_ps(frames + 8 * i)};
}
inline void storeFrame(V x, float* frames, int i) {
    _mm256_store_ps(frames + 8 * i, x.v);
}

inline V load(const float* a, const float* b) {
    return halves(_mm_load_ps(a), _mm_load_ps(b));
}
inline void store(V x, float* a, float* b) {
    _mm_store_ps(a, low(x));
    _mm_store_ps(b, high(x));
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

// Samples i .. i + 3 of the eight lane blocks into pair frames and back.
inline void interleaveFour(const float* const* ins, float* frames, int i) {
    __m256 r0 = lanes(ins[0] + i, ins[4] + i), r1 = lanes(ins[1] + i, ins[5] + i);
    __m256 r2 = lanes(ins[2] + i, ins[6] + i), r3 = lanes(ins[3] + i, ins[7] + i);
    // In each half of the register, the transposition turns four lanes of four samples into the
    // four samples' frames: its results are the pair frames.
    transpose(r0, r1, r2, r3);
    _mm256_store_ps(frames + 8 * i, r0);
    _mm256_store_ps(frames + 8 * i + 8, r1);
    _mm256_store_ps(frames + 8 * i + 16, r2);
    _mm256_store_ps(frames + 8 * i + 24, r3);
}

inline void deinterleaveFour(const float* frames, float* const* outs, int i) {
    __m256 r0 = _mm256_load_ps(frames + 8 * i), r1 = _mm256_load_ps(frames + 8 * i + 8);
    __m256 r2 = _mm256_load_ps(frames + 8 * i + 16), r3 = _mm256_load_ps(frames + 8 * i + 24);
    transpose(r0, r1, r2, r3);
    storeLanes(r0, outs[0] + i, outs[4] + i);
    storeLanes(r1, outs[1] + i, outs[5] + i);
    storeLanes(r2, outs[2] + i, outs[6] + i);
    storeLanes(r3, outs[3] + i, outs[7] + i);
}
#else
// Eight lanes in two registers: unit a's four, then unit b's.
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
// Unit a's half of x, unit b's of y.
inline V pick(V x, V y) {
    return {x.a, y.b};
}

inline V loadFrame(const float* frames, int i) {
    return {_mm_load_ps(frames + 8 * i), _mm_load_ps(frames + 8 * i + 4)};
}
inline void storeFrame(V x, float* frames, int i) {
    _mm_store_ps(frames + 8 * i, x.a);
    _mm_store_ps(frames + 8 * i + 4, x.b);
}

inline V load(const float* a, const float* b) {
    return {_mm_load_ps(a), _mm_load_ps(b)};
}
inline void store(V x, float* a, float* b) {
    _mm_store_ps(a, x.a);
    _mm_store_ps(b, x.b);
}

// Both units' clips as the cascade's clip stage gives each, one unit at a time.
class Clip {
public:
    Clip(const FramesClip& a, const FramesClip& b) : unitA(a), unitB(b) {}

    // The entries (4 × run) of unit a and unit b.
    inline __attribute__((always_inline)) void load(int entryA, int entryB) {
        unitA.load(entryA);
        unitB.load(entryB);
    }

    inline __attribute__((always_inline)) V operator()(V raw) const {
        return {unitA(raw.a), unitB(raw.b)};
    }

private:
    struct Unit {
        svf_clip::Table table;
        svf_clip::Run run{};
        __m128 limit, keep;
        const float* scales;
        const float* gains;

        explicit Unit(const FramesClip& clip)
            : table{_mm_set1_ps(clip.invStep), _mm_set1_ps(clip.frac), _mm_set1_epi32(clip.offset),
                    _mm_set1_epi32(int(clip.mask)), clip.table},
              limit(_mm_set1_ps(clip.limit)), keep(svf_clip::keptLanes(clip.laneMask)),
              scales(clip.scales), gains(clip.gains) {}
        inline __attribute__((always_inline)) void load(int entry) {
            run = svf_clip::loadRun(limit, scales, gains, entry / 4);
        }
        inline __attribute__((always_inline)) __m128 operator()(__m128 raw) const {
            return svf_clip::blendKept(keep, raw, svf_clip::clip(raw, run, table));
        }
    };
    Unit unitA, unitB;
};

// Samples i .. i + 3 of the eight lane blocks into pair frames and back, one unit at a time.
inline void interleaveFour(const float* const* ins, float* frames, int i) {
    for (int unit = 0; unit < 2; ++unit) {
        const float* const* in = ins + 4 * unit;
        __m128 r0 = _mm_loadu_ps(in[0] + i), r1 = _mm_loadu_ps(in[1] + i);
        __m128 r2 = _mm_loadu_ps(in[2] + i), r3 = _mm_loadu_ps(in[3] + i);
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        float* at = frames + 8 * i + 4 * unit;
        _mm_store_ps(at, r0);
        _mm_store_ps(at + 8, r1);
        _mm_store_ps(at + 16, r2);
        _mm_store_ps(at + 24, r3);
    }
}

inline void deinterleaveFour(const float* frames, float* const* outs, int i) {
    for (int unit = 0; unit < 2; ++unit) {
        const float* at = frames + 8 * i + 4 * unit;
        __m128 r0 = _mm_load_ps(at), r1 = _mm_load_ps(at + 8);
        __m128 r2 = _mm_load_ps(at + 16), r3 = _mm_load_ps(at + 24);
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        float* const* out = outs + 4 * unit;
        _mm_storeu_ps(out[0] + i, r0);
        _mm_storeu_ps(out[1] + i, r1);
        _mm_storeu_ps(out[2] + i, r2);
        _mm_storeu_ps(out[3] + i, r3);
    }
}
#endif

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

} // namespace svf_pair
} // namespace

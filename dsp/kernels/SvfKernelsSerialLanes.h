#pragma once

// Two filter units of equal stage count in series, in one eight-lane register: the low half holds
// the first unit's lanes at sample t, the high half the second's at sample t - cLag, which
// reads the first's clipped output of cLag steps before. One instruction stream then carries
// both units' serial chains. AVX2 only; header-only and of internal linkage, as
// SvfKernelsPairLanes.h.

#include "dsp/kernels/SvfKernelsPairLanes.h"
#include "dsp/kernels/SvfKernelsSerial.h"
#include "dsp/kernels/SvfKernelsWavefront.h"

#include <algorithm>
#include <utility>

#ifdef __AVX2__
namespace {
namespace svf_serial {

using svf_pair::V;

// x with half H (0 low, 1 high) replaced by part.
template <int H> inline V withHalf(V x, __m128 part) {
    return {_mm256_insertf128_ps(x.v, part, H)};
}

// Each stage and the clip as the unit's own wavefront computes them, lane for lane. Where the
// pipeline fills or drains, a step may hold a sample of only one unit: the other half computes
// on whatever it holds and is thrown away, so that its unit's states and outputs stay untouched.
template <int Stages, int Response1, int Response2> class Lanes {
public:
    static constexpr int cLag = Stages + 1; // each unit's stages and clip
    static constexpr int cPipeline = 2 * cLag;
    static constexpr bool cTracked = false;

    Lanes(const float* in, const FramesSerialUnit& a, const FramesSerialUnit& b)
        : in(in), a(a), b(b), clip(*a.clip, *b.clip) {
        gain = svf_pair::halves(_mm_set1_ps(a.gain), _mm_set1_ps(b.gain));
        for (int s = 0; s < Stages; ++s) {
            L[s] = svf_pair::load(a.lows + 4 * s, b.lows + 4 * s);
            B[s] = svf_pair::load(a.bands + 4 * s, b.bands + 4 * s);
            fc[s] = qc[s] = carry[s] = svf_pair::both(0.0f);
            for (int h = 0; h < 2; ++h) {
                runIndex[h][s] = -1;
                end[h][s] = 0;
            }
        }
        dc = svf_pair::both(0.0f);
    }

    // The interface of svf_wavefront::run, untracked.
    inline __attribute__((always_inline)) void reload(int t, int n) {
        reload<0>(a, t, n);
        reload<1>(b, t - cLag, n);
    }
    inline __attribute__((always_inline)) int nextEvent(int t, int n) const {
        return std::min(svf_step::nextEvent(end[0], Stages, true, clipEnd[0], t, n),
                        svf_step::nextEvent(end[1], Stages, true, clipEnd[1], t - cLag, n) + cLag);
    }
    template <bool Checked> inline __attribute__((always_inline)) void step(int t, int n) {
        step<Checked>(t, n, std::make_integer_sequence<int, cLag>());
    }
    inline __attribute__((always_inline)) void storeStates() {
        for (int s = 0; s < Stages; ++s) {
            svf_pair::store(L[s], a.lows + 4 * s, b.lows + 4 * s);
            svf_pair::store(B[s], a.bands + 4 * s, b.bands + 4 * s);
        }
    }

private:
    // Half H's unit at its sample t, as Unit::reload.
    template <int H>
    inline __attribute__((always_inline)) void reload(const FramesSerialUnit& unit, int t, int n) {
        for (int s = 0; s < Stages; ++s) {
            if (!svf_step::enterRun(t - s, n, unit.runs, end[H][s], runIndex[H][s]))
                continue;
            const int e = 4 * runIndex[H][s];
            fc[s] = withHalf<H>(fc[s], _mm_load_ps(unit.f + e));
            qc[s] = withHalf<H>(qc[s], _mm_load_ps(unit.q + s * unit.qRow + e));
            if (s == 0)
                dc = withHalf<H>(dc, _mm_load_ps(unit.d + e));
        }
        const int u = t - Stages;
        if (u % 4 == 0 && svf_step::enterRun(u, n, unit.runs, clipEnd[H], clipRun[H])) {
            // A unit that has not started yet reads its first run, which every pass has.
            clip.load(4 * std::max(clipRun[0], 0), 4 * std::max(clipRun[1], 0));
        }
    }

    template <bool Checked, int... S>
    inline __attribute__((always_inline)) void step(int t, int n,
                                                    std::integer_sequence<int, S...>) {
        // The later stages first: each takes what the stage before it gave in the previous step.
        (stage<cLag - 1 - S, Checked>(t, n), ...);
    }

    template <int K, bool Checked> inline __attribute__((always_inline)) void stage(int t, int n) {
        const int u1 = t - K, u2 = t - cLag - K;
        const bool in1 = !Checked || (u1 >= 0 && u1 < n);
        const bool in2 = !Checked || (u2 >= 0 && u2 < n);
        if (Checked && !in1 && !in2)
            return;
        if constexpr (K == Stages) {
            const V y = clip(carry[Stages - 1]);
            if (in1)
                _mm_store_ps(a.out + 4 * u1, svf_pair::low(y));
            if (in2)
                _mm_store_ps(b.out + 4 * u2, svf_pair::high(y));
        } else {
            V x = carry[K == 0 ? 0 : K - 1];
            if constexpr (K == 0) {
                const __m128 zero = _mm_setzero_ps();
                x = svf_pair::mul(gain, svf_pair::halves(in1 ? _mm_load_ps(in + 4 * u1) : zero,
                                                         in2 ? _mm_load_ps(a.out + 4 * u2) : zero));
            }
            V low = L[K], band = B[K];
            const svf_pair::Outputs o = svf_pair::sample<K == 0>(x, low, band, fc[K], qc[K], dc);
            V y;
            if constexpr (Response1 == Response2)
                y = svf_pair::select<Response1>(o);
            else
                y = svf_pair::pick(svf_pair::select<Response1>(o), svf_pair::select<Response2>(o));
            if (!Checked || (in1 && in2)) {
                L[K] = low;
                B[K] = band;
                carry[K] = y;
            } else if (in1) {
                L[K] = svf_pair::pick(low, L[K]);
                B[K] = svf_pair::pick(band, B[K]);
                carry[K] = svf_pair::pick(y, carry[K]);
            } else {
                L[K] = svf_pair::pick(L[K], low);
                B[K] = svf_pair::pick(B[K], band);
                carry[K] = svf_pair::pick(carry[K], y);
            }
        }
    }

    const float* in;
    const FramesSerialUnit& a;
    const FramesSerialUnit& b;
    svf_pair::Clip clip;
    V gain, dc;
    V L[Stages], B[Stages], fc[Stages], qc[Stages], carry[Stages];
    int runIndex[2][Stages], end[2][Stages];
    int clipRun[2] = {-1, -1}, clipEnd[2] = {0, 0};
};

template <int Stages, int Response1, int Response2>
void lanes(const float* in, const FramesSerialUnit& a, const FramesSerialUnit& b, int n) {
    // A local object whose address never escapes: its vectors stay in registers.
    Lanes<Stages, Response1, Response2> pass(in, a, b);
    svf_wavefront::run(pass, n);
}

} // namespace svf_serial
} // namespace
#endif

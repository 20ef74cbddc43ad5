#pragma once

// One filter unit as a wavefront (see SvfKernelsCascade.h), and the loop that drives it, shared by
// the unit's own pass and the pass that runs two units in series. Header-only and of internal
// linkage, so that each instruction-set build of a kernel gets its own copy.

#include "dsp/kernels/SvfKernelsCascade.h"
#include "dsp/kernels/SvfKernelsClip.h"
#include "dsp/kernels/SvfKernelsStep.h"

#include <algorithm>
#include <emmintrin.h>
#include <utility>
#include <xmmintrin.h>

namespace {
namespace svf_wavefront {

// Clip: 0 none, 1 the lanes of the mask, 2 every lane. Tracked: the run of each stage's sample is
// handed down the stages step by step and the coefficients read from it at every step, which
// suits runs of a few samples; otherwise each stage keeps its coefficients in registers and the
// loop stops wherever one of them enters a new run, which suits long runs.
//
// In loop step t, pipeline stage s works on sample t - s: stage 0 reads in, the last stage
// writes out. Steps before the first sample or after the last are allowed; they do nothing.
template <int Stages, int Response, int Clip, bool Tracked> class Unit {
public:
    static constexpr int cPipeline = Stages + (Clip ? 1 : 0);
    static constexpr bool cTracked = Tracked;

    inline __attribute__((always_inline))
    Unit(const float* in, float* out, const float* f, const float* q, int qRow, const float* d,
         const int* runs, float* lows, float* bands, float gain, const FramesClip* clip)
        : in(in), out(out), f(f), q(q), d(d), runs(runs), lows(lows), bands(bands), qRow(qRow) {
        vGain = _mm_set1_ps(gain);
        for (int s = 0; s < Stages; ++s) {
            L[s] = _mm_load_ps(lows + 4 * s);
            B[s] = _mm_load_ps(bands + 4 * s);
            fc[s] = qc[s] = _mm_setzero_ps();
            runIndex[s] = -1;
            end[s] = 0;
        }
        dc = _mm_setzero_ps();
        for (int s = 0; s < cPipeline; ++s)
            carry[s] = _mm_setzero_ps();
        if (Clip) {
            limit = _mm_set1_ps(clip->limit);
            table = {_mm_set1_ps(clip->invStep), _mm_set1_ps(clip->frac),
                     _mm_set1_epi32(clip->offset), _mm_set1_epi32(int(clip->mask)), clip->table};
            keep = svf_clip::keptLanes(clip->laneMask);
            scales = clip->scales;
            gains = clip->gains;
        }
    }

    inline __attribute__((always_inline)) void storeStates() {
        for (int s = 0; s < Stages; ++s) {
            _mm_store_ps(lows + 4 * s, L[s]);
            _mm_store_ps(bands + 4 * s, B[s]);
        }
    }

    // Untracked only. Coefficients change where a stage's sample enters a new run; the clip, like
    // its block kernel, changes only at the first sample of a group of four.
    inline __attribute__((always_inline)) void reload(int t, int n) {
        for (int s = 0; s < Stages; ++s) {
            if (!svf_step::enterRun(t - s, n, runs, end[s], runIndex[s]))
                continue;
            fc[s] = _mm_load_ps(f + 4 * runIndex[s]);
            qc[s] = _mm_load_ps(q + s * qRow + 4 * runIndex[s]);
            if (s == 0)
                dc = _mm_load_ps(d + 4 * runIndex[s]);
        }
        if (Clip) {
            const int u = t - Stages;
            if (u % 4 == 0 && svf_step::enterRun(u, n, runs, clipEnd, clipRun)) {
                clipCoefficients = svf_clip::loadRun(limit, scales, gains, clipRun);
            }
        }
    }

    // Untracked only: the first step after t at which some stage reloads, or where stages start
    // or stop working.
    inline __attribute__((always_inline)) int nextEvent(int t, int n) const {
        return svf_step::nextEvent(end, Stages, Clip != 0, clipEnd, t, n);
    }

    // One loop step; Checked where some stage's sample may lie outside 0 .. n - 1.
    template <bool Checked> inline __attribute__((always_inline)) void step(int t, int n) {
        step<Checked>(t, n, std::make_integer_sequence<int, cPipeline>());
    }

private:
    template <bool Checked, int... S>
    inline __attribute__((always_inline)) void step(int t, int n,
                                                    std::integer_sequence<int, S...>) {
        // The later stages first: each takes what the stage before it gave in the previous step.
        constexpr int count = int(sizeof...(S));
        (stage<count - 1 - S, Checked>(t, n), ...);
    }

    template <int S, bool Checked> inline __attribute__((always_inline)) void stage(int t, int n) {
        const int u = t - S;
        // Stage S works on the sample stage S - 1 had in the previous step, so on its run.
        if constexpr (Tracked && S > 0 && S < Stages)
            runIndex[S] = runIndex[S - 1];
        if (Checked && (u < 0 || u >= n))
            return;
        if constexpr (Tracked && S == 0) {
            if (u >= end[0]) {
                while (u >= end[0])
                    end[0] += runs[++runIndex[0]];
                dc = _mm_load_ps(d + 4 * runIndex[0]);
            }
        }
        if constexpr (Tracked && S < Stages) {
            fc[S] = _mm_load_ps(f + 4 * runIndex[S]);
            qc[S] = _mm_load_ps(q + S * qRow + 4 * runIndex[S]);
        }
        if constexpr (Tracked && S == Stages) {
            // The clip takes the run of the first sample of each group of four.
            if ((u & 3) == 0 && runIndex[Stages - 1] != clipRun) {
                clipRun = runIndex[Stages - 1];
                clipCoefficients = svf_clip::loadRun(limit, scales, gains, clipRun);
            }
        }
        if constexpr (S == Stages) {
            const __m128 raw = carry[S - 1];
            const __m128 y = svf_clip::clip(raw, clipCoefficients, table);
            _mm_store_ps(out + 4 * u, Clip == 2 ? y : svf_clip::blendKept(keep, raw, y));
        } else {
            __m128 x;
            if constexpr (S == 0)
                x = _mm_mul_ps(vGain, _mm_load_ps(in + 4 * u));
            else
                x = carry[S - 1];
            const __m128 y = svf_step::sample<S == 0, Response>(x, L[S], B[S], fc[S], qc[S], dc);
            if (S == cPipeline - 1)
                _mm_store_ps(out + 4 * u, y);
            else
                carry[S] = y;
        }
    }

    const float* in;
    float* out;
    const float* f;
    const float* q;
    const float* d;
    const int* runs;
    float* lows;
    float* bands;
    int qRow;
    __m128 vGain;
    __m128 L[Stages], B[Stages], fc[Stages], qc[Stages], dc;
    __m128 carry[cPipeline];
    int runIndex[Stages], end[Stages];
    __m128 limit{}, keep{};
    svf_clip::Table table{};
    svf_clip::Run clipCoefficients{};
    const float* scales = nullptr;
    const float* gains = nullptr;
    int clipRun = -1, clipEnd = 0;
};

// Whether n samples cut into runs average so few samples per run that a Unit tracks them.
inline bool shortRuns(const int* runs, int n) {
    constexpr int cShortRuns = 12; // samples per run
    int count = 0;
    for (int covered = 0; covered < n; covered += runs[count++]) {
    }
    return count * cShortRuns > n;
}

// Runs a pipeline (a Unit, or anything with its cPipeline, cTracked, reload, nextEvent and step)
// over n samples and stores its states.
template <class Pipeline> inline __attribute__((always_inline)) void run(Pipeline& p, int n) {
    constexpr int pipeline = Pipeline::cPipeline;
    const int last = n + pipeline - 1;
    if constexpr (Pipeline::cTracked) {
        const int full = std::min(pipeline - 1, last);
        int t = 0;
        for (; t < full; ++t)
            p.template step<true>(t, n);
        for (; t < n; ++t)
            p.template step<false>(t, n);
        for (; t < last; ++t)
            p.template step<true>(t, n);
    } else {
        for (int t = 0; t < last;) {
            p.reload(t, n);
            const int next = std::min(last, p.nextEvent(t, n));
            if (t >= pipeline - 1 && next <= n) {
                for (; t < next; ++t)
                    p.template step<false>(t, n);
            } else {
                for (; t < next; ++t)
                    p.template step<true>(t, n);
            }
        }
    }
    p.storeStates();
}

} // namespace svf_wavefront
} // namespace

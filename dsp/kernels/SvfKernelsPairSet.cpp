// The unit pair, built once per instruction set: this file is the baseline's, and
// SvfKernelsPairAvx2.cpp compiles it again for AVX2 under another namespace (no FMA, nothing
// contracted, so every result keeps its bits). The stage and clip operations are those of
// SvfKernelsStep.h and SvfKernelsClip.h in the same order.
#include "dsp/kernels/SvfKernelsPair.h"

#include "dsp/kernels/SvfKernelsPairLanes.h"

#include <algorithm>
#include <utility>

#ifndef DUSKVALE_KERNEL_SET
#define DUSKVALE_KERNEL_SET kernels_sse2
#endif

namespace {
namespace svf_pair {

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
            storeFrame(clip(carry[Stages - 1]), out, u);
        } else {
            const V x = K == 0 ? mul(gain, loadFrame(in, u)) : carry[K - 1];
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

void DUSKVALE_KERNEL_SET::vectorFilterCascadePair(const float* in, float* out, const FramesUnit& a,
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

void DUSKVALE_KERNEL_SET::interleavePairFrames(const float* const* ins, float* frames, int n) {
    int i = 0;
    for (; i + 4 <= n; i += 4)
        svf_pair::interleaveFour(ins, frames, i);
    for (; i < n; ++i)
        for (int k = 0; k < 8; ++k)
            frames[8 * i + k] = ins[k][i];
}

void DUSKVALE_KERNEL_SET::deinterleavePairFrames(const float* frames, float* const* outs, int n) {
    int i = 0;
    for (; i + 4 <= n; i += 4)
        svf_pair::deinterleaveFour(frames, outs, i);
    for (; i < n; ++i)
        for (int k = 0; k < 8; ++k)
            outs[k][i] = frames[8 * i + k];
}

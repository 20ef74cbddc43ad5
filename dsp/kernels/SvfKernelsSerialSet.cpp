// The serial pass, built once per instruction set: this file is the baseline's, and
// SvfKernelsSerialAvx2.cpp compiles it again for AVX2 under another namespace.
#include "dsp/kernels/SvfKernelsSerial.h"

#include "dsp/kernels/SvfKernelsSerialLanes.h"
#include "dsp/kernels/SvfKernelsWavefront.h"

#include <algorithm>
#include <type_traits>
#include <utility>

namespace {

// Two units' wavefronts as one: the second runs cLag steps behind the first, so that its stage 0
// reads, from the first's output frames, the sample the first's last stage wrote in the
// previous step.
template <class First, class Second> class Chain {
public:
    static_assert(First::cTracked == Second::cTracked);
    static constexpr int cPipeline = First::cPipeline + Second::cPipeline;
    static constexpr bool cTracked = First::cTracked;

    inline __attribute__((always_inline))
    Chain(const float* in, const FramesSerialUnit& a, const FramesSerialUnit& b)
        : first(in, a.out, a.f, a.q, a.qRow, a.d, a.runs, a.lows, a.bands, a.gain, a.clip),
          second(a.out, b.out, b.f, b.q, b.qRow, b.d, b.runs, b.lows, b.bands, b.gain, b.clip) {}

    inline __attribute__((always_inline)) void reload(int t, int n) {
        first.reload(t, n);
        second.reload(t - cLag, n);
    }
    inline __attribute__((always_inline)) int nextEvent(int t, int n) const {
        return std::min(first.nextEvent(t, n), second.nextEvent(t - cLag, n) + cLag);
    }
    template <bool Checked> inline __attribute__((always_inline)) void step(int t, int n) {
        if constexpr (Checked) {
            stepOf(second, t - cLag, n);
            stepOf(first, t, n);
        } else {
            second.template step<false>(t - cLag, n);
            first.template step<false>(t, n);
        }
    }
    inline __attribute__((always_inline)) void storeStates() {
        first.storeStates();
        second.storeStates();
    }

private:
    static constexpr int cLag = First::cPipeline;

    // Where the pipeline fills or drains, each unit checks its stages' samples only in its own
    // fill and drain, and skips the steps before and after its own.
    template <class Unit>
    static inline __attribute__((always_inline)) void stepOf(Unit& unit, int t, int n) {
        if (t >= Unit::cPipeline - 1 && t < n)
            unit.template step<false>(t, n);
        else if (t >= 0 && t < n + Unit::cPipeline - 1)
            unit.template step<true>(t, n);
    }

    First first;
    Second second;
};

template <int S1, int R1, int S2, int R2, bool Tracked>
void serial(const float* in, const FramesSerialUnit& a, const FramesSerialUnit& b, int n) {
    // A local object whose address never escapes: its vectors stay in registers.
    Chain<svf_wavefront::Unit<S1, R1, 2, Tracked>, svf_wavefront::Unit<S2, R2, 2, Tracked>> chain(
        in, a, b);
    svf_wavefront::run(chain, n);
}

template <int V> using Constant = std::integral_constant<int, V>;

// Calls use with the stage count as a constant, for counts 1 .. Max; false for a count above.
template <int Max, class Use> bool withStages(int stages, Use&& use) {
    bool built = false;
    [&]<int... S>(std::integer_sequence<int, S...>) {
        ((stages == S + 1 ? (use(Constant<S + 1>{}), built = true) : false), ...);
    }
    (std::make_integer_sequence<int, Max>());
    return built;
}

template <class Use> void withResponse(VectorFilterResponse response, Use&& use) {
    if (response == 0)
        use(Constant<0>{});
    else if (response == 1)
        use(Constant<1>{});
    else
        use(Constant<2>{});
}

// The lanes a clip changes.
int clipLanes(const FramesClip* clip) {
    return clip ? clip->laneMask & 0xF : 0;
}

bool fused(const float* in, const FramesSerialUnit& a, const FramesSerialUnit& b, int n) {
    // Both clips must touch every lane, as they do where every lane of both units is active.
    if (clipLanes(a.clip) != 0xF || clipLanes(b.clip) != 0xF)
        return false;
    const bool tracked = svf_wavefront::shortRuns(a.runs, n) || svf_wavefront::shortRuns(b.runs, n);
    // As the unit's own kernel counts them.
    const int stagesA = std::clamp(a.stages, 1, 4), stagesB = std::clamp(b.stages, 1, 4);
#ifdef __AVX2__
    // Units of equal stage count share one register, each in its half.
    if (!tracked && stagesA == stagesB) {
        withStages<4>(stagesA, [&](auto s) {
            withResponse(a.response, [&](auto r1) {
                withResponse(b.response, [&](auto r2) {
                    svf_serial::lanes<decltype(s)::value, decltype(r1)::value, decltype(r2)::value>(
                        in, a, b, n);
                });
            });
        });
        return true;
    }
#endif
    bool built = false;
    // A unit of more stages overlaps enough chains of its own, and two of them would not fit the
    // registers.
    withStages<2>(stagesA, [&](auto s1) {
        built = withStages<2>(stagesB, [&](auto s2) {
            withResponse(a.response, [&](auto r1) {
                withResponse(b.response, [&](auto r2) {
                    constexpr int S1 = decltype(s1)::value, R1 = decltype(r1)::value;
                    constexpr int S2 = decltype(s2)::value, R2 = decltype(r2)::value;
                    if (tracked)
                        serial<S1, R1, S2, R2, true>(in, a, b, n);
                    else
                        serial<S1, R1, S2, R2, false>(in, a, b, n);
                });
            });
        });
    });
    return built;
}

} // namespace

#ifndef DUSKVALE_KERNEL_SET
#define DUSKVALE_KERNEL_SET kernels_sse2
#endif

void DUSKVALE_KERNEL_SET::vectorFilterSerialFrames(const float* in, const FramesSerialUnit& first,
                                                   const FramesSerialUnit& second, int n) {
    if (n <= 0)
        return;
    if (fused(in, first, second, n))
        return;
    for (const FramesSerialUnit* u : {&first, &second}) {
        DUSKVALE_KERNEL_SET::vectorFilterCascadeFrames(in, u->out, n, u->stages, u->f, u->q,
                                                       u->qRow, u->d, u->runs, u->lows, u->bands,
                                                       u->gain, u->response, u->clip);
        in = u->out;
    }
}

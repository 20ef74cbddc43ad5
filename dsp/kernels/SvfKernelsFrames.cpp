/*
 * Carries four signals through filter stages as frames, each holding one sample of every signal.
 * interleaveFrames builds the frames, the filter functions run over them once per stage,
 * clipFramesFast can limit and table-shape them in place, and deinterleaveFrames returns them to
 * four separate blocks, which may have any alignment. The filters keep their low and band state in
 * the caller's arrays; the clip keeps none between calls.
 */
#include "dsp/kernels/SvfKernelsFrames.h"

#include "dsp/kernels/SvfKernelsClip.h"
#include "dsp/kernels/SvfKernelsStep.h"

#include <algorithm>
#include <emmintrin.h>
#include <xmmintrin.h>

namespace {

// Flush-to-zero and denormals-are-zero, every exception masked, rounding to nearest: the mode
// of the parallel kernels.
constexpr unsigned int cFilterControlRegister = 0x9FC0;

inline void enterFilterMode() {
    // Reading the register is cheaper than writing it; most calls find it set already.
    if (_mm_getcsr() != cFilterControlRegister)
        _mm_setcsr(cFilterControlRegister);
}

template <bool Drive, int Response>
void filterFrames(const float* in, float* out, int n, const float* f, const float* q,
                  const float* d, const int* runs, float* lows, float* bands, float gain) {
    enterFilterMode();
    if (n <= 0)
        return;
    const __m128 vGain = _mm_set1_ps(gain);
    __m128 L = _mm_load_ps(lows), B = _mm_load_ps(bands);
    int i = 0;
    for (int r = 0; i < n; ++r) {
        if (runs[r] <= 0)
            continue;
        // The last run may reach past n and is cut there; the run lengths must add up to at least
        // n.
        const int end = i + std::min(runs[r], n - i);
        const __m128 fc = _mm_load_ps(f + 4 * r);
        const __m128 qc = _mm_load_ps(q + 4 * r);
        const __m128 dc = Drive ? _mm_load_ps(d + 4 * r) : _mm_setzero_ps();
        for (; i < end; ++i) {
            // Each frame is loaded before the result is stored at the same index, which is what
            // lets a stage run in place.
            __m128 x = _mm_load_ps(in + 4 * i);
            if (Drive)
                x = _mm_mul_ps(vGain, x);
            _mm_store_ps(out + 4 * i, svf_step::sample<Drive, Response>(x, L, B, fc, qc, dc));
        }
    }
    _mm_store_ps(lows, L);
    _mm_store_ps(bands, B);
}

template <bool Drive>
void dispatch(const float* in, float* out, int n, const float* f, const float* q, const float* d,
              const int* runs, float* lows, float* bands, float gain,
              VectorFilterResponse response) {
    if (response == 0)
        filterFrames<Drive, 0>(in, out, n, f, q, d, runs, lows, bands, gain);
    else if (response == 1)
        filterFrames<Drive, 1>(in, out, n, f, q, d, runs, lows, bands, gain);
    else
        filterFrames<Drive, 2>(in, out, n, f, q, d, runs, lows, bands, gain);
}

template <bool AllLanes>
void clipFrames(float* frames, int n, int laneMask, float limit, const float* table, float frac,
                int offset, float invStep, unsigned int mask, const float* scales,
                const float* gains, const int* runs) {
    const __m128 vLimit = _mm_set1_ps(limit);
    // A lookup reads the masked entry and the one after it, so with mask 1023 the table must hold
    // 1025 samples, indices 0 to 1024.
    const svf_clip::Table t{_mm_set1_ps(invStep), _mm_set1_ps(frac), _mm_set1_epi32(offset),
                            _mm_set1_epi32(int(mask)), table};
    // A laneMask of 5 clips lanes 0 and 2, so keep is all ones in lanes 1 and 3.
    const __m128 keep = svf_clip::keptLanes(laneMask);
    // As in the block kernel, each group of four samples takes the run of its first sample.
    int run = 0, runEnd = runs[0];
    for (int g = 0; g < n; g += 4) {
        // With runs {6, 10}, the group at 4 uses run 0 for samples 4 to 7, although run 1 starts
        // at 6; the group at 8 moves on to run 1.
        while (g >= runEnd)
            runEnd += runs[++run];
        const svf_clip::Run r = svf_clip::loadRun(vLimit, scales, gains, run);
        for (int i = g, end = std::min(g + 4, n); i < end; ++i) {
            const __m128 raw = _mm_load_ps(frames + 4 * i);
            const __m128 y = svf_clip::clip(raw, r, t);
            _mm_store_ps(frames + 4 * i, AllLanes ? y : svf_clip::blendKept(keep, raw, y));
        }
    }
}

} // namespace

void interleaveFrames(const float* const* ins, float* frames, int n) {
    int i = 0;
    // Each pass turns four samples of four lanes into four frames. With n = 6 it covers samples 0
    // to 3 and the loop below copies 4 and 5, so nothing past n is touched.
    for (; i + 4 <= n; i += 4) {
        __m128 a = _mm_loadu_ps(ins[0] + i), b = _mm_loadu_ps(ins[1] + i);
        __m128 c = _mm_loadu_ps(ins[2] + i), d = _mm_loadu_ps(ins[3] + i);
        _MM_TRANSPOSE4_PS(a, b, c, d);
        _mm_store_ps(frames + 4 * i, a);
        _mm_store_ps(frames + 4 * i + 4, b);
        _mm_store_ps(frames + 4 * i + 8, c);
        _mm_store_ps(frames + 4 * i + 12, d);
    }
    for (; i < n; ++i)
        for (int k = 0; k < 4; ++k)
            frames[4 * i + k] = ins[k][i];
}

void deinterleaveFrames(const float* frames, float* const* outs, int n) {
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128 a = _mm_load_ps(frames + 4 * i), b = _mm_load_ps(frames + 4 * i + 4);
        __m128 c = _mm_load_ps(frames + 4 * i + 8), d = _mm_load_ps(frames + 4 * i + 12);
        // A transposition undoes itself, so the same macro leads back to lanes: a now holds four
        // consecutive samples of lane 0.
        _MM_TRANSPOSE4_PS(a, b, c, d);
        _mm_storeu_ps(outs[0] + i, a);
        _mm_storeu_ps(outs[1] + i, b);
        _mm_storeu_ps(outs[2] + i, c);
        _mm_storeu_ps(outs[3] + i, d);
    }
    for (; i < n; ++i)
        for (int k = 0; k < 4; ++k)
            outs[k][i] = frames[4 * i + k];
}

void vectorFilterFramesFast(const float* in, float* out, int n, const float* f, const float* q,
                            const int* runs, float* lows, float* bands,
                            VectorFilterResponse response) {
    dispatch<false>(in, out, n, f, q, nullptr, runs, lows, bands, 1.0f, response);
}

void vectorFilterDriveFramesFast(const float* in, float* out, int n, const float* f, const float* q,
                                 const float* d, const int* runs, float* lows, float* bands,
                                 float gain, VectorFilterResponse response) {
    dispatch<true>(in, out, n, f, q, d, runs, lows, bands, gain, response);
}

void clipFramesFast(float* frames, int n, int laneMask, float limit, const float* table, float frac,
                    int offset, float invStep, unsigned int mask, const float* scales,
                    const float* gains, const int* runs) {
    // Only the low four bits select lanes. Returning here also keeps clipFrames from reading
    // runs[0] when there are no samples.
    if (n <= 0 || (laneMask & 0xF) == 0)
        return;
    // With all four lanes chosen, the blend with the old values drops out at compile time.
    if ((laneMask & 0xF) == 0xF)
        clipFrames<true>(frames, n, laneMask, limit, table, frac, offset, invStep, mask, scales,
                         gains, runs);
    else
        clipFrames<false>(frames, n, laneMask, limit, table, frac, offset, invStep, mask, scales,
                          gains, runs);
}

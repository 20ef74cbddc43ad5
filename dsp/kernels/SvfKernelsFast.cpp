/*
 * Filters four independent signals at once, one per SSE lane. Each public function goes through
 * dispatch, which turns the response into a template argument, to filterParallel. There, samples
 * are taken two at a time from the four inputs, transposed so that one vector holds the same
 * sample of all four, filtered in order and transposed back. RunWalker tells the loop when to load
 * new coefficients.
 */
#include "dsp/kernels/SvfKernels.h"

#include "dsp/kernels/SvfKernelsStep.h"

#include <emmintrin.h>
#include <xmmintrin.h>

namespace {

// Flush-to-zero and denormals-are-zero, every exception masked, rounding to nearest.
constexpr unsigned int cFilterControlRegister = 0x9FC0;

// Needs no alignment, so a pair may start at any float; the upper two lanes come out zero.
inline __m128 loadPair(const float* p) {
    return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

inline void storePair(float* p, __m128 v) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_castps_si128(v));
}

// Walks the run table sample by sample, so the pairing of samples may cross run boundaries.
struct RunWalker {
    const int* runs;
    int run = -1;
    int left = 0;
    // Call once per sample, in order: true means this sample opens a new run, whose coefficients
    // must be loaded. With runs {2, 0, 1}, three calls return true, false, true and leave run at
    // 0, 0, 2.
    bool next() {
        if (left > 0) {
            --left;
            return false;
        }
        // The positive runs must cover every sample asked for, as the search stops only at a
        // positive length.
        do
            ++run;
        while (runs[run] <= 0);
        left = runs[run] - 1;
        return true;
    }
};

template <bool Drive, int Response>
void filterParallel(const float** ins, float** outs, int n, const float* f, const float* q,
                    const float* d, const int* runs, float* lows, float* bands, float gain) {
    _mm_setcsr(cFilterControlRegister);
    if (n <= 0)
        return;
    const __m128 vGain = _mm_set1_ps(gain);
    // Aligned loads: lows, bands and each run's four coefficients must lie on 16-byte boundaries.
    __m128 L = _mm_load_ps(lows), B = _mm_load_ps(bands);
    __m128 fc = _mm_setzero_ps(), qc = fc, dc = fc;
    RunWalker walker{runs};

    auto sample = [&](__m128 x) {
        if (walker.next()) {
            fc = _mm_load_ps(f + 4 * walker.run);
            qc = _mm_load_ps(q + 4 * walker.run);
            if (Drive)
                dc = _mm_load_ps(d + 4 * walker.run);
        }
        return svf_step::sample<Drive, Response>(x, L, B, fc, qc, dc);
    };

    // Inputs are read in pairs, so an odd n also loads ins[k][n]; those values end up in x1, which
    // is then not filtered.
    for (int s = 0; s < n; s += 2) {
        // Samples s and s + 1 of filters 0..3, transposed into one vector per sample.
        __m128 a = _mm_unpacklo_ps(loadPair(ins[0] + s), loadPair(ins[1] + s)); // 0s 1s 0t 1t
        __m128 b = _mm_unpacklo_ps(loadPair(ins[2] + s), loadPair(ins[3] + s)); // 2s 3s 2t 3t
        __m128 x0 = _mm_movelh_ps(a, b);
        __m128 x1 = _mm_movehl_ps(b, a);
        if (Drive) {
            x0 = _mm_mul_ps(vGain, x0);
            x1 = _mm_mul_ps(vGain, x1);
        }
        __m128 y0 = sample(x0);
        // Filtering a sample changes the state and advances the walker, so the second one is
        // filtered only if it exists.
        if (s + 1 < n) {
            __m128 y1 = sample(x1);
            __m128 lo = _mm_unpacklo_ps(y0, y1); // 0s 0t 1s 1t
            __m128 hi = _mm_unpackhi_ps(y0, y1); // 2s 2t 3s 3t
            storePair(outs[0] + s, lo);
            storePair(outs[1] + s, _mm_movehl_ps(lo, lo));
            storePair(outs[2] + s, hi);
            storePair(outs[3] + s, _mm_movehl_ps(hi, hi));
        } else {
            _mm_store_ss(outs[0] + s, y0);
            _mm_store_ss(outs[1] + s, _mm_shuffle_ps(y0, y0, _MM_SHUFFLE(1, 1, 1, 1)));
            _mm_store_ss(outs[2] + s, _mm_shuffle_ps(y0, y0, _MM_SHUFFLE(2, 2, 2, 2)));
            _mm_store_ss(outs[3] + s, _mm_shuffle_ps(y0, y0, _MM_SHUFFLE(3, 3, 3, 3)));
        }
    }
    _mm_store_ps(lows, L);
    _mm_store_ps(bands, B);
}

template <bool Drive>
void dispatch(const float** ins, float** outs, int n, const float* f, const float* q,
              const float* d, const int* runs, float* lows, float* bands, float gain,
              VectorFilterResponse response) {
    // Chosen once per call, so that the response is a compile-time constant inside the sample
    // loop.
    if (response == 0)
        filterParallel<Drive, 0>(ins, outs, n, f, q, d, runs, lows, bands, gain);
    else if (response == 1)
        filterParallel<Drive, 1>(ins, outs, n, f, q, d, runs, lows, bands, gain);
    else
        filterParallel<Drive, 2>(ins, outs, n, f, q, d, runs, lows, bands, gain);
}

} // namespace

void vectorFilterParallelFast(const float** ins, float** outs, int n, const float* f,
                              const float* q, const int* runs, float* lows, float* bands,
                              VectorFilterResponse response) {
    dispatch<false>(ins, outs, n, f, q, nullptr, runs, lows, bands, 1.0f, response);
}

void vectorFilterDriveParallelFast(const float** ins, float** outs, int n, const float* f,
                                   const float* q, const float* d, const int* runs, float* lows,
                                   float* bands, float gain, VectorFilterResponse response) {
    dispatch<true>(ins, outs, n, f, q, d, runs, lows, bands, gain, response);
}

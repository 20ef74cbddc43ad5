/*
 * Produces the unsynced oscillators in groups of four lanes, each lane one increment further along
 * the wave than the one before. A scalar phase marks the start of a group, and the lanes are
 * derived from it, wrapped, interpolated and, for a pulse, combined with a mirrored read. Pitch is
 * checked between groups, where a new wave also rescales the phase. The output and width arrays
 * must be 16-byte aligned, while pitch is read one value at a time. The final state is left so
 * that the synced oscillators can carry on from it.
 */
#include "dsp/kernels/VectorKernelsOscillator.h"

#include <emmintrin.h>
#include <xmmintrin.h>

#include "dsp/kernels/VectorKernelsOscillatorPitch.h"

namespace {

struct Voice {
    const float* entries;
    int length;
    float increment;
};

Voice voiceOf(const VectorProduceParams& p, const float* waves,
              const vectorkernels::PitchSelection& s) {
    return {waves + s.wave * p.waveStride, s.length, s.increment};
}

// The comparison yields all ones or all zeros per lane, so the AND gives either length or 0 to
// subtract, without a branch.
inline __m128 wrapOnce(__m128 phase, __m128 length) {
    return _mm_sub_ps(phase, _mm_and_ps(_mm_cmpge_ps(phase, length), length));
}

// Two subtractions bring back any phase below three lengths. Starting below one length, a step of
// four samples fits if the increment is under half a length.
inline float wrapTwice(float phase, float length) {
    if (phase >= length)
        phase -= length;
    if (phase >= length)
        phase -= length;
    return phase;
}

// Entries at and after each lane's index (masked with the wave length so a phase pushed out of
// range by a wild increment still reads inside the wave).
inline void gatherPairs(const float* entries, __m128i index, __m128& lo, __m128& hi) {
    alignas(16) int at[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(at), index);
    auto pair = [entries](int i) {
        return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(entries + i)));
    };
    // Each pair holds an entry and its successor. Unpacking gives x0 x1 x0' x1' and x2 x3 x2' x3';
    // the low halves then form lo and the high halves hi. _mm_movehl_ps puts its second argument's
    // half first, hence the swapped order.
    __m128 p01 = _mm_unpacklo_ps(pair(at[0]), pair(at[1]));
    __m128 p23 = _mm_unpacklo_ps(pair(at[2]), pair(at[3]));
    lo = _mm_movelh_ps(p01, p23);
    hi = _mm_movehl_ps(p23, p01);
}

template <bool Pulse>
void produceFast(VectorProduceParams* params, const float* waves, const float* pitch,
                 const float* width, float* out, int n) {
    // An empty block must leave before pitch[0] is read.
    if (n <= 0)
        return;
    VectorProduceParams& p = *params;
    const int storedLength = p.waveLengths[p.currentWave];
    float inUse = pitch[0];
    auto sel = vectorkernels::selectPitch(p, inUse * p.pitchScale + p.pitchOffset);
    Voice v = voiceOf(p, waves, sel);
    // The stored phase counts entries of the wave last played, so it is converted if the first
    // pitch selects one of another length.
    float phase = p.phase * float(v.length) / float(storedLength);
    int wave = sel.wave;

    const __m128 laneSteps = _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f);
    const __m128 one = _mm_set1_ps(1.0f);
    for (int s = 0; s < n; s += 4) {
        const float length = float(v.length);
        const __m128 vLength = _mm_set1_ps(length);
        const __m128i mask = _mm_set1_epi32(v.length - 1);
        // With phase 100 and increment 2.5 the lanes are 100, 102.5, 105 and 107.5.
        __m128 lanes =
            _mm_add_ps(_mm_set1_ps(phase), _mm_mul_ps(laneSteps, _mm_set1_ps(v.increment)));
        lanes = wrapOnce(wrapOnce(lanes, vLength), vLength);

        const __m128i whole = _mm_cvttps_epi32(lanes);
        const __m128 t = _mm_sub_ps(lanes, _mm_cvtepi32_ps(whole));
        __m128 lo, hi;
        gatherPairs(v.entries, _mm_and_si128(whole, mask), lo, hi);
        __m128 y = _mm_add_ps(lo, _mm_mul_ps(t, _mm_sub_ps(hi, lo)));
        if constexpr (Pulse) {
            const __m128 u = _mm_sub_ps(one, _mm_load_ps(width + s));
            __m128i edge = _mm_cvttps_epi32(_mm_mul_ps(_mm_set1_ps(float(v.length / 2)), u));
            edge = _mm_add_epi32(edge, _mm_set1_epi32(2 * v.length));
            // The same mirrored index as in the scalar pulse, per lane: edge - whole - 1, with 1 -
            // t as the weight. The two added lengths disappear in the mask.
            __m128i m = _mm_sub_epi32(_mm_sub_epi32(edge, whole), _mm_set1_epi32(1));
            __m128 mlo, mhi;
            gatherPairs(v.entries, _mm_and_si128(m, mask), mlo, mhi);
            __m128 mirrored = _mm_add_ps(mlo, _mm_mul_ps(_mm_sub_ps(one, t), _mm_sub_ps(mhi, mlo)));
            const __m128 a = _mm_set1_ps(p.pulseGainA);
            __m128 gain = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(p.pulseGainB), u), a);
            __m128 rest =
                _mm_mul_ps(_mm_sub_ps(mirrored, _mm_mul_ps(u, _mm_set1_ps(p.pulseOffsetK))), a);
            y = _mm_add_ps(_mm_mul_ps(y, gain), rest);
        }
        _mm_store_ps(out + s, y);

        if (s + 4 < n) {
            phase = wrapTwice(phase + 4.0f * v.increment, length);
            // Tested after the group has been stored, so a change at pitch[s] is heard from s + 4
            // on. length still belongs to the old wave, as the rescaling needs.
            if (pitch[s] != inUse) {
                inUse = pitch[s];
                sel = vectorkernels::selectPitch(p, inUse * p.pitchScale + p.pitchOffset);
                Voice next = voiceOf(p, waves, sel);
                phase = phase * float(next.length) / length;
                v = next;
                wave = sel.wave;
            }
        } else {
            // The last group advances only by the samples asked for: with n = 6 it writes four but
            // moves on by two, so the next block starts at sample 6.
            phase = wrapTwice(phase + float(n - s) * v.increment, length);
        }
    }

    p.phase = phase;
    // Both phases are left equal, and the crossfade start lies beyond the wave length, so the
    // first sample of a following synced block is not crossfaded.
    p.syncPhase = phase;
    p.currentWave = wave;
    p.crossfadeStart = float(v.length) + 1.0f;
}

} // namespace

void vectorProduceWaveFast(VectorProduceParams* params, const float* waves, const float* pitch,
                           float* out, int n) {
    produceFast<false>(params, waves, pitch, nullptr, out, n);
}

void vectorProduceSquareFast(VectorProduceParams* params, const float* waves, const float* pitch,
                             const float* width, float* out, int n) {
    produceFast<true>(params, waves, pitch, width, out, n);
}

/*
 * Plays an interpolated wavetable, plain or as a pulse, and restarts it each time a second phase
 * reaches the sync period. Both public functions run one template loop that copies the state into
 * locals, and stores it back at the end so that the next block continues. Each turn first outputs
 * a sample from the current phases, then applies pitch and sync changes, then advances. The first
 * sample of a block therefore uses the crossfade values left in the state by the previous call.
 */
#include "dsp/kernels/VectorKernelsOscillator.h"

#include <cmath>

#include "dsp/kernels/VectorKernelsOscillatorPitch.h"

using vectorkernels::truncateToInt;

namespace {

// A sync value whose fraction is at or below this counts as whole; so does a negative fraction.
constexpr float cEpsilon = 1.1920929e-7f;
constexpr double cPi = 3.14159265358979323846;

// The wave being played. Indices are masked with the length (a power of two), so a phase that a
// wild increment has pushed out of range still reads inside the wave.
struct Wave {
    const float* entries;
    int length;
    unsigned int mask;
};

Wave waveOf(const VectorProduceParams& p, const float* waves, int wave) {
    int length = p.waveLengths[wave];
    return {waves + wave * p.waveStride, length, unsigned(length - 1)};
}

// Linear interpolation. With length 4 and phase 3.25 it reads entries 3 and 4, the latter being
// the guard entry, so the last interval needs no wrap.
float readWave(const Wave& w, float phase) {
    int i = truncateToInt(phase);
    float t = phase - float(i);
    unsigned int at = unsigned(i) & w.mask;
    return w.entries[at] + t * (w.entries[at + 1] - w.entries[at]);
}

// A pulse of width 1 - u made of a forward read and a read mirrored about the pulse edge.
float readPulse(const Wave& w, float phase, float u, const VectorProduceParams& p) {
    int i = truncateToInt(phase);
    float t = phase - float(i);
    unsigned int at = unsigned(i) & w.mask;
    // Adding two lengths keeps the edge positive and vanishes under the mask. For length 8, u =
    // 0.5 and phase 5.25, edge is 2 + 16 and m is (18 - 5 - 1) & 7 = 4. Weight 1 - t = 0.75 then
    // reads position 4.75, which is 2 - 5.25 wrapped by 8.
    int edge = truncateToInt(float(w.length / 2) * u) + 2 * w.length;
    unsigned int m = (unsigned(edge) - unsigned(i) - 1u) & w.mask;
    const float* e = w.entries;
    float forward = e[at] + t * (e[at + 1] - e[at]);
    float mirrored = float(double(e[m]) + (1.0 - double(t)) * (double(e[m + 1]) - double(e[m])));
    return forward * (p.pulseGainB * u + p.pulseGainA) +
           (mirrored - u * p.pulseOffsetK) * p.pulseGainA;
}

template <bool Pulse>
void produceSync(VectorProduceParams* params, const float* waves, const float* pitch,
                 const float* sync, const float* width, float* out, int n) {
    VectorProduceParams& p = *params;
    float phase = p.phase, syncPhase = p.syncPhase;
    float crossfadeStart = p.crossfadeStart, crossfadeFactor = p.crossfadeFactor;
    float readOffset = p.syncReadOffset;
    int current = p.currentWave;
    Wave w = waveOf(p, waves, current);
    // Start values no pitch takes, so that the first sample computes the increment and the period.
    float lastPitch = 1000.0f, lastSync = 1000.0f, syncPeriod = 1000.0f, increment = 0.0f;

    for (int i = 0; i < n; ++i) {
        // Pulse is a compile-time constant, so the plain wave does not touch width, which is null
        // there.
        const float u = Pulse ? 1.0f - width[i] : 0.0f;
        float y = Pulse ? readPulse(w, phase, u, p) : readWave(w, phase);
        if (syncPhase >= crossfadeStart) {
            float psi = readOffset + phase;
            if (psi >= float(w.length))
                psi -= float(w.length);
            float restarted = Pulse ? readPulse(w, psi, u, p) : readWave(w, psi);
            // A raised cosine: c is 0 at crossfadeStart, 0.5 halfway and 1 at the end of the sync
            // period, fading y into the second read.
            double c = 0.5 + 0.5 * std::cos(cPi * ((double(syncPhase) - double(crossfadeStart)) *
                                                       double(crossfadeFactor) -
                                                   1.0));
            y = float(double(y) + c * double(restarted - y));
        }
        out[i] = y;

        const float q = sync[i];
        if (pitch[i] != lastPitch || q != lastSync) {
            auto sel = vectorkernels::selectPitch(p, (q + pitch[i]) * p.pitchScale + p.pitchOffset);
            increment = sel.increment;
            if (sel.length != w.length) {
                // Phases count entries, so a change of length rescales them: 1500 of 2048 becomes
                // 750 of 1024. This must precede replacing w, which still holds the old length.
                phase = phase * float(sel.length) / float(w.length);
                syncPhase = syncPhase * float(sel.length) / float(w.length);
                current = sel.wave;
                w = waveOf(p, waves, current);
            }
            const float length = float(w.length);
            const float fraction = q - float(truncateToInt(q));
            if (fraction > cEpsilon) {
                // The period is 2^q wave lengths. For q = 0.5 and length 1024 it is about 1448,
                // the fade starts near 1376 and the read offset is 512.
                syncPeriod = std::exp(q * 0.6931472f) * length;
                crossfadeStart = 0.95f * syncPeriod;
                crossfadeFactor = 1.0f / (syncPeriod - crossfadeStart);
                readOffset = length - fraction * length;
            } else {
                // A whole q gives a period of whole cycles, for example 2048 entries for q = 1 and
                // length 1024. The start is put past the period, which switches the crossfade off.
                syncPeriod = float(unsigned(w.length) << (unsigned(truncateToInt(q)) & 31u));
                crossfadeStart = syncPeriod + 1.0f;
            }
            lastPitch = pitch[i];
            lastSync = q;
        }

        syncPhase += increment;
        if (syncPhase >= syncPeriod) {
            syncPhase -= syncPeriod;
            // The restart keeps the overshoot: with period 2048, 2040 + 10.5 leaves both phases at
            // 2.5, not 0.
            phase = syncPhase;
        } else {
            phase += increment;
            if (truncateToInt(phase) >= w.length)
                phase -= float(w.length);
        }
    }

    p.phase = phase;
    p.syncPhase = syncPhase;
    p.crossfadeStart = crossfadeStart;
    p.crossfadeFactor = crossfadeFactor;
    p.syncReadOffset = readOffset;
    p.currentWave = current;
}

} // namespace

void vectorProduceWaveSyncCpp(VectorProduceParams* params, const float* waves, const float* pitch,
                              const float* sync, float* out, int n) {
    produceSync<false>(params, waves, pitch, sync, nullptr, out, n);
}

void vectorProduceSquareSyncCpp(VectorProduceParams* params, const float* waves, const float* pitch,
                                const float* sync, const float* width, float* out, int n) {
    produceSync<true>(params, waves, pitch, sync, width, out, n);
}

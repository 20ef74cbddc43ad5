/*
 * Checks wavetable oscillator kernels, scalar ones with hard sync and Fast ones without, against a
 * double-precision model of the same interpolation. The fixture owns two small waves and the
 * lookup tables, and points params at them. The kernels keep their running state, such as phases,
 * current wave and crossfade values, in params and write it back. Tests therefore set that state
 * before a call and check afterwards both the samples and what was stored for the next block.
 */
#include <cmath>
#include <vector>

#include "dsp/kernels/VectorKernelsOscillator.h"
#include "dsp/support/vector_kernels_support.h"

using kerneltest::GuardedBuffer;

namespace {

constexpr double cTwoPi = 6.283185307179586;
// Distance between the starts of the two waves. It must be at least 65, the longer wave plus its
// guard entry; wave 1 starts at index 72.
constexpr int cStride = 72;
constexpr int cBlock = 256;

// Two waves: a 64-entry and a 32-entry one, each with its guard entry. Pitch positions 0 and 1
// play wave 0, 2 and above wave 1. The increment table holds the increment per wave length.
class Oscillator : public kerneltest::MxcsrTest {
protected:
    // params keeps pointers into this object, so they stay valid only as long as the fixture, and
    // copies of params share the same tables. setWaves needs the lengths, which are initialized
    // before the constructor body runs.
    Oscillator()
        : waves(2 * cStride, 0.0f), pitch(cBlock), sync(cBlock), width(cBlock), out(cBlock) {
        setWaves([](double phase) { return std::sin(cTwoPi * phase); });
        params = {};
        params.incrementTable = increments;
        params.waveTable = waveOfPosition;
        params.waveLengths = lengths;
        params.waveStride = cStride;
        params.pitchScale = 1.0f;
        params.pitchOffset = 0.0f;
        params.pulseGainA = 1.0f;
    }

    // shape takes the position within the cycle, 0 <= position < 1.
    template <typename Shape> void setWaves(Shape shape) {
        // k runs up to and including the length, where the modulo brings it back to 0. The guard
        // entry thus equals the first one, and interpolating after the last entry needs no wrap.
        for (int w = 0; w < 2; ++w)
            for (int k = 0; k <= lengths[w]; ++k)
                waves[w * cStride + k] = float(shape(double(k % lengths[w]) / lengths[w]));
    }

    // Entries before from keep their values, so a second fill with a later start makes a pitch
    // step.
    void fill(GuardedBuffer& b, float v, int from = 0) {
        for (int i = from; i < cBlock; ++i)
            b[i] = v;
    }

    // Linear interpolation of wave w at a phase in entries, wrapped into the wave.
    double waveAt(int w, double phase) const {
        // On wave 1 a phase of 33.6 wraps to 1.6 and gives e[1] + 0.6 * (e[2] - e[1]). At the last
        // entry, i + 1 reads the guard.
        const int length = lengths[w];
        phase = std::fmod(phase, double(length));
        if (phase < 0)
            phase += length;
        int i = int(phase);
        double t = phase - i;
        const float* e = waves.data() + w * cStride;
        return e[i] + t * (double(e[i + 1]) - e[i]);
    }

    // Cycles per sample at whole pitch positions, doubling at each. Between them the value is
    // interpolated linearly, so position 0.5 means 0.015 and not the geometric mean 0.0141.
    const float increments[6] = {0.01f, 0.02f, 0.04f, 0.08f, 0.16f, 0.32f};
    const int waveOfPosition[6] = {0, 0, 1, 1, 1, 1};
    const int lengths[2] = {64, 32};
    std::vector<float> waves;
    VectorProduceParams params;
    GuardedBuffer pitch, sync, width, out;
};

// Pitch 0.5: wave 0, (0.01 + 0.5 * 0.01) * 64 = 0.96 entries per sample.
constexpr float cPitchA = 0.5f;
constexpr double cIncA = 0.96;
// Pitch 2.25: wave 1, (0.04 + 0.25 * 0.04) * 32 = 1.6 entries per sample.
constexpr float cPitchB = 2.25f;
constexpr double cIncB = 1.6;

TEST_F(Oscillator, ConstantPitchPlaysTheWaveInBothVersions) {
    for (bool fast : {false, true}) {
        // The state is set again in each pass because the kernel of the previous pass stored its
        // own. 200 samples advance 192 entries, three cycles of 64, so the phase should end back
        // at 10.
        params.phase = params.syncPhase = 10.0f;
        params.currentWave = 0;
        fill(pitch, cPitchA);
        fill(sync, 0.0f);
        if (fast)
            vectorProduceWaveFast(&params, waves.data(), pitch.data(), out.data(), 200);
        else
            vectorProduceWaveSyncCpp(&params, waves.data(), pitch.data(), sync.data(), out.data(),
                                     200);
        for (int i = 0; i < 200; ++i)
            ASSERT_NEAR(waveAt(0, 10.0 + i * cIncA), out[i], 2e-4)
                << (fast ? "Fast " : "Cpp ") << i;
        EXPECT_NEAR(std::fmod(10.0 + 200 * cIncA, 64.0), params.phase, 1e-3);
        EXPECT_EQ(0, params.currentWave);
    }
}

TEST_F(Oscillator, CppAndFastAgreeAtConstantPitch) {
    GuardedBuffer cpp(cBlock);
    fill(pitch, cPitchB);
    fill(sync, 0.0f);
    fill(width, 0.3f);
    for (bool pulse : {false, true}) {
        // Each version gets its own copy, as both write the phase back; on a shared one the second
        // would start where the first stopped. 256 samples at 1.6 entries lead from 5.5 to 31.1 in
        // the wave of 32.
        VectorProduceParams a = params, b = params;
        a.phase = a.syncPhase = b.phase = b.syncPhase = 5.5f;
        // The scalar version plays its first sample on the stored wave; start on the selected one.
        a.currentWave = b.currentWave = 1;
        a.pulseGainB = b.pulseGainB = 0.5f;
        a.pulseOffsetK = b.pulseOffsetK = 0.25f;
        if (pulse) {
            vectorProduceSquareSyncCpp(&a, waves.data(), pitch.data(), sync.data(), width.data(),
                                       cpp.data(), cBlock);
            vectorProduceSquareFast(&b, waves.data(), pitch.data(), width.data(), out.data(),
                                    cBlock);
        } else {
            vectorProduceWaveSyncCpp(&a, waves.data(), pitch.data(), sync.data(), cpp.data(),
                                     cBlock);
            vectorProduceWaveFast(&b, waves.data(), pitch.data(), out.data(), cBlock);
        }
        // Phases accumulate in a different order (four lanes against one), within float rounding.
        for (int i = 0; i < cBlock; ++i)
            ASSERT_NEAR(cpp[i], out[i], 1e-4) << (pulse ? "pulse " : "wave ") << i;
        EXPECT_NEAR(a.phase, b.phase, 1e-3);
        EXPECT_EQ(a.currentWave, b.currentWave);
    }
}

TEST_F(Oscillator, FastWritesGroupsOfFourAndStoresThePhaseAfterExactlyN) {
    for (int n : {0, -1, 1, 5, 7, 8, 255}) {
        GuardedBuffer o(cBlock);
        params.phase = 3.0f;
        params.syncPhase = 0.0f;
        params.crossfadeStart = 0.0f;
        params.currentWave = 0;
        fill(pitch, cPitchA);
        fill(width, 0.0f);
        vectorProduceWaveFast(&params, waves.data(), pitch.data(), o.data(), n);
        EXPECT_TRUE(o.wroteExactly(n <= 0 ? 0 : (n + 3) & ~3)) << n;
        // A call without samples must leave the state as it was, so the checks below do not apply.
        if (n <= 0) {
            EXPECT_EQ(3.0f, params.phase);
            EXPECT_EQ(0.0f, params.crossfadeStart);
            continue;
        }
        // The samples written to fill the last group do not count for the phase: n = 5 writes 8
        // samples but advances 4.8 entries, from 3 to 7.8.
        EXPECT_NEAR(std::fmod(3.0 + n * cIncA, 64.0), params.phase, 1e-3) << n;
        EXPECT_EQ(params.phase, params.syncPhase);
        // One more than the wave length of 64, so a phase within the wave cannot reach the start
        // of a crossfade.
        EXPECT_EQ(65.0f, params.crossfadeStart);

        GuardedBuffer p(cBlock);
        params.phase = 3.0f;
        vectorProduceSquareFast(&params, waves.data(), pitch.data(), width.data(), p.data(), n);
        EXPECT_TRUE(p.wroteExactly((n + 3) & ~3)) << n;
    }
}

TEST_F(Oscillator, FastRescalesTheStoredPhaseToTheWaveOfTheFirstPitch) {
    params.phase = 16.0f; // a quarter of wave 0
    params.currentWave = 0;
    fill(pitch, cPitchB); // wave 1: the same quarter is entry 8
    vectorProduceWaveFast(&params, waves.data(), pitch.data(), out.data(), 4);
    EXPECT_NEAR(waveAt(1, 8.0), out[0], 1e-6);
    EXPECT_NEAR(waveAt(1, 8.0 + 3 * cIncB), out[3], 1e-5);
    EXPECT_EQ(1, params.currentWave);
    EXPECT_EQ(33.0f, params.crossfadeStart);
}

TEST_F(Oscillator, FastTakesAPitchChangeFromTheGroupAfterTheOneThatSampledIt) {
    params.phase = 0.0f;
    params.currentWave = 0;
    fill(pitch, cPitchA);
    fill(pitch, cPitchB, 6); // seen when the group at 8 is sampled, so it applies from sample 12
    // The groups at 0 and 4 sample pitch A, and the change at 6 falls between two sampling points.
    // The group at 8 reads B but still plays A.
    vectorProduceWaveFast(&params, waves.data(), pitch.data(), out.data(), 32);
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(waveAt(0, i * cIncA), out[i], 1e-5) << i;
    // 11.52 entries into wave 0 become 5.76 in wave 1: the position within the cycle is kept when
    // the length halves.
    const double rescaled = std::fmod(12 * cIncA, 64.0) * 32.0 / 64.0;
    for (int i = 12; i < 32; ++i)
        EXPECT_NEAR(waveAt(1, rescaled + (i - 12) * cIncB), out[i], 1e-4) << i;
    EXPECT_EQ(1, params.currentWave);
}

TEST_F(Oscillator, CppTakesAPitchChangeFromTheNextSampleAndSwitchesWave) {
    params.phase = params.syncPhase = 0.0f;
    params.currentWave = 0;
    fill(pitch, cPitchA);
    fill(pitch, cPitchB, 6);
    fill(sync, 0.0f);
    vectorProduceWaveSyncCpp(&params, waves.data(), pitch.data(), sync.data(), out.data(), 32);
    // Sample 6 is included because it still plays wave 0 at 5.76 although its pitch is already B.
    // That phase becomes 2.88 in wave 1, and sample 7 is read at 4.48.
    for (int i = 0; i <= 6; ++i)
        EXPECT_NEAR(waveAt(0, i * cIncA), out[i], 1e-5) << i;
    const double rescaled = 6 * cIncA * 32.0 / 64.0; // wave 1 from sample 6 on
    for (int i = 7; i < 32; ++i)
        EXPECT_NEAR(waveAt(1, rescaled + (i - 6) * cIncB), out[i], 1e-4) << i;
    EXPECT_EQ(1, params.currentWave);
}

TEST_F(Oscillator, WholeOctaveSyncRestartsSeamlessly) {
    // Sync 1 raises the played pitch by one position (1.5: 1.92 entries per sample) and restarts
    // the wave every two of its cycles, where it would have been anyway.
    params.phase = params.syncPhase = 0.0f;
    params.currentWave = 0;
    fill(pitch, cPitchA);
    fill(sync, 1.0f);
    vectorProduceWaveSyncCpp(&params, waves.data(), pitch.data(), sync.data(), out.data(), cBlock);
    for (int i = 0; i < cBlock; ++i)
        ASSERT_NEAR(waveAt(0, i * 1.92), out[i], 2e-4) << i;
    // The sync phase wraps at two wave lengths, 128, and not at 64: 491.52 entries leave 107.52.
    EXPECT_NEAR(std::fmod(cBlock * 1.92, 128.0), params.syncPhase, 1e-3);
    EXPECT_GT(params.crossfadeStart, 128.0f); // no crossfade
}

TEST_F(Oscillator, FractionalSyncRestartsAtTheSyncPeriodWithACosineCrossfade) {
    params.phase = params.syncPhase = 0.0f;
    params.currentWave = 0;
    fill(pitch, 0.0f); // with sync 0.5: position 0.5, 0.96 entries per sample
    fill(sync, 0.5f);
    vectorProduceWaveSyncCpp(&params, waves.data(), pitch.data(), sync.data(), out.data(), cBlock);

    // About 90.51 entries. The fade covers the last 5 percent, from about 85.98, which is samples
    // 90 to 94 in the first period.
    const double period = std::exp(0.5f * 0.6931472f) * 64.0; // 2^0.5 wave lengths
    const double fadeStart = 0.95 * period, readOffset = 32.0;
    double syncPhase = 0.0, phase = 0.0;
    int restarts = 0;
    for (int i = 0; i < cBlock; ++i) {
        double y = waveAt(0, phase);
        // The weight rises from 0 at fadeStart, where the cosine is -1, to 1 at the end of the
        // period. It blends the running wave into the same wave read 32 entries further on.
        if (syncPhase >= fadeStart) {
            double c =
                0.5 + 0.5 * std::cos(M_PI * ((syncPhase - fadeStart) / (period - fadeStart) - 1));
            y += c * (waveAt(0, readOffset + phase) - y);
        }
        ASSERT_NEAR(y, out[i], 2e-4) << i;
        syncPhase += cIncA;
        // The wave restarts at the overshoot and not at 0, which keeps the fraction of a sample:
        // at sample 95 the sync phase is 91.2, so both phases continue from about 0.69.
        if (syncPhase >= period) {
            syncPhase -= period;
            phase = syncPhase;
            ++restarts;
        } else {
            phase = std::fmod(phase + cIncA, 64.0);
        }
    }
    // 245.76 entries hold 2.7 periods, so two restarts are expected. The stored factor checked
    // below is the reciprocal of the fade length, about 4.53 entries.
    EXPECT_EQ(int(cBlock * cIncA / period), restarts);
    EXPECT_NEAR(readOffset, params.syncReadOffset, 1e-6);
    EXPECT_NEAR(fadeStart, params.crossfadeStart, 1e-3);
    EXPECT_NEAR(1.0 / (period - fadeStart), params.crossfadeFactor, 1e-6);
}

TEST_F(Oscillator, PulseOfASawtoothIsATwoLevelWaveWhoseDutyFollowsTheWidth) {
    // A rising saw minus a copy shifted by d takes the values -d and 1 - d, which is why the two
    // levels should lie 1 apart. The guard entry is 0, so the drop from 63/64 is a ramp one entry
    // wide.
    setWaves([](double position) { return position; }); // rising saw, one jump per cycle
    params.pulseGainA = 1.0f;
    params.pulseGainB = 0.0f;
    params.pulseOffsetK = 0.0f;
    fill(pitch, cPitchA);
    fill(sync, 0.0f);
    for (float w : {0.0f, 0.5f}) {
        for (bool fast : {false, true}) {
            params.phase = params.syncPhase = 0.0f;
            params.currentWave = 0;
            fill(width, w);
            if (fast)
                vectorProduceSquareFast(&params, waves.data(), pitch.data(), width.data(),
                                        out.data(), cBlock);
            else
                vectorProduceSquareSyncCpp(&params, waves.data(), pitch.data(), sync.data(),
                                           width.data(), out.data(), cBlock);
            float lo = out[0], hi = out[0];
            for (int i = 0; i < cBlock; ++i) {
                lo = std::min(lo, out[i]);
                hi = std::max(hi, out[i]);
            }
            int high = 0, edges = 0;
            for (int i = 0; i < cBlock; ++i) {
                // The halfway mark assigns samples on an edge to one side or the other; those
                // further than 1e-4 from both levels are also counted as edges.
                bool isHigh = out[i] > (lo + hi) / 2;
                bool isLevel = std::fabs(out[i] - lo) < 1e-4 || std::fabs(out[i] - hi) < 1e-4;
                high += isHigh;
                edges += !isLevel;
            }
            EXPECT_NEAR(1.0, hi - lo, 1e-4);
            // Samples between the levels are the interpolated edges: a few per cycle.
            EXPECT_LT(edges, cBlock / 10) << (fast ? "Fast" : "Cpp");
            // Width 0 means half the cycle high, 0.5 three quarters. The block spans 3.84 cycles
            // and not a whole number, so the measured share is off by a few samples; 0.04 allows
            // about ten.
            EXPECT_NEAR((1.0 + w) / 2.0, double(high) / cBlock, 0.04)
                << (fast ? "Fast" : "Cpp") << " width " << w;
        }
    }
}

TEST_F(Oscillator, CppStoresTheStateBackUnchangedForAnEmptyBlock) {
    // The values all differ, so a field stored into the wrong place would show.
    params.phase = 7.0f;
    params.syncPhase = 9.0f;
    params.crossfadeStart = 50.0f;
    params.crossfadeFactor = 0.25f;
    params.syncReadOffset = 3.0f;
    params.currentWave = 1;
    for (int n : {0, -2}) {
        vectorProduceWaveSyncCpp(&params, waves.data(), pitch.data(), sync.data(), out.data(), n);
        vectorProduceSquareSyncCpp(&params, waves.data(), pitch.data(), sync.data(), width.data(),
                                   out.data(), n);
    }
    EXPECT_TRUE(out.wroteExactly(0));
    EXPECT_EQ(7.0f, params.phase);
    EXPECT_EQ(9.0f, params.syncPhase);
    EXPECT_EQ(50.0f, params.crossfadeStart);
    EXPECT_EQ(0.25f, params.crossfadeFactor);
    EXPECT_EQ(3.0f, params.syncReadOffset);
    EXPECT_EQ(1, params.currentWave);
}

} // namespace

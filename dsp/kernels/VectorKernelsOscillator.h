#pragma once

// State of the band-limited wavetable oscillators. Waves are laid out waveStride floats apart;
// wave k holds waveLengths[k] + 1 entries (a power of two plus one guard entry for interpolation).
struct VectorProduceParams {
    // Indexed by pitch position; the interpolated value times the wave's length is the phase
    // increment per sample.
    const float* incrementTable;
    // For each whole pitch position, the wave to play there.
    const int* waveTable;
    const int* waveLengths;
    int waveStride;
    float phase;           // in entries of the current wave, 0 <= phase < length
    float syncPhase;       // in entries
    float crossfadeStart;  // in entries of sync phase
    float crossfadeFactor; // 1 / (sync period - crossfade start)
    float syncReadOffset;  // in entries
    int currentWave;
    float pitchOffset;
    float pitchScale;
    float pulseGainA;
    float pulseGainB;
    float pulseOffsetK;
};

// Hard-synced oscillators, sample by sample: the pitch position of sample i is
// (sync[i] + pitch[i]) * pitchScale + pitchOffset. The caller keeps the pitch positions within
// the increment and wave tables.
void vectorProduceWaveSyncCpp(VectorProduceParams* params, const float* waves, const float* pitch,
                              const float* sync, float* out, int n);
void vectorProduceSquareSyncCpp(VectorProduceParams* params, const float* waves, const float* pitch,
                                const float* sync, const float* width, float* out, int n);

// The same oscillators without sync, four samples at a time: the pitch is sampled once per group
// of four and a change applies from the next group on. Writes n rounded up to four samples.
void vectorProduceWaveFast(VectorProduceParams* params, const float* waves, const float* pitch,
                           float* out, int n);
void vectorProduceSquareFast(VectorProduceParams* params, const float* waves, const float* pitch,
                             const float* width, float* out, int n);

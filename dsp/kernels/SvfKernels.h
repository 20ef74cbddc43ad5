#pragma once

// Per-sample core of the state-variable filter: three steps of a two-pole recursion per sample,
// the band state clamped to +-cVectorFilterBandLimit and the low state to +-cVectorFilterLowLimit
// after every sample. Coefficients come per run of samples; runs holds the run lengths, which add
// up to n (a run of length 0 is skipped). The state is read at entry and written back at exit.
// An output may be its input.

// Which output a kernel writes: 0 low-pass, 1 high-pass, any other value band-pass.
using VectorFilterResponse = int;

constexpr float cVectorFilterBandLimit = 1.0f;
constexpr float cVectorFilterLowLimit = 10.0f;

// One filter; scalar, with 1e-24 offsets that keep the states from turning denormal.
void vectorFilterCpp(const float* in, float* out, int n, const float* f, const float* q,
                     const int* runs, float& low, float& band, VectorFilterResponse response);
// The input is scaled by gain, and every band update subtracts d times the cube of the band state.
void vectorFilterDriveCpp(const float* in, float* out, int n, const float* f, const float* q,
                          const float* d, const int* runs, float& low, float& band, float gain,
                          VectorFilterResponse response);

// Four filters: filter k reads ins[k], writes outs[k], keeps its state in lows[k] and bands[k] and
// takes coefficient f[4 * r + k] in run r. The Cpp versions run one filter after another.
//
// The Fast versions run the four in SSE lanes. They set the thread's SSE control register to
// flush-to-zero and denormals-are-zero (0x9FC0) and leave it so, in place of the 1e-24 offsets.
// They read inputs up to n rounded up to an even count and write outputs exactly up to n; lows,
// bands and the coefficient arrays are 16-byte aligned.
void vectorFilterParallelCpp(const float** ins, float** outs, int n, const float* f, const float* q,
                             const int* runs, float* lows, float* bands,
                             VectorFilterResponse response);
void vectorFilterParallelFast(const float** ins, float** outs, int n, const float* f,
                              const float* q, const int* runs, float* lows, float* bands,
                              VectorFilterResponse response);
void vectorFilterDriveParallelCpp(const float** ins, float** outs, int n, const float* f,
                                  const float* q, const float* d, const int* runs, float* lows,
                                  float* bands, float gain, VectorFilterResponse response);
void vectorFilterDriveParallelFast(const float** ins, float** outs, int n, const float* f,
                                   const float* q, const float* d, const int* runs, float* lows,
                                   float* bands, float gain, VectorFilterResponse response);

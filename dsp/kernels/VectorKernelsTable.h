#pragma once

// Table lookups with linear interpolation over a FunctionTable's samples, and the curve player.
// The table arguments come from a FunctionTable: table = its samples (size + 1 of them), invStep =
// its inverse step, offset = its offset integer, frac = its offset fraction, mask = size - 1.
// Inputs beyond the table's range wrap around the table instead of reading outside it.

// out[i] = lookup(scale[i] * in[i]) * gain[i].
void vectorConvertBlockScaledCpp(const float* table, float frac, int offset, float invStep,
                                 unsigned int mask, const float* in, const float* scale,
                                 const float* gain, float* out, int n);

// One scale and gain per run of samples; the run lengths add up to n (runs of length 0 are
// skipped). The Fast version works in groups of four, each group taking the scale and gain of the
// run that holds its first sample, and writes n rounded up to four samples.
void vectorConvertBlockScaledRunsCpp(const float* table, float frac, int offset, float invStep,
                                     unsigned int mask, const float* in, const float* scales,
                                     const float* gains, const int* runs, float* out, int n);
void vectorConvertBlockScaledRunsFast(const float* table, float frac, int offset, float invStep,
                                      unsigned int mask, const float* in, const float* scales,
                                      const float* gains, const int* runs, float* out, int n);

// out = min(bound, max(-bound, in)) with bound = limit / scales[r], r the run that
// vectorConvertBlockScaledRunsFast takes for the sample's group of four: after that kernel's
// scaling no sample lies beyond +-limit. Writes n rounded up to four samples.
void vectorLimitScaledRunsFast(const float* in, float limit, const float* scales, const int* runs,
                               float* out, int n);

// Plays table entries 0 .. last from position at speed (positions per sample, in the table's
// units starting at start); once the end is reached the rest of the block holds the end value.
// Advances position and returns true when the end of the table has been reached.
bool vectorConvertRangeCpp(const float* table, float start, float invStep, int last,
                           float& position, float speed, float* out, int n, float offset,
                           float scale);

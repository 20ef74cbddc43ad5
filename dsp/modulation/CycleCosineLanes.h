#pragma once

// out[i] = float(level - range * cycleCosine(2 pi phases[i])) for i < n: the sine LFO's samples,
// two phases per register pass, bit for bit what the scalar expression gives.
void renderCosineSamples(const double* phases, float level, float range, float* out, int n);

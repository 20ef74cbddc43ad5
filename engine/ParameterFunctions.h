#pragma once

// Value and display functions of the delay engine's parameters.

// -3.5 .. 3.5 shown as -1 .. 1.
float displayFilterPan(float x);
// The Delay Offset's factor 2^x, and back.
float delayOffsetToFactor(float x);
float delayFactorToOffset(float f);
// A piecewise-linear LFO rate curve, continued above 0.98 with slope 25.
float LFOFrequencyCurve(float x);

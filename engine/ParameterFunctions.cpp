/*
 * Turns parameter values into the numbers shown or used, and back again for the delay offset.
 */
#include "engine/ParameterFunctions.h"

#include "dsp/Curves.h"

#include <cmath>

float displayFilterPan(float x) {
    return 0.2857143f * x;
}

float delayOffsetToFactor(float x) {
    return std::pow(2.0f, x);
}

// f must be above zero; 1.5 gives about 0.585.
float delayFactorToOffset(float f) {
    return float(double(std::log(f)) / double(std::log(2.0f)));
}

float LFOFrequencyCurve(float x) {
    static const float xs[] = {0.0f, 0.2f, 0.5f, 0.7f, 0.8f, 0.9f, 0.95f, 0.98f};
    static const float ys[] = {0.0f, 0.01f, 0.03f, 0.07f, 0.12f, 0.22f, 0.35f, 0.5f};
    // Meets the table at 0.5 and reaches 0.5 + 0.02 * 25 = 1 at x = 1.
    if (x > 0.98f)
        return 0.5f + (x - 0.98f) * 25.0f;
    return translateRange(x, xs, ys, 8);
}

#pragma once

#include "dsp/graph/FloatParameter.h"
#include "dsp/graph/WaveEnvironment.h"

#include <vector>

namespace float_parameter_test {

// Renders one slice of n samples, as a consumer in the graph would.
inline std::vector<float> renderSlice(wave::Environment& env, FloatParameter& parameter, int n,
                                      bool& constant) {
    env.beginBlock();
    const float* data = parameter.getInterpolatedBlock(n, wave::cNormalPull, constant)->getData();
    std::vector<float> samples(data, data + n);
    env.endBlock(n);
    return samples;
}

// Renders one-sample slices until the parameter reports constant output: the number of ramp
// samples, exact to the sample whatever the size of the step.
inline int countRampSamples(wave::Environment& env, FloatParameter& parameter, int limit = 20000) {
    for (int i = 0; i < limit; ++i) {
        bool constant = false;
        renderSlice(env, parameter, 1, constant);
        if (constant)
            return i;
    }
    return -1;
}

// Moves the clock on by n samples without rendering anything.
inline void skipSamples(wave::Environment& env, int n) {
    while (n > 0) {
        int slice = n < env.getMaxBlockSize() ? n : env.getMaxBlockSize();
        env.beginBlock();
        env.endBlock(slice);
        n -= slice;
    }
}

} // namespace float_parameter_test

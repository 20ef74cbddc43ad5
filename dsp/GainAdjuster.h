#pragma once

#include "dsp/graph/FloatParameter.h"
#include "dsp/graph/WaveProducer.h"

// Scales a signal by a gain and by the ratio a / b of two level signals, the ratio limited to
// 0.1 .. 1 (1 while b is not above 0).
class GainAdjuster : public wave::Filter {
public:
    explicit GainAdjuster(wave::Environment* environment);

    // Not owned; without both the output is a copy of the input.
    void setGainInputs(wave::Producer* a, wave::Producer* b) {
        levelA = a;
        levelB = b;
    }
    void filter(const wave::Block* in, wave::Block* out, int n, int flags) override;

    FloatParameter gain;

private:
    wave::Producer* levelB = nullptr;
    wave::Producer* levelA = nullptr;
};

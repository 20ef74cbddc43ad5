#pragma once

#include "dsp/graph/FloatParameterSource.h"
#include "dsp/graph/WaveMultiProducer.h"
#include "foundation/Property.h"

// A level and a pan turned into two channel gains: output 0 = level × (1 - max(pan, 0)),
// output 1 = level × (1 + min(pan, 0)). At a constant centre pan both outputs are the level's
// own block.
class LevelPanConverter : public wave::MultiProducer {
public:
    explicit LevelPanConverter(wave::Environment* environment);
    void produce(wave::Block* const* blocks, int n, int flags) override;

    FloatParameterBus level;
    FloatParameterBus pan;
};

// Stereo width: spread 0 is mono, 1 leaves the signal as it is; with the limits widened above 1
// the mid fades out, and 2 keeps only the side signal, doubled.
class StereoSpread : public wave::MultiProducer {
public:
    explicit StereoSpread(wave::Environment* environment);
    void setInputs(wave::Producer* left, wave::Producer* right) {
        leftInput = left;
        rightInput = right;
    }
    void produce(wave::Block* const* blocks, int n, int flags) override;

    FloatParameterBus spread;

private:
    wave::Producer* leftInput = nullptr;
    wave::Producer* rightInput = nullptr;
};

// Mode 0 hands both inputs on as they are, 1 turns left/right into mid/side, any other mode turns
// mid/side back into left/right.
class MidSideConverter : public wave::MultiProducer {
public:
    explicit MidSideConverter(wave::Environment* environment)
        : MultiProducer(environment, 2), mode(nullptr, 0) {}
    void produce(wave::Block* const* blocks, int n, int flags) override;

    Property<int> mode;
    wave::Producer* firstInput = nullptr;  // not owned
    wave::Producer* secondInput = nullptr; // not owned
};

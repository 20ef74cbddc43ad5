#pragma once

#include "dsp/graph/FloatParameterSource.h"
#include "dsp/graph/WaveProducer.h"
#include "foundation/Property.h"

#include <memory>
#include <vector>

// Combines any number of inputs, each with its own smoothed gain, by the operation its mode
// names:
//   0 sum of input × gain
//   1 first input × gain minus every further input × gain
//   2 maximum of the absolute values (gains ignored)
//   3 product of all input × gain
//   4 |first input| / |second input × gain|, limited to 0 .. 1 (0 where the divisor is 0)
//   other: the first input × gain
// Inputs without a producer are skipped; without contributing inputs the output is the
// environment's silent block.
class Mixer : public wave::Source, public PropertyOwner {
public:
    enum Mode { cSum = 0, cDifference = 1, cAbsMaximum = 2, cProduct = 3, cRatio = 4 };

    class MixerInput {
    public:
        explicit MixerInput(wave::Environment* environment) : gain(environment, 1.0f) {}
        FloatParameterBus gain;
        wave::Producer* input = nullptr; // not owned
    };

    Mixer(wave::Environment* environment, int numInputs);
    ~Mixer() override;

    void produce(wave::Block* block, int n, int flags) override;
    void propertyChange(const AbstractProperty* property) override;
    // The mode-0 sum.
    __attribute__((noinline)) void produceAdd(float* out, int n);

    int getInputCount() const { return int(inputs.size()); }
    MixerInput* getInput(int index) const { return inputs[size_t(index)].get(); }

    Property<int> numberOfInputs;
    Property<int> mode; // read at every produce; tells no one

private:
    // The other modes, and mute calls.
    __attribute__((noinline)) void produceOther(wave::Block* block, int n, int flags);
    // Mode 2 outside mute calls.
    __attribute__((noinline)) void produceAbsMaximum(wave::Block* block, int n, int flags);

    std::vector<std::unique_ptr<MixerInput>> inputs;
};

// Crossfades two inputs with a bipolar mix: -1 the first alone, 0 both at full level, 1 the
// second alone. The inputs' gain buses are not used.
class EffectMixer : public Mixer {
public:
    EffectMixer(wave::Environment* environment, wave::Producer* first, wave::Producer* second);
    void produce(wave::Block* block, int n, int flags) override;

    FloatParameterBus mix;
};

// Sums a fixed number of inputs with constant gains. A gain within 1.1920929e-7 of 1 passes an
// only contribution on without copying; a gain of 0 still takes part.
class StaticMixer : public wave::Source {
public:
    struct Input {
        float gain = 0.0f;
        wave::Producer* input = nullptr; // not owned
    };

    StaticMixer(wave::Environment* environment, int n);
    // index below the count given to the constructor; others are ignored.
    void setInput(int index, wave::Producer* input, float gain);
    void produce(wave::Block* block, int n, int flags) override;

    const std::vector<Input>& getInputs() const { return inputs; }

private:
    std::vector<Input> inputs;
};

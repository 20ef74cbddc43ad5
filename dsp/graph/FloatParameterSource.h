#pragma once

#include "dsp/graph/FloatParameter.h"
#include "dsp/graph/WaveProducer.h"

// A graph source whose output is its own parameter's rendered block (no copy), flagged constant
// while the parameter rests.
class FloatParameterSource : public wave::Source {
public:
    FloatParameterSource(wave::Environment* environment, float value)
        : Source(environment, 1), parameter(environment, value) {}
    void produce(wave::Block* block, int n, int flags) override;
    // A ramp is rendered from the sample position, whatever slices went unrendered.
    bool followsSampleClock() const override { return true; }

    FloatParameter parameter;
};

// The same over a parameter that lives elsewhere; not owned.
class FloatParameterForwarder : public wave::Source {
public:
    FloatParameterForwarder(wave::Environment* environment, FloatParameter* parameter);
    void produce(wave::Block* block, int n, int flags) override;
    bool followsSampleClock() const override { return true; }

private:
    FloatParameter* parameter;
};

// The control input of a node: its own parameter, whose output a modulation controller may take
// over. Consumers pull getOutput().
class FloatParameterBus {
public:
    FloatParameterBus(wave::Environment* environment, float value);
    // Follows the other bus's controller, or its own source when the other used its own.
    FloatParameterBus(const FloatParameterBus& other);
    FloatParameterBus& operator=(const FloatParameterBus&) = delete;

    // Null brings back the own source. The parameter keeps its value and ramp either way.
    void setController(wave::Producer* controller) { output = controller ? controller : &source; }
    wave::Producer* getOutput() const { return output; }
    FloatParameter& getParameter() { return source.parameter; }

private:
    wave::Producer* output;

public:
    FloatParameterSource source;
};

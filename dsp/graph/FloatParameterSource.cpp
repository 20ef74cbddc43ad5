/*
 * Hands each parameter's own rendered block on as the source's output, leaving the block passed to
 * produce untouched, and starts a new bus on its built-in source.
 */
#include "dsp/graph/FloatParameterSource.h"

#include <cassert>

void FloatParameterSource::produce(wave::Block*, int n, int flags) {
    bool constant = false;
    setCurrentBlock(parameter.getInterpolatedBlock(n, flags, constant));
    markProduced();
    setConstant(constant);
}

FloatParameterForwarder::FloatParameterForwarder(wave::Environment* environment,
                                                 FloatParameter* parameter)
    : Source(environment, 1), parameter(parameter) {
    assert(parameter);
}

void FloatParameterForwarder::produce(wave::Block*, int n, int flags) {
    bool constant = false;
    setCurrentBlock(parameter->getInterpolatedBlock(n, flags, constant));
    markProduced();
    setConstant(constant);
}

FloatParameterBus::FloatParameterBus(wave::Environment* environment, float value)
    : output(nullptr), source(environment, value) {
    output = &source;
}

FloatParameterBus::FloatParameterBus(const FloatParameterBus& other)
    : output(nullptr), source(other.source) {
    // A pointer to the other bus's own source is swapped for this one's, since it would dangle
    // once that bus is gone; a controller is shared.
    output = other.output == &other.source ? &source : other.output;
}

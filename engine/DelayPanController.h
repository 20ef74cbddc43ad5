#pragma once

#include "dsp/graph/WaveMultiProducer.h"

// Turns a delay line's pan (-1 left .. 1 right) into the gains with which the line enters the left
// (output 0) and the right (output 1) channel: the side it is panned to keeps unity, the other
// falls linearly to 0.
class DelayPanController : public wave::MultiProducer {
public:
    // The pan input is not owned.
    DelayPanController(wave::Environment* environment, wave::Producer* pan);

    void produce(wave::Block* const* outs, int n, int flags) override;

private:
    wave::Producer* panInput;
};

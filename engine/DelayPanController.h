#pragma once

#include "dsp/graph/WaveMultiProducer.h"

#include <cstdint>

// Turns a delay line's pan (-1 left .. 1 right) into the gains with which the line enters the left
// (output 0) and the right (output 1) channel: the side it is panned to keeps unity, the other
// falls linearly to 0.
class DelayPanController : public wave::MultiProducer {
public:
    // The pan input is not owned.
    DelayPanController(wave::Environment* environment, wave::Producer* pan);

    void produce(wave::Block* const* outs, int n, int flags) override;
    void reset() override;

private:
    wave::Producer* panInput;
    // While the pan rests, the outputs' first filledCount samples already hold the gains of the
    // pan whose bits are filledPan: a slice within them writes nothing.
    int filledCount = 0;
    uint32_t filledPan = 0;
};

#pragma once

#include "dsp/graph/WaveProducer.h"

namespace wave {

// Feeds host samples into the graph, n per pull.
class Input : public Producer {
public:
    explicit Input(Environment* environment) : Producer(environment, 0) {}

    // The buffer stays the caller's; the slices of one host call read it in turn.
    void setInputBuffer(float* buffer, int count);
    // Copies the next n samples into block whatever the flags. Samples beyond the buffer given read
    // as silence, so a miscounted slice never reads past the host's buffer.
    void produce(Block* block, int n, int flags) override;

    int getRemainingCount() const { return remaining; }

private:
    float* readPointer = nullptr;
    int remaining = 0;
};

// An end point that holds the producer to be pulled and is itself pulled by no one.
class Output : public Component, public Consumer {
public:
    explicit Output(Environment* environment) : Component(environment) {}
};

// Hands its input's block on as its own output without copying.
class Forwarder : public Filter {
public:
    explicit Forwarder(Environment* environment) : Filter(environment, 1) {}
    void filter(const Block* in, Block* out, int n, int flags) override;
};

} // namespace wave

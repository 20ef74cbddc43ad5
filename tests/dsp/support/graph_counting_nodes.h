#pragma once

#include "dsp/graph/WaveMultiProducer.h"
#include "dsp/graph/WaveProducer.h"

#include <vector>

// Graph nodes for tests that record every call they receive.
namespace graph_test {

struct Call {
    const wave::Block* block; // the block handed in (the own block, or a filter's input)
    int n;
    int flags;
};

// A source that writes `value` into its block outside mute calls and logs its id into a shared
// order list.
class CountingSource : public wave::Source {
public:
    CountingSource(wave::Environment* environment, int id = 0, std::vector<int>* order = nullptr,
                   int flags = 0)
        : Source(environment, flags), id(id), order(order) {}

    void produce(wave::Block* block, int n, int flags) override {
        calls.push_back({block, n, flags});
        if (order)
            order->push_back(id);
        if (block && !(flags & wave::cMuteCall))
            for (int i = 0; i < n; ++i)
                block->getData()[i] = value;
        setConstant(true);
    }
    void resetState() override {
        ++resets;
        if (order)
            order->push_back(id);
    }

    int id;
    std::vector<int>* order;
    float value = 1.0f;
    int resets = 0;
    std::vector<Call> calls;
};

// A filter that doubles its input (outside mute calls) and logs what filter receives.
class CountingFilter : public wave::Filter {
public:
    explicit CountingFilter(wave::Environment* environment, int flags = 0)
        : Filter(environment, flags) {}

    void filter(const wave::Block* in, wave::Block* out, int n, int flags) override {
        calls.push_back({in, n, flags});
        if (in && out && !(flags & wave::cMuteCall))
            for (int i = 0; i < n; ++i)
                out->getData()[i] = 2.0f * in->getData()[i];
    }

    std::vector<Call> calls;
};

// Two outputs: output 0 is its own block filled with 1, output 1 points at a block it names.
class CountingMultiProducer : public wave::MultiProducer {
public:
    explicit CountingMultiProducer(wave::Environment* environment)
        : MultiProducer(environment, 2) {}

    void produce(wave::Block* const* blocks, int n, int flags) override {
        calls.push_back({nullptr, n, flags});
        for (int i = 0; i < n; ++i)
            blocks[0]->getData()[i] = 1.0f;
        if (redirect)
            setCurrentBlock(1, redirect);
        setOutputConstant(0, true);
        setOutputConstant(1, false);
    }

    const wave::Block* redirect = nullptr;
    std::vector<Call> calls;
};

} // namespace graph_test

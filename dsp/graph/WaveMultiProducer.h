#pragma once

#include "dsp/graph/WaveProducer.h"

#include <memory>

namespace wave {

// One node with several outputs, all filled by a single produce call. Pulling any output produces
// all of them for the slice.
class MultiProducer : public Component {
public:
    class Output : public Producer {
    public:
        Output(Environment* environment, MultiProducer* owner)
            : Producer(environment, 0), owner(owner) {}
        // Runs the owner's produceAll; the block argument is not used.
        void produce(Block* block, int n, int flags) override;
        MultiProducer* getOwner() const { return owner; }

    private:
        MultiProducer* owner;
    };

    MultiProducer(Environment* environment, int n);
    MultiProducer(const MultiProducer&) = delete;
    MultiProducer& operator=(const MultiProducer&) = delete;
    virtual ~MultiProducer();

    // Fills block i, or points current block i elsewhere, for each output; may set the outputs'
    // constant flags.
    virtual void produce(Block* const* blocks, int n, int flags) = 0;
    // Zeroes every output block.
    virtual void reset();

    // Produces all outputs once and marks each produced for the slice.
    void produceAll(int n, int flags);

    int getOutputCount() const { return count; }
    Output* getOutput(int i) const { return outputs[i].get(); }
    Block* getBlock(int i) const { return blocks[i]; }

protected:
    void setCurrentBlock(int i, const Block* block) { currentBlocks[i] = block; }
    void setOutputConstant(int i, bool constant) { outputs[i]->constant = constant; }

private:
    int count;
    std::unique_ptr<Block*[]> blocks;
    std::unique_ptr<std::unique_ptr<Output>[]> outputs;
    std::unique_ptr<const Block*[]> currentBlocks;
};

} // namespace wave

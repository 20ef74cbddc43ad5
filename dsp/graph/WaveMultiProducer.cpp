/*
 * Lets several outputs share one produce call: pulling an output runs its owner's produceAll,
 * which gives every output its block and marks it, so the others only return theirs when pulled in
 * the same slice.
 */
#include "dsp/graph/WaveMultiProducer.h"

namespace wave {

MultiProducer::MultiProducer(Environment* environment, int n)
    : Component(environment), count(n > 0 ? n : 0), blocks(new Block*[count]()),
      outputs(new std::unique_ptr<Output>[count]), currentBlocks(new const Block*[count]()) {
    try {
        for (int i = 0; i < count; ++i) {
            blocks[i] = new Block(environment);
            outputs[i] = std::make_unique<Output>(environment, this);
        }
    } catch (...) {
        // The destructor does not run after a throwing constructor, so the raw blocks are freed
        // here; entries not reached are still null.
        for (int i = 0; i < count; ++i)
            delete blocks[i];
        throw;
    }
}

MultiProducer::~MultiProducer() {
    for (int i = 0; i < count; ++i) {
        outputs[i].reset();
        delete blocks[i];
    }
}

void MultiProducer::reset() {
    for (int i = 0; i < count; ++i)
        blocks[i]->reset();
}

void MultiProducer::produceAll(int n, int flags) {
    // Undoes redirections from the last slice before produce may set new ones.
    for (int i = 0; i < count; ++i)
        currentBlocks[i] = blocks[i];
    produce(blocks.get(), n, flags);
    for (int i = 0; i < count; ++i) {
        Producer* output = outputs[i].get();
        output->currentBlock = currentBlocks[i];
        output->markProduced();
    }
}

void MultiProducer::Output::produce(Block*, int n, int flags) {
    owner->produceAll(n, flags);
}

} // namespace wave

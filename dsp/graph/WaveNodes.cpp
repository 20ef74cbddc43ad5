/*
 * Brings host samples into the graph and passes blocks through it uncopied; Input advances its
 * read position on every call, so it must be produced once per slice.
 */
#include "dsp/graph/WaveNodes.h"

#include <algorithm>
#include <cstring>

namespace wave {

void Input::setInputBuffer(float* buffer, int count) {
    readPointer = buffer;
    remaining = buffer ? std::max(count, 0) : 0;
}

void Input::produce(Block* block, int n, int) {
    if (!block || n <= 0)
        return;
    n = std::min(n, block->getSize());
    float* out = block->getData();
    int available = std::min(n, remaining);
    // With 100 samples left and n = 64, the first call copies 64, the second copies 36 and zeroes
    // 28.
    if (available > 0) {
        std::memcpy(out, readPointer, static_cast<size_t>(available) * sizeof(float));
        readPointer += available;
        remaining -= available;
    }
    if (available < n)
        std::memset(out + available, 0, static_cast<size_t>(n - available) * sizeof(float));
}

void Forwarder::filter(const Block* in, Block*, int, int) {
    // Without an input this makes the current block null.
    setCurrentBlock(in);
    markProduced();
}

} // namespace wave

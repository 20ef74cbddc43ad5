/*
 * Sizes aligned float buffers from the environment's largest block, or k times it, and turns a bad
 * size or failed allocation into std::bad_alloc.
 */
#include "dsp/graph/WaveBlock.h"

#include "dsp/graph/WaveEnvironment.h"
#include "foundation/Helpers.h"

#include <climits>
#include <cstring>
#include <new>

namespace wave {

namespace {
float* allocateFloats(int n) {
    // Whole groups of four, so a kernel that rounds the count up stays inside the buffer.
    long long floats = (static_cast<long long>(n) + 3) & ~3LL;
    long long bytes = floats * static_cast<long long>(sizeof(float));
    // For n = 5 this is 8 floats, 32 bytes; n = -1 rounds to 0 bytes, so the sign needs its own
    // test.
    if (n < 0 || bytes > INT_MAX)
        throw std::bad_alloc();
    void* memory = allocAlignedMem(static_cast<int>(bytes));
    if (!memory)
        throw std::bad_alloc();
    return static_cast<float*>(memory);
}
} // namespace

Block::Block(Environment* environment) {
    initialize(environment->getMaxBlockSize());
}

Block::Block(Environment* environment, int k) {
    long long n = static_cast<long long>(k) * environment->getMaxBlockSize();
    if (n < 0 || n > INT_MAX)
        throw std::bad_alloc();
    initialize(static_cast<int>(n));
}

Block::~Block() {
    freeAlignedMem(data);
}

void Block::initialize(int n) {
    // Allocated before the old buffer is freed, so a throw leaves data and size as they were.
    float* fresh = allocateFloats(n);
    freeAlignedMem(data);
    data = fresh;
    size = n;
}

void Block::reset() {
    if (size > 0)
        std::memset(data, 0, static_cast<size_t>(size) * sizeof(float));
}

} // namespace wave

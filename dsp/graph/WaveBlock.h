#pragma once

namespace wave {

class Environment;

// A zeroed float buffer starting on a 16-byte boundary. The storage is padded to a multiple of
// four floats so that the four-lane kernels may round any count up. Throws std::bad_alloc when
// the memory cannot be had.
class Block {
public:
    explicit Block(Environment* environment); // the maximum block size
    Block(Environment* environment, int k);   // k times the maximum block size
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    virtual ~Block();

    // Replaces the buffer with a zeroed one of n floats.
    void initialize(int n);
    // Zeroes all size floats.
    void reset();

    int getSize() const { return size; }
    float* getData() { return data; }
    const float* getData() const { return data; }

private:
    int size = 0;
    float* data = nullptr;
};

} // namespace wave

#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>
#include <xmmintrin.h>

namespace kerneltest {

// A 16-byte aligned float array with guard samples on both sides. Every sample starts as a
// sentinel NaN that no kernel computes from finite input, so a test can tell exactly which
// samples a kernel wrote.
class GuardedBuffer {
public:
    static constexpr int cGuard = 8;
    static constexpr std::uint32_t cSentinel = 0x7FC0DEADu;

    explicit GuardedBuffer(int capacity)
        : mCapacity(capacity), mStorage(capacity + 2 * cGuard + 4) {
        auto address = reinterpret_cast<std::uintptr_t>(mStorage.data());
        mBase = mStorage.data() + ((16 - address % 16) % 16) / sizeof(float);
        for (int i = 0; i < capacity + 2 * cGuard; ++i)
            std::memcpy(mBase + i, &cSentinel, sizeof(float));
    }

    float* data() { return mBase + cGuard; }
    const float* data() const { return mBase + cGuard; }
    float& operator[](int i) { return data()[i]; }
    int capacity() const { return mCapacity; }

    bool isSentinel(int i) const {
        std::uint32_t bits;
        std::memcpy(&bits, data() + i, sizeof(bits));
        return bits == cSentinel;
    }

    // Samples 0 .. extent - 1 written, everything else (guards included) untouched.
    ::testing::AssertionResult wroteExactly(int extent) const {
        for (int i = -cGuard; i < mCapacity + cGuard; ++i) {
            bool written = !isSentinel(i);
            bool expected = i >= 0 && i < extent;
            if (written != expected)
                return ::testing::AssertionFailure()
                       << "sample " << i << (written ? " written" : " not written") << ", extent "
                       << extent;
        }
        return ::testing::AssertionSuccess();
    }

private:
    int mCapacity;
    std::vector<float> mStorage;
    float* mBase;
};

// Keeps each test's SSE control register from leaking into the next: the filter kernels set
// flush-to-zero on the calling thread and leave it so.
class MxcsrTest : public ::testing::Test {
protected:
    void SetUp() override { mSaved = _mm_getcsr(); }
    void TearDown() override { _mm_setcsr(mSaved); }

private:
    unsigned int mSaved = 0;
};

inline std::uint32_t bitsOf(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof(bits));
    return bits;
}

} // namespace kerneltest

#include "foundation/Helpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

TEST(AlignedMemory, BlocksAreAlignedAndZeroed) {
    for (int size : {0, 1, 3, 15, 16, 17, 1000, 1 << 20}) {
        // Dirty the heap first, so that a block handed out again must really be cleared.
        void* dirty = allocAlignedMem(size);
        ASSERT_NE(dirty, nullptr) << size;
        std::memset(dirty, 0xA5, static_cast<size_t>(size));
        freeAlignedMem(dirty);

        auto* block = static_cast<unsigned char*>(allocAlignedMem(size));
        ASSERT_NE(block, nullptr) << size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u) << size;
        for (int i = 0; i < size; ++i)
            ASSERT_EQ(block[i], 0) << size << " at " << i;
        std::memset(block, 0xFF, static_cast<size_t>(size)); // the whole block is usable
        freeAlignedMem(block);
    }
}

TEST(AlignedMemory, ImpossibleSizesGiveNull) {
    EXPECT_EQ(allocAlignedMem(-1), nullptr);
    freeAlignedMem(nullptr); // does nothing
}

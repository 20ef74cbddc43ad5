#include "foundation/Helpers.h"

#include <cstdlib>
#include <cstring>

void* allocAlignedMem(int size) {
    if (size < 0)
        return nullptr;
    // A zero-byte request still gets its own block, so null always means "out of memory".
    size_t bytes = size > 0 ? static_cast<size_t>(size) : 1;
    void* pointer = nullptr;
    if (posix_memalign(&pointer, 16, bytes) != 0)
        return nullptr;
    std::memset(pointer, 0, bytes);
    return pointer;
}

void freeAlignedMem(void* pointer) {
    if (pointer)
        std::free(pointer);
}

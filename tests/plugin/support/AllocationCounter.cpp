/*
 * Replaces the global allocation functions so that a test can count what its own thread allocates
 * between start() and stop(). The operators funnel into three helpers, which take memory from
 * malloc or aligned_alloc; record() adds to the count only while the thread's flag is on. Counting
 * sits either in malloc itself or in the helpers, depending on COUNT_MALLOC.
 */
#include "plugin/support/AllocationCounter.h"

#include <cstdlib>
#include <new>

// Without a sanitizer (which brings its own allocator) malloc, calloc and realloc themselves are
// counted, which also covers the aligned buffers; operator new goes through malloc. Under a
// sanitizer operator new alone is counted.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define COUNT_MALLOC 1
// The C library's own entry points: calling malloc from its replacement would recurse without end.
extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);
#else
#define COUNT_MALLOC 0
#endif

namespace {
thread_local bool counting = false;
thread_local long count = 0;

inline void record() {
    if (counting)
        ++count;
}

void* allocate(std::size_t size) {
    // When malloc is counted, the call below records itself; recording here too would count one
    // new twice.
    if (!COUNT_MALLOC)
        record();
    // malloc(0) may return null, which would look like a failure here, so one byte is requested.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
    record(); // aligned_alloc does not pass through malloc

    std::size_t a = static_cast<std::size_t>(alignment);
    // Rounds up to a multiple of the alignment, as aligned_alloc expects: 20 bytes at 16 give 35 /
    // 16 * 16 = 32. Size 0 stays 0 and takes one alignment unit below.
    std::size_t rounded = (size + a - 1) / a * a;
    if (void* p = std::aligned_alloc(a, rounded ? rounded : a))
        return p;
    throw std::bad_alloc();
}

void* allocateNoThrow(std::size_t size) noexcept {
    // An exception leaving a noexcept function would end the program, so failure becomes null.
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
} // namespace

#if COUNT_MALLOC
extern "C" void* malloc(std::size_t size) {
    record();
    return __libc_malloc(size);
}
extern "C" void* calloc(std::size_t n, std::size_t size) {
    record();
    return __libc_calloc(n, size);
}
extern "C" void* realloc(void* p, std::size_t size) {
    record();
    return __libc_realloc(p, size);
}
#endif

namespace allocation_counter {
void start() {
    count = 0;
    counting = true;
}
long stop() {
    counting = false;
    return count;
}
} // namespace allocation_counter

// Every form of the global allocation functions goes through the counter.
void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocateNoThrow(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocateNoThrow(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocateAligned(size, alignment);
}
// free() fits each delete form, since both malloc and aligned_alloc memory may go to it.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}

#include "support/AllocationCounter.h"

#include <cerrno>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define DUSKVALE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define DUSKVALE_SANITIZED 1
#endif
#endif

namespace {

thread_local bool counting = false;
thread_local long count = 0;

inline void record() {
    if (counting)
        ++count;
}

} // namespace

#ifdef DUSKVALE_SANITIZED

// A sanitizer brings its own allocator and its own operator new, which must stay in place for
// its checks; its allocation hook sees the allocations instead. AddressSanitizer calls it for
// every one; ThreadSanitizer only for malloc, calloc, realloc and operator new, not for the
// aligned C functions.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*allocated)(const volatile void*,
                                                                           std::size_t),
                                                         void (*freed)(const volatile void*));

namespace {

void allocated(const volatile void*, std::size_t) {
    record();
}

void freed(const volatile void*) {}

void installHooks() {
    [[maybe_unused]] static const int installed =
        __sanitizer_install_malloc_and_free_hooks(allocated, freed);
}

} // namespace

#else

// Without a sanitizer, the C allocation functions are replaced by ones that count and pass on to
// glibc's own allocator, so free and everything else keep working on the same heap. The
// standard operator new and its aligned forms allocate through these, so each is counted once.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);

void* malloc(std::size_t size) noexcept {
    record();
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) noexcept {
    record();
    return __libc_calloc(count, size);
}

void* realloc(void* memory, std::size_t size) noexcept {
    record();
    return __libc_realloc(memory, size);
}

void* memalign(std::size_t alignment, std::size_t size) noexcept {
    record();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    record();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** memory, std::size_t alignment, std::size_t size) noexcept {
    record();
    if (alignment == 0 || alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* block = __libc_memalign(alignment, size);
    if (!block)
        return ENOMEM;
    *memory = block;
    return 0;
}
} // extern "C"

namespace {
void installHooks() {}
} // namespace

#endif

namespace allocation_counter {

void start() {
    installHooks();
    count = 0;
    counting = true;
}

long stop() {
    counting = false;
    return count;
}

} // namespace allocation_counter

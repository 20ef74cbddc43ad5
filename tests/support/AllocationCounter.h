#pragma once

// Counts the heap allocations of the calling thread while counting is on: malloc, calloc,
// realloc, the aligned allocations and every form of operator new (under ThreadSanitizer all but
// aligned_alloc, posix_memalign and memalign). Other threads are not counted. Linking the counter
// changes nothing else: every allocation still reaches the usual allocator.
namespace allocation_counter {
void start();
// Stops counting and returns the number of allocations since start.
long stop();
} // namespace allocation_counter

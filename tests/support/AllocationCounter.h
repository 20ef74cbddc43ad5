#pragma once

// Counts the heap allocations of the calling thread while counting is on: malloc, calloc,
// realloc, the aligned allocations and every form of operator new. Other threads are not counted.
// Linking this counter changes nothing else: every allocation still reaches the usual allocator.
namespace allocation_counter {
void start();
// Stops counting and returns the number of allocations since start.
long stop();
} // namespace allocation_counter

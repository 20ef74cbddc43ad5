#pragma once

// Counts the global operator new calls of the calling thread while counting is on.
namespace allocation_counter {
void start();
// Stops counting and returns the number of allocations since start.
long stop();
} // namespace allocation_counter

#pragma once

// Counts the calls of the global operator new made by the calling thread while counting is on.
namespace engine_test {
void startCountingNew();
long stopCountingNew();
} // namespace engine_test

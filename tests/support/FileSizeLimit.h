#pragma once

#include <functional>

// How SIGXFSZ stands while a file size limit holds: ignored, so that a write beyond the limit
// fails (EFBIG); or at its default, as a shell leaves it for the programs it starts, so that such
// a write ends a writer that does not ignore the signal itself. Set either way, whatever the test
// runner left.
enum class SizeSignal { ignored, byDefault };

// Runs the action while no file may grow beyond the given size (and SIGXFSZ stands as asked), so
// that what it writes cannot be written in full. A child process started meanwhile keeps both.
void runWithFileSizeLimit(unsigned long bytes, const std::function<void()>& action,
                          SizeSignal sizeSignal = SizeSignal::ignored);

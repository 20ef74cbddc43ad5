#pragma once

#include <functional>

// Runs the action while no file may grow beyond the given size (and SIGXFSZ is ignored), so that
// what it writes cannot be written in full. A child process started meanwhile keeps both.
void runWithFileSizeLimit(unsigned long bytes, const std::function<void()>& action);

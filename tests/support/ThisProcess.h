#pragma once

// What this process holds, as /proc tells it.

#include <string>

// The process's threads now.
int threadCount();
// Whether a file is mapped into the process (a library loaded): its path as the kernel names it,
// links resolved.
bool mapsFile(const std::string& path);

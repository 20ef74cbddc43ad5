#pragma once

#include <set>

// The descriptors this process has open, as /proc/self/fd lists them (less the listing's own):
// a reader that leaves one open shows as a difference between two calls.
std::set<int> openDescriptors();

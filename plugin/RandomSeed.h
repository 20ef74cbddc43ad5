#pragma once

#include <optional>

// The seed of rand() that every plug-in instance sets as it is made; the LFOs' random shapes draw
// from it. DUSKVALE_RANDOM_SEED, read at each instance, holding a decimal unsigned number fixes it
// (tests set it in-process with setenv), so that random shapes repeat from run to run; otherwise
// the clock gives it.
unsigned pluginRandomSeed();

// The number a setting holds: decimal digits only, within unsigned; else none.
std::optional<unsigned> parseRandomSeed(const char* setting);

/*
 * Takes the seed from the environment setting when that parses as a number, and otherwise from the
 * clock.
 */
#include "plugin/RandomSeed.h"

#include "foundation/Helpers.h"

#include <cstdlib>
#include <ctime>
#include <limits>

std::optional<unsigned> parseRandomSeed(const char* setting) {
    return parseDecimalSetting(setting);
}

unsigned pluginRandomSeed() {
    if (std::optional<unsigned> seed = parseRandomSeed(std::getenv("DUSKVALE_RANDOM_SEED")))
        return *seed;
    // The clock usually counts whole seconds, so instances made within the same second get the
    // same seed.
    return static_cast<unsigned>(std::time(nullptr));
}

#include "plugin/RandomSeed.h"

#include <cstdlib>
#include <ctime>
#include <limits>

std::optional<unsigned> parseRandomSeed(const char* setting) {
    if (!setting || !*setting)
        return std::nullopt;
    unsigned long long value = 0;
    for (const char* c = setting; *c; ++c) {
        if (*c < '0' || *c > '9')
            return std::nullopt;
        value = value * 10 + unsigned(*c - '0');
        if (value > std::numeric_limits<unsigned>::max())
            return std::nullopt;
    }
    return unsigned(value);
}

unsigned pluginRandomSeed() {
    if (std::optional<unsigned> seed = parseRandomSeed(std::getenv("DUSKVALE_RANDOM_SEED")))
        return *seed;
    return static_cast<unsigned>(std::time(nullptr));
}

#pragma once

// The names of the shipped filter characteristics, in the order the product loads them, as the
// one table of descriptions holds them: for the generators and the tests that write or look for
// the ".fil" files.

#include "resources/characteristics/CharacteristicDescriptions.h"

#include <string>
#include <vector>

namespace characteristics {

inline std::vector<std::string> shippedNames() {
    std::vector<std::string> names;
    for (const Description& description : shippedCharacteristics())
        names.push_back(description.name);
    return names;
}

} // namespace characteristics

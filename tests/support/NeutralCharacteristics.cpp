/*
 * Saves one neutral style under each shipped name, stopping at the first failure; files written
 * before it stay in the folder.
 */
#include "support/NeutralCharacteristics.h"

#include "dsp/filters/DesignFilter.h"
#include "resources/characteristics/CharacteristicNames.h"

#include <stdexcept>

void writeNeutralCharacteristics(const std::string& folder) {
    DesignFilter::Style neutral("", 1.0f);
    for (const std::string& name : characteristics::shippedNames())
        if (!neutral.saveToFile(folder + "/" + name + ".fil"))
            throw std::runtime_error("cannot write a filter characteristic");
}

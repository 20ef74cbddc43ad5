// Writes the shipped filter characteristics as ".fil" files into the folder given as the only
// argument.

#include "resources/characteristics/CharacteristicDescriptions.h"

#include <cstdio>
#include <string>

// A failed write doesn't stop the loop, so one run names each file that could not be written. The
// exit status is 0 when every file was written, 1 when some were not and 2 for a wrong argument
// count, which lets a build step tell the cases apart.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_characteristics OUTPUT_FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    int failures = 0;
    for (const characteristics::Description& description :
         characteristics::shippedCharacteristics()) {
        DesignFilter::Style style("", description.inputGain);
        characteristics::build(description, style);
        const std::string path = folder + "/" + description.name + ".fil";
        if (!style.saveToFile(path)) {
            std::fprintf(stderr, "make_characteristics: could not write %s\n", path.c_str());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}

// Writes the PNG fuzzer's seed corpus into the folder given: small valid images covering every
// filter type, alpha, gamma, split and empty IDAT chunks and a wrong CRC.

#include <cstdio>
#include <fstream>
#include <string>

#include "gui/support/png_builder.h"

using namespace pngtest;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: png_fuzz_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    int count = 0;
    auto write = [&](const std::string& data) {
        std::ofstream(folder + "/seed" + std::to_string(count++) + ".png", std::ios::binary)
            << data;
    };
    for (bool alpha : {false, true})
        for (int filter = 0; filter <= 4; ++filter) {
            Options options;
            options.filters = {filter};
            write(build(pattern(3 + filter, 2 + filter, alpha), options));
        }
    Options mixed;
    mixed.filters = {0, 1, 2, 3, 4};
    mixed.gamma = 45455;
    write(build(pattern(9, 5, true), mixed));
    Options split;
    split.splits = {3, 0, 5};
    split.emptyIdatFirst = true;
    split.extraChunks = {chunk("tEXt", "Comment")};
    write(build(pattern(6, 6, false), split));
    Options badCrc;
    badCrc.badCrc = true;
    badCrc.gamma = 100000;
    write(build(pattern(2, 2, true), badCrc));
    return 0;
}

// Writes the bundle's help book, so that "Help Topics" opens a page: index.html in the folder
// given, from the product's parameter names and hint texts.
// Usage: make_help_book HELP_BOOK_FOLDER TITLE

#include "engine/DuskvalePlugin.h"
#include "resources/factory/GeneratorSandbox.h"
#include "resources/help/HelpBook.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_help_book HELP_BOOK_FOLDER TITLE\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    try {
        std::string page;
        {
            GeneratorSandbox sandbox;
            DuskvalePlugin plugin;
            page = makeHelpIndex(plugin, argv[2]);
        }
        std::filesystem::create_directories(folder);
        std::ofstream out(folder / "index.html", std::ios::binary | std::ios::trunc);
        out << page;
        out.close();
        if (!out) {
            std::fprintf(stderr, "make_help_book: cannot write %s\n", folder.string().c_str());
            return 1;
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_help_book: %s\n", e.what());
        return 1;
    }
}

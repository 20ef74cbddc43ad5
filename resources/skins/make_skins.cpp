// Draws every editor skin into the bundle's resources: make_skins RESOURCES_FOLDER.
// The same inputs give the same bytes; a missing face or a drawing that disagrees with the
// manifest fails the build, naming the file.

#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "gui/offscreen/PngWriter.h"
#include "resources/skins/SkinDrawing.h"
#include "resources/skins/SkinManifest.h"

namespace {

// Both a file that would not open and a write that fell short end in the one exception, because a
// stream keeps its failure state until it is asked. The flush has to come before that test: bytes
// still in the buffer would otherwise be written by the destructor, where a full disk goes
// unnoticed.
void write(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

// Checks the canvas against its manifest entry before encoding, so a mismatch is reported with
// both sizes and no PNG is made from it.
std::string encode(const skins::SkinFile& file, const skins::SkinCanvas& canvas) {
    const std::string name(file.name);
    if (canvas.width() != file.width || canvas.height() != file.height)
        throw std::runtime_error(name + ": drawn " + std::to_string(canvas.width()) + " x " +
                                 std::to_string(canvas.height()) + ", listed " +
                                 std::to_string(file.width) + " x " + std::to_string(file.height));
    if (file.kind == skins::Kind::Background) {
        // Backgrounds are encoded from rgb(), which has no place for alpha. A see-through pixel
        // would lose its transparency without a word, so it is refused here.
        if (!canvas.opaque())
            throw std::runtime_error(name + ": not opaque");
        const std::vector<unsigned char> pixels = canvas.rgb();
        return gui::encodePng(canvas.width(), canvas.height(), pixels.data(), pixels.size());
    }
    const std::vector<unsigned char> pixels = canvas.rgba();
    return gui::encodePngRgba(canvas.width(), canvas.height(), pixels.data(), pixels.size());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_skins RESOURCES_FOLDER\n");
        // Status 2 means a wrong call, 1 a build that failed.
        return 2;
    }
    const std::string folder = argv[1];
    const auto start = std::chrono::steady_clock::now();
    try {
        skins::Skins drawn;
        skins::drawNamed(drawn, "Background.png", skins::drawBackground);
        skins::drawKnobs(drawn);
        skins::drawKeys(drawn);
        skins::drawWindows(drawn);
        // The dimmers are given the finished background, so Background.png must be in the map
        // before this call.
        skins::drawDimmers(drawn, drawn.at("Background.png"));
        for (const skins::SkinFile& file : skins::cSkinFiles) {
            const std::string name(file.name);
            const auto found = drawn.find(name);
            if (found == drawn.end())
                throw std::runtime_error(name + ": not drawn");
            write(folder + "/" + name, encode(file, found->second));
            // Taking out each written skin leaves only the unlisted ones for the check after the
            // loop. It also means a name listed twice fails the second time as not drawn.
            drawn.erase(found);
        }
        if (!drawn.empty())
            throw std::runtime_error(drawn.begin()->first + " is drawn but not listed");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_skins: %s\n", e.what()); // every error names its file
        return 1;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("make_skins: %zu skins in %.2f s\n", skins::cSkinFiles.size(), seconds);
    return 0;
}

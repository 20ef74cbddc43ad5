/*
 * Copies a bitmap pixel by pixel into packed RGB rows, row 0 first, encodes them and writes the
 * result to a file.
 */
#include "gui/offscreen/PngWriter.h"

#include <cstdint>
#include <vector>

#include "foundation/Files.h"
#include "gui/Bitmap.h"

namespace gui {

bool writePng(const std::string& path, Bitmap& bitmap) {
    const int width = bitmap.getWidth();
    const int height = bitmap.getHeight();
    std::vector<unsigned char> rgb;
    // The casts make the product a size_t, where an int could overflow.
    rgb.reserve(size_t(width) * size_t(height) * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Color c = bitmap.getPixel(Point(x, y));
            rgb.push_back(c.r);
            rgb.push_back(c.g);
            rgb.push_back(c.b);
        }
    const std::string file = encodePng(width, height, rgb.data(), rgb.size());
    // An empty encoding counts as failure, and nothing is then written to path.
    return !file.empty() && writeFileReplacing(path, file);
}

} // namespace gui

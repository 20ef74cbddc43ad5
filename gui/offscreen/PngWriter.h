#pragma once

#include "foundation/PngEncoder.h"

#include <string>

namespace gui {

class Bitmap;

// Writes the bitmap as an 8-bit RGB PNG, alpha left out, replacing the file in one rename;
// false when the bitmap is empty or the file cannot be written.
bool writePng(const std::string& path, Bitmap& bitmap);

using ::appendPngChunk;
using ::encodePng;
using ::encodePngRgba;

} // namespace gui

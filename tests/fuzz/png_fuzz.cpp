// libFuzzer target: any bytes through the bitmap loader and the PNG reader. A file from anywhere
// must end in an image or an EBitmap; a crash, a hang, an overread or a large allocation is a
// finding.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "gui/BitmapFiler.h"
#include "gui/offscreen/OffscreenBitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
    gui::OffscreenBitmap bitmap;
    try {
        bitmap.loadFromStream(stream);
    } catch (const gui::EBitmap&) {
    }
    return 0;
}

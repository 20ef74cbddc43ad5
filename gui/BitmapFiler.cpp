#include "gui/BitmapFiler.h"

#include <memory>
#include <sstream>

#include "foundation/ReadableFile.h"
#include "foundation/System.h"
#include "gui/Bitmap.h"
#include "gui/PNGFiler.h"

namespace gui {

// Static libraries leave out object files that nothing refers to; this reference keeps the PNG
// reader, whose factory registers itself, in every program that loads bitmaps.
[[gnu::used]] static BitmapFilerFactory* const sLinkedPNGReader = &sPNGFilerFactory;

float Bitmap::sContrast = 1.0f;

// Far beyond any skin; a larger file is not read at all.
constexpr uint64_t kMaxBitmapFileBytes = 16 * 1024 * 1024;

void BitmapFiler::writeLineToBitmap(int y, Color* row) {
    target->writeLine(y, row);
}

void Bitmap::loadFromStream(std::istream& stream) {
    const std::istream::pos_type start = stream.tellg();
    std::unique_ptr<BitmapFiler> filer;
    for (BitmapFilerFactory* factory : filerFactories()) {
        filer.reset(factory->createFiler(this, stream));
        // A probe that ran past the end leaves the stream failed, and a failed stream does not
        // seek: clear it first.
        stream.clear();
        stream.seekg(start);
        if (filer)
            break;
    }
    if (!filer)
        throw EBitmap("Unknown file format");
    std::unique_ptr<Update> update(beginUpdate());
    filer->load(stream);
    notifyChange();
}

void Bitmap::loadFromResource(const std::string& name) {
    std::unique_ptr<std::istream> stream(createResourceStream(name));
    loadFromStream(*stream);
}

void Bitmap::loadFromFile(const std::string& path) {
    // A file that cannot be read leaves nothing to load, which no format takes.
    std::string contents;
    readWholeFile(path, contents, kMaxBitmapFileBytes);
    std::istringstream stream(std::move(contents));
    loadFromStream(stream);
}

} // namespace gui

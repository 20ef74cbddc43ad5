#include "gui/BitmapFiler.h"

#include <fstream>
#include <memory>

#include "foundation/System.h"
#include "gui/Bitmap.h"
#include "gui/PNGFiler.h"

namespace gui {

// Static libraries leave out object files that nothing refers to; this reference keeps the PNG
// reader, whose factory registers itself, in every program that loads bitmaps.
[[gnu::used]] static BitmapFilerFactory* const sLinkedPNGReader = &sPNGFilerFactory;

float Bitmap::sContrast = 1.0f;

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
    std::ifstream stream(path, std::ios::in | std::ios::binary);
    loadFromStream(stream);
}

} // namespace gui

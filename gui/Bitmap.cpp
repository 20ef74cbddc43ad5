/*
 * Keeps an RGBA pixel array and draws into it. Plain colours pass through the virtual
 * colorToPixel, then blend by table lookup on bytes 0 to 2, with byte 3 as the weight. Public
 * drawing calls clip to the bitmap or check the point, whereas the internal ones go straight to
 * pixelAt. Drawing sends no change notification; in this code only resize does.
 */
#include "gui/Bitmap.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "gui/BlendTables.h"

namespace gui {

Bitmap::Bitmap() : canvas(new Canvas(this)) {}

Bitmap::~Bitmap() {
    // Frees the pixels and can notify onChange one last time. Virtual calls made here reach
    // Bitmap's own versions, so a subclass with its own pixel storage must release it in its own
    // destructor.
    resize(0, 0);
    delete canvas;
}

std::vector<BitmapFilerFactory*>& Bitmap::filerFactories() {
    static std::vector<BitmapFilerFactory*> factories;
    return factories;
}

void Bitmap::registerFilerFactory(BitmapFilerFactory* factory) {
    filerFactories().push_back(factory);
}

void Bitmap::resize(int newWidth, int newHeight) {
    if (newWidth < 0)
        newWidth = 0;
    if (newHeight < 0)
        newHeight = 0;
    if (newWidth == width && newHeight == height)
        return;
    if (pixels) {
        deleteBitmapData(pixels);
        pixels = nullptr;
    }
    width = newWidth;
    height = newHeight;
    rect = Rect(width, height);
    // A 5 by 0 bitmap keeps its width of 5 but has null pixels.
    if (width > 0 && height > 0) {
        try {
            pixels = newBitmapData();
        } catch (...) {
            // Never keep a size without the pixels behind it.
            width = height = 0;
            rect = Rect();
            throw;
        }
    }
    notifyChange();
}

Bitmap::Pixel* Bitmap::newBitmapData() {
    // Widened before multiplying: 70000 by 70000 is 4.9 billion, beyond a 32-bit int.
    const std::size_t count = std::size_t(width) * std::size_t(height);
    // Keeps byte offsets within ptrdiff_t; the exception derives from std::bad_alloc, which resize
    // promises.
    if (count > std::size_t(PTRDIFF_MAX) / sizeof(Pixel))
        throw std::bad_array_new_length();
    return new Pixel[count]();
}

void Bitmap::deleteBitmapData(Pixel* data) {
    delete[] data;
}

Canvas* Bitmap::getCanvas() {
    // Each call hands out the same canvas and resets it, so a clip or origin set by an earlier
    // user is lost.
    canvas->clip = rect;
    canvas->origin = Point();
    return canvas;
}

// The write rule: an opaque pixel replaces; a translucent one blends onto an opaque destination
// and is dropped on a bitmap that carries its own transparency.
void Bitmap::writePixel(Pixel& d, const Pixel& s) {
    const int a = s.bytes[3];
    if (a == 255) {
        d = s;
        return;
    }
    if (hasAlpha)
        return;
    const unsigned char* sourceShare = cMultiplyTable[a];
    const unsigned char* keepShare = cMultiplyTable[255 - a];
    // The weights a and 255 - a sum to 255, e.g. 64 and 191; byte 3 of the destination stays as it
    // was.
    for (int c = 0; c < 3; ++c)
        d.bytes[c] = static_cast<unsigned char>(sourceShare[s.bytes[c]] + keepShare[d.bytes[c]]);
}

void Bitmap::internalSetPixel(int x, int y, Pixel pixel) {
    writePixel(*pixelAt(x, y), pixel);
}

void Bitmap::internalFillRow(int x0, int y, int x1, Pixel pixel) {
    for (Pixel* p = pixelAt(x0, y); x0 < x1; ++x0, ++p)
        writePixel(*p, pixel);
}

void Bitmap::internalFillColumn(int x, int y0, int y1, Pixel pixel) {
    for (; y0 < y1; ++y0)
        writePixel(*pixelAt(x, y0), pixel);
}

Color Bitmap::getPixel(const Point& p) {
    if (!rect.contains(p))
        return Color();
    return pixelToColor(*pixelAt(p.x, p.y));
}

void Bitmap::setPixel(const Point& p, Color color) {
    if (rect.contains(p))
        writePixel(*pixelAt(p.x, p.y), colorToPixel(color));
}

void Bitmap::fillRect(const Rect& r, Color color) {
    const Rect area = intersection(r, rect);
    if (area.isEmpty())
        return;
    const Pixel s = colorToPixel(color);
    // The same rule as writePixel, decided once for the whole area; a change to one must be made
    // in the other.
    const int a = s.bytes[3];
    if (a == 255) {
        for (int y = area.top; y < area.bottom; ++y) {
            Pixel* p = pixelAt(area.left, y);
            for (int x = area.left; x < area.right; ++x)
                *p++ = s;
        }
        return;
    }
    if (hasAlpha)
        return;
    const unsigned char* keepShare = cMultiplyTable[255 - a];
    unsigned char sourcePart[3];
    for (int c = 0; c < 3; ++c)
        sourcePart[c] = cMultiplyTable[a][s.bytes[c]];
    for (int y = area.top; y < area.bottom; ++y) {
        Pixel* p = pixelAt(area.left, y);
        for (int x = area.left; x < area.right; ++x, ++p)
            for (int c = 0; c < 3; ++c)
                p->bytes[c] = static_cast<unsigned char>(sourcePart[c] + keepShare[p->bytes[c]]);
    }
}

void Bitmap::drawBitmap(Bitmap* source, const Rect& destination, const Point& sourcePoint,
                        int opacity) {
    if (!source || hasAlpha)
        return;
    // Maps source to destination: with the destination at (10, 10) and sourcePoint (3, 2), d is
    // (7, 8), and source pixel (3, 2) lands on (10, 10).
    const Point d = destination.getTopLeft() - sourcePoint;
    Rect area = intersection(rect, destination);
    // Clipping to the shifted source as well keeps the row reads inside it; a larger destination
    // is not stretched to fill.
    area.intersect(offsetRect(source->rect, d));
    if (area.isEmpty())
        return;
    opacity = clampByte(opacity);
    const int count = area.getWidth();

    for (int y = area.top; y < area.bottom; ++y) {
        Pixel* dp = pixelAt(area.left, y);
        const Pixel* sp = source->pixelAt(area.left - d.x, y - d.y);
        if (!source->hasAlpha) {
            if (opacity > 254) {
                // memmove: a bitmap may be drawn onto itself.
                std::memmove(dp, sp, std::size_t(count) * sizeof(Pixel));
                continue;
            }
            const unsigned char* sourceShare = cMultiplyTable[opacity];
            const unsigned char* keepShare = cMultiplyTable[255 - opacity];
            for (int x = 0; x < count; ++x)
                for (int c = 0; c < 3; ++c)
                    dp[x].bytes[c] = static_cast<unsigned char>(sourceShare[sp[x].bytes[c]] +
                                                                keepShare[dp[x].bytes[c]]);
            continue;
        }
        for (int x = 0; x < count; ++x) {
            // The source's own alpha is scaled by the opacity first, and the result is the blend
            // weight.
            const int a = cMultiplyTable[sp[x].bytes[3]][opacity];
            const unsigned char* sourceShare = cMultiplyTable[a];
            const unsigned char* keepShare = cMultiplyTable[255 - a];
            for (int c = 0; c < 3; ++c)
                dp[x].bytes[c] = static_cast<unsigned char>(sourceShare[sp[x].bytes[c]] +
                                                            keepShare[dp[x].bytes[c]]);
        }
    }
}

void Bitmap::writeLine(int y, Color* row) {
    if (y < 0 || y >= height || width < 1 || !row)
        return;
    Pixel* p = pixelAt(0, y);
    for (int x = 0; x < width; ++x)
        p[x] = colorToPixel(row[x]);
}

void Bitmap::convertGrayscaleToTransparency(Color color) {
    const Pixel p = colorToPixel(color);
    hasAlpha = true;
    const unsigned char* scale = cMultiplyTable[p.bytes[3]];
    const std::size_t count = std::size_t(width) * std::size_t(height);
    for (std::size_t i = 0; i < count; ++i) {
        Pixel& d = pixels[i];
        // Byte 0 still holds the grey here, so the alpha has to be taken before the colour
        // overwrites it. White (255) looks up scale[0] and black (0) scale[255]; a second call
        // would read the colour as grey.
        d.bytes[3] = scale[255 - d.bytes[0]];
        d.bytes[0] = p.bytes[0];
        d.bytes[1] = p.bytes[1];
        d.bytes[2] = p.bytes[2];
    }
}

} // namespace gui

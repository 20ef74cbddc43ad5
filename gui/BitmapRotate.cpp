#include <cmath>
#include <cstdint>
#include <vector>

#include "gui/Bitmap.h"
#include "gui/BlendTables.h"

namespace gui {

namespace {

// Truncation toward zero that stays defined for NaN and values beyond the integer range.
int64_t truncToInt(float v) {
    if (!(v == v))
        return 0;
    if (v >= 9.0e15f)
        return int64_t(9.0e15);
    if (v <= -9.0e15f)
        return -int64_t(9.0e15);
    return int64_t(v);
}

} // namespace

// Steps through the source along each destination row in 10-bit fixed point, weighs the four
// neighbours with the 5-bit interpolation cells, and un-premultiplies the sum; the alpha is the
// covered weight, so edges and transparent source pixels fade out.
void Bitmap::copyRotated(Bitmap* source, float angle) {
    hasAlpha = true;
    if (height < 1 || width < 1 || !source)
        return;

    // Rotating a bitmap onto itself reads from a copy.
    std::vector<Pixel> copy;
    const Pixel* sourcePixels = source->pixels;
    const int sw = source->width;
    const int sh = source->height;
    if (source == this && pixels) {
        copy.assign(pixels, pixels + std::size_t(width) * std::size_t(height));
        sourcePixels = copy.data();
    }
    const bool sourceAlpha = source->hasAlpha;

    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const int64_t dsx = truncToInt(c * 1024.0f);
    const int64_t dsy = truncToInt(-s * 1024.0f);
    const float dx0 = float((-width) / 2);
    const float halfWidth = float(sw / 2);
    const float halfHeight = float(sh / 2);

    for (int y = 0; y < height; ++y) {
        const float dy = float(y - height / 2);
        int64_t sx = truncToInt((halfWidth + c * dx0 + s * dy) * 1024.0f);
        int64_t sy = truncToInt((halfHeight + dy * c - dx0 * s) * 1024.0f);
        Pixel* d = pixelAt(0, y);
        for (int x = 0; x < width; ++x, ++d, sx += dsx, sy += dsy) {
            const int64_t ix = sx >> 10;
            const int64_t iy = sy >> 10;
            const unsigned char* cell =
                cInterpolateTable[int(((sx >> 5) & 31) * 32 + ((sy >> 5) & 31))];
            int r = 0, g = 0, b = 0, a = 0;
            for (int k = 0; k < 4; ++k) {
                const int64_t nx = ix + (k & 1);
                const int64_t ny = iy + (k >> 1);
                if (nx < 0 || ny < 0 || nx >= sw || ny >= sh)
                    continue;
                const Pixel& n = sourcePixels[ny * sw + nx];
                int w = cell[k];
                if (sourceAlpha)
                    w = cMultiplyTable[w][n.bytes[3]];
                r += cMultiplyTable[n.bytes[0]][w];
                g += cMultiplyTable[n.bytes[1]][w];
                b += cMultiplyTable[n.bytes[2]][w];
                a += w;
            }
            d->bytes[0] = cDivideTable[r][a];
            d->bytes[1] = cDivideTable[g][a];
            d->bytes[2] = cDivideTable[b][a];
            d->bytes[3] = static_cast<unsigned char>(a);
        }
    }
}

} // namespace gui

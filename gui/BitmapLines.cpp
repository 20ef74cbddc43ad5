/*
 * Draws antialiased lines and cubic curves one column at a time along the main axis. Each column's
 * centre and slope give a band, ColumnCoverage splits it into shares per row, and the shares scale
 * the alphas of the pixels that Writer puts into the bitmap. Both methods clip before the loop,
 * since the internal writes check nothing. initFloor and doneFloor enclose each loop, so early
 * returns belong before initFloor.
 */
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "foundation/Helpers.h"
#include "gui/Bitmap.h"
#include "gui/BlendTables.h"
#include "gui/LineCoverage.h"

namespace gui {

namespace {

// Both rasterisers walk a main axis u and a cross axis v; a steep line and a curve drawn along y
// run on the transposed bitmap, and every pixel is written back transposed.
Rect transposed(const Rect& r) {
    return Rect(r.top, r.left, r.bottom, r.right);
}

// Half the band's extent along a column: half its thickness measured along the column, widened
// by the centre's drift across one pixel.
float halfExtent(float m, float width) {
    // With width 2, slope 0 gives 1 and slope 1 gives 0.5 + 1.414 = 1.914.
    return static_cast<float>(m * 0.5 + std::sqrt(double(m) * m + 1) * (width * 0.5));
}

int alphaOf(int opacity, float share) {
    // Rounding down keeps a share up to one from exceeding the opacity; 3 at a quarter share is
    // 0.75 and becomes 0.
    return static_cast<int>(std::floor(opacity * share));
}

// Turns (u, v) back into bitmap coordinates without clipping; a run along v is a bitmap column, or
// a row when the axes are swapped.
class Writer {
public:
    Writer(Bitmap& bitmap, bool swapAxes) : bitmap(bitmap), swapAxes(swapAxes) {}
    void write(int u, int v, Bitmap::Pixel pixel) {
        if (swapAxes)
            bitmap.internalSetPixel(v, u, pixel);
        else
            bitmap.internalSetPixel(u, v, pixel);
    }
    void fill(int u, int v0, int v1, const Bitmap::Pixel& pixel) {
        if (v0 >= v1)
            return;
        if (swapAxes)
            bitmap.internalFillRow(v0, u, v1, pixel);
        else
            bitmap.internalFillColumn(u, v0, v1, pixel);
    }

private:
    Bitmap& bitmap;
    bool swapAxes;
};

} // namespace

void Bitmap::drawLine(const Rect& clip, const Point& p1, const Point& p2, Color color,
                      float width) {
    // Equal points would make both deltas zero and the slope 0 / 0.
    if (p1 == p2)
        return;
    Rect area = intersection(getRect(), clip);
    if (area.isEmpty())
        return;
    // In 64 bits: points far apart must not overflow.
    const int64_t dx = int64_t(p2.x) - p1.x, dy = int64_t(p2.y) - p1.y;
    const bool steep = std::llabs(dy) > std::llabs(dx);
    struct Axis {
        int64_t u, v;
    };
    auto axes = [steep](const Point& p) { return steep ? Axis{p.y, p.x} : Axis{p.x, p.y}; };
    Axis start = axes(p1), end = axes(p2);
    if (end.u < start.u)
        std::swap(start, end);
    if (steep)
        area = transposed(area);
    // Dividing by the longer delta keeps the slope within -1 to 1: (0, 0) to (2, 6) is steep with
    // 2 / 6. Swapping the ends leaves it valid, as both deltas would change sign.
    const float slope = steep ? float(dx) / float(dy) : float(dy) / float(dx);
    const float m = std::fabs(slope);
    const float h = halfExtent(m, width);
    Pixel pixel = colorToPixel(color);
    // Saved because the loop overwrites the pixel's alpha for each row.
    const int opacity = pixel.bytes[3];
    if (opacity == 0)
        return;

    const int floorState = initFloor();
    const int64_t from = start.u > area.left ? start.u : area.left;
    const int64_t to = end.u < area.right ? end.u : area.right; // the end column is not drawn
    if (from < to) {
        // A start left of the area jumps ahead: u from -10 to 0 gives offset 10, so the centre
        // begins ten slopes further on.
        const float offset = float(from - start.u);
        float vc = static_cast<float>(double(start.v) + (offset * slope) + 0.5);
        Writer writer(*this, steep);
        ColumnCoverage column;
        for (int u = int(from); u < to; ++u, vc += slope) {
            if (!column.setUp(vc, m, h, area.top, area.bottom))
                continue;
            for (int r = column.getFirst(); r <= column.getLast(); ++r) {
                const int alpha = alphaOf(opacity, column.covered(r));
                if (alpha == 0)
                    continue;
                pixel.bytes[3] = static_cast<unsigned char>(alpha);
                writer.write(u, r, pixel);
            }
        }
    }
    doneFloor(floorState);
}

void Bitmap::drawSpline(const Cubic& curve, const Rect& area, const Point& curvePoint, Color line,
                        Color above, Color below, float width, Orientation orientation) {
    const bool swapAxes = orientation == cAlongY;
    // Taken from the unclipped area, so clipping does not shift the curve: left 20 and
    // curvePoint.x 5 give dx 15, and column 20 evaluates the curve at t = 5.
    int64_t dx = int64_t(area.left) - curvePoint.x, dy = int64_t(area.top) - curvePoint.y;
    Rect clip = intersection(getRect(), area);
    if (clip.isEmpty())
        return;
    if (swapAxes) {
        clip = transposed(clip);
        std::swap(dx, dy);
    }
    const Pixel linePixel = colorToPixel(line);
    const Pixel abovePixel = colorToPixel(above);
    const Pixel belowPixel = colorToPixel(below);
    const int lineOpacity = linePixel.bytes[3];
    const int aboveOpacity = abovePixel.bytes[3];
    const int belowOpacity = belowPixel.bytes[3];
    const float offsetV = static_cast<float>(double(dy) + 0.5);

    const int floorState = initFloor();
    Writer writer(*this, swapAxes);
    ColumnCoverage column;
    for (int u = clip.left; u < clip.right; ++u) {
        const float t = float(u - dx);
        const float t2 = t * t;
        const float vc =
            static_cast<float>(curve.c3 * t2 * t + curve.c2 * t2 + curve.c1 * t + curve.c0) +
            offsetV;
        const float m =
            std::fabs(static_cast<float>(3 * curve.c3 * t2 + 2 * curve.c2 * t + curve.c1));
        if (!column.setUp(vc, m, halfExtent(m, width), clip.top, clip.bottom))
            continue;
        if (aboveOpacity != 0)
            writer.fill(u, clip.top, column.getA() < clip.bottom ? column.getA() : clip.bottom,
                        abovePixel);
        for (int r = column.getFirst(); r <= column.getLast(); ++r) {
            const float lineShare = column.covered(r);
            const float belowShare = column.beyond(r);
            const float aboveShare = 1 - belowShare - lineShare;
            // Subtraction may leave a tiny negative share, which alphaOf would floor to -1, an
            // index before the table.
            const int aa = aboveShare > 0 ? alphaOf(aboveOpacity, aboveShare) : 0;
            const int al = alphaOf(lineOpacity, lineShare);
            const int ab = alphaOf(belowOpacity, belowShare);
            int total = aa + al + ab;
            if (total == 0)
                continue;
            if (total > 255) // the shares sum to one; rounding must not make it more
                total = 255;
            Pixel mixed;
            for (int k = 0; k < 3; ++k) {
                // The channels are summed weighted by alpha and divided by the total again,
                // because the write applies the alpha itself; with only the line present, al and
                // total cancel out.
                const int sum = cMultiplyTable[aa][abovePixel.bytes[k]] +
                                cMultiplyTable[al][linePixel.bytes[k]] +
                                cMultiplyTable[ab][belowPixel.bytes[k]];
                mixed.bytes[k] = cDivideTable[sum > 255 ? 255 : sum][total];
            }
            mixed.bytes[3] = static_cast<unsigned char>(total);
            writer.write(u, r, mixed);
        }
        if (belowOpacity != 0) {
            const int b = column.getB();
            // Starts at the clip's top when the band ends above it.
            writer.fill(u, b + 1 > clip.top ? b + 1 : clip.top, clip.bottom, belowPixel);
        }
    }
    doneFloor(floorState);
}

} // namespace gui

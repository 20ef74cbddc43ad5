/*
 * Forwards drawing calls to the Owner after converting them from the caller's coordinates.
 * Rectangle calls are cut to clip first and moved by origin second, because clip is in the
 * caller's coordinates; alphas are multiplied by opacity through cMultiplyTable. The shorter
 * drawBitmap and drawSpline overloads, the tiling and the text all end in one full version of
 * drawBitmap or drawSpline, so clipping and fading happen once per piece.
 */
#include "gui/Canvas.h"

#include <algorithm>
#include <cstdint>

#include "gui/Bitmap.h"
#include "gui/BlendTables.h"
#include "gui/Text.h"

namespace gui {

Canvas::State::State(Canvas* canvas)
    : canvas(canvas), clip(canvas->clip), opacity(canvas->opacity), origin(canvas->origin) {}

// Leaves the snapshot intact, so it may be called early; the destructor then sets the same values
// again. Nested states must be restored in reverse order of creation.
void Canvas::State::restore() {
    canvas->clip = clip;
    canvas->opacity = opacity;
    canvas->origin = origin;
}

Color Canvas::scaled(Color color) const {
    color.a = static_cast<unsigned char>(scaled(int(color.a)));
    return color;
}

// Clamping keeps both indexes within the table. The product truncates: opacity 128 and alpha 128
// give 64.
int Canvas::scaled(int alpha) const {
    return cMultiplyTable[clampByte(opacity)][clampByte(alpha)];
}

void Canvas::setPixel(const Point& p, Color color) const {
    if (clip.get().contains(p))
        owner->setPixel(p + origin.get(), scaled(color));
}

Color Canvas::getPixel(const Point& p) const {
    return owner->getPixel(p + origin.get());
}

void Canvas::fillRect(const Rect& r, Color color) const {
    owner->fillRect(offsetRect(intersection(r, clip), origin), scaled(color));
}

void Canvas::drawLine(const Point& p1, const Point& p2, Color color, float width) const {
    // The owner gets the clip and the unchanged end points; moving an end to the clip's edge would
    // alter the slope.
    owner->drawLine(offsetRect(clip, origin), p1 + origin.get(), p2 + origin.get(), scaled(color),
                    width);
}

void Canvas::drawBitmap(Bitmap* bitmap, const Rect& destination, const Point& sourcePoint,
                        int opacity) const {
    Rect r = intersection(destination, clip);
    // What the clip cuts off at the top left is skipped in the source too: a destination at x = 10
    // clipped at x = 25 starts 15 pixels further into the bitmap.
    Point from = sourcePoint + (r.getTopLeft() - destination.getTopLeft());
    owner->drawBitmap(bitmap, offsetRect(r, origin), from, scaled(opacity));
}

void Canvas::drawBitmap(Bitmap* bitmap, const Point& topLeft, int opacity) const {
    if (!bitmap)
        return;
    drawBitmap(bitmap, Rect(topLeft, bitmap->getWidth(), bitmap->getHeight()), Point(), opacity);
}

void Canvas::drawTiledBitmap(Bitmap* bitmap, const Rect& r, int opacity) const {
    if (!bitmap)
        return;
    const int w = bitmap->getWidth();
    const int h = bitmap->getHeight();
    const Rect& visible = clip;

    // The bitmap's height picks the axis: if it equals the rectangle's, columns are repeated,
    // otherwise rows are, without comparing widths.
    if (h == r.getHeight()) {
        if (w == r.getWidth()) {
            drawBitmap(bitmap, r, Point(), opacity);
            return;
        }
        // A bitmap 90 wide and 20 high gets caps of min(20, 30) = 20 and a middle of 50 columns.
        const int cap = std::min(h, w / 3);
        const int step = w - 2 * cap;
        // A bitmap without columns has no middle to repeat.
        if (step < 1)
            return;
        drawBitmap(bitmap, Rect(r.left, r.top, r.left + cap, r.bottom), Point(), opacity);
        drawBitmap(bitmap, Rect(r.right - cap, r.top, r.right, r.bottom), Point(w - cap, 0),
                   opacity);
        // Only the repetitions that meet the clip are visited: the result is the same, and a
        // huge rectangle costs no more than the visible part.
        const int64_t first = int64_t(r.left) + cap;
        const int64_t end = std::min<int64_t>(int64_t(r.right) - cap, visible.right);
        int64_t x = first;
        // Skips whole repetitions only, which keeps the pattern in phase: with first = 20, step =
        // 50 and a clip from 130, x starts at 20 + 110 / 50 * 50 = 120.
        if (visible.left > first)
            x = first + (int64_t(visible.left) - first) / step * step;
        for (; x < end; x += step) {
            // Cuts the last piece at the right cap: in a rectangle from 0 to 200 with caps of 20,
            // the piece at 170 ends at 180, not 220. The sum is 64-bit, as x + step may pass the
            // int range before it is cut.
            const int64_t pieceRight = std::min<int64_t>(x + step, int64_t(r.right) - cap);
            drawBitmap(bitmap, Rect(int(x), r.top, int(pieceRight), r.bottom), Point(cap, 0),
                       opacity);
        }
        return;
    }

    // The same slicing along the height: the caps are at most a third of it, and the rows between
    // them repeat.
    const int cap = std::min(w, h / 3);
    const int step = h - 2 * cap;
    if (step < 1)
        return;
    drawBitmap(bitmap, Rect(r.left, r.top, r.right, r.top + cap), Point(), opacity);
    drawBitmap(bitmap, Rect(r.left, r.bottom - cap, r.right, r.bottom), Point(0, h - cap), opacity);
    const int64_t first = int64_t(r.top) + cap;
    const int64_t end = std::min<int64_t>(int64_t(r.bottom) - cap, visible.bottom);
    int64_t y = first;
    if (visible.top > first)
        y = first + (int64_t(visible.top) - first) / step * step;
    for (; y < end; y += step) {
        const int64_t pieceBottom = std::min<int64_t>(y + step, int64_t(r.bottom) - cap);
        drawBitmap(bitmap, Rect(r.left, int(y), r.right, int(pieceBottom)), Point(0, cap), opacity);
    }
}

void Canvas::drawText(Text* text, const Point& topLeft, int opacity) const {
    if (text)
        drawBitmap(text->getBitmap(), topLeft, opacity);
}

void Canvas::drawSpline(const Cubic& curve, const Rect& area, const Point& curvePoint, Color line,
                        Color above, Color below, float width, Orientation orientation) const {
    Rect r = intersection(area, clip);
    // Moves along with the cut corner, so the visible part of the curve stays in place.
    Point at = curvePoint + (r.getTopLeft() - area.getTopLeft());
    owner->drawSpline(curve, offsetRect(r, origin), at, scaled(line), scaled(above), scaled(below),
                      width, orientation);
}

void Canvas::drawSpline(const Cubic& curve, const Rect& area, const Point& curvePoint, Color line,
                        float width, Orientation orientation) const {
    // Color() has alpha 0, so the areas on both sides of the line get fully transparent colours.
    drawSpline(curve, area, curvePoint, line, Color(), Color(), width, orientation);
}

void Canvas::drawSpline(const Cubic& curve, int from, int to, Color line, float width,
                        Orientation orientation) const {
    // Across the curve's axis the area is the whole clip. In both branches at equals the area's
    // top left, which makes the curve's coordinates coincide with the caller's.
    Rect area = clip;
    Point at;
    if (orientation == cAlongX) {
        area.left = from;
        area.right = to;
        at = Point(from, area.top);
    } else {
        area.top = from;
        area.bottom = to;
        at = Point(area.left, from);
    }
    drawSpline(curve, area, at, line, width, orientation);
}

} // namespace gui

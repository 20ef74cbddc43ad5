#pragma once

#include <cmath>

namespace gui {

// The exact area that a band crossing one column of the main axis covers in each pixel of that
// column, without supersampling. Row r covers [r, r + 1) along the cross axis; the band's first
// edge rises across the column from p = vc - h to p + m, its second from q - m to q = vc + h.
class ColumnCoverage {
public:
    // vc: centre of the band, m >= 0: magnitude of the slope, h: half extent along the column,
    // [top, bottom): the rows that may be written. False when the band has no finite position
    // (a degenerate curve); the column is then left alone.
    bool setUp(float vc, float m, float h, int top, int bottom) {
        p = vc - h;
        q = vc + h;
        pm = p + m;
        qm = q - m;
        if (!std::isfinite(vc) || !std::isfinite(m) || std::isnan(p) || std::isnan(q) ||
            std::isnan(pm) || std::isnan(qm))
            return false;
        inv = m > 0 ? 1.0f / m : 0.0f;
        half = 0.5f * inv;
        // Rows far outside [top, bottom) are never visited, so the row numbers are held within
        // two rows of it: every comparison with a visible row keeps its outcome, and an edge a
        // thousand million pixels away neither overflows an int nor makes the loop long.
        const float fa = std::floor(p), fb = std::floor(q);
        a = limit(fa, top, bottom);
        b = limit(fb, top, bottom);
        c = limit(std::floor(pm), top, bottom);
        d = limit(std::floor(qm), top, bottom);
        topSingle = static_cast<float>(((double)pm - p) * 0.5 + fa + 1 - pm);
        bottomSingle = static_cast<float>(((double)q - qm) * 0.5 + fb + 1 - q);
        first = a > top ? a : top;
        last = b < bottom - 1 ? b : bottom - 1;
        return true;
    }

    int getA() const { return a; }         // row of the first edge's start, held near the clip
    int getB() const { return b; }         // row of the second edge's end, held near the clip
    int getFirst() const { return first; } // first row to write
    int getLast() const { return last; }   // last row to write; below first: none

    // T(r): the part of pixel r on the inner side of the first edge.
    float inner(int r) const {
        float t;
        if (r == a)
            t = c > a ? square(a + 1 - p) * half : topSingle;
        else if (r < c)
            t = (r - p) * inv + half; // the mean of the ramp over the row
        else if (r == c)
            t = 1 - square(pm - c) * half;
        else
            t = 1;
        return unit(t);
    }

    // B(r): the part of pixel r beyond the second edge.
    float beyond(int r) const {
        float t;
        if (r < d)
            t = 0;
        else if (r == d)
            t = d < b ? square(d + 1 - qm) * half : bottomSingle;
        else if (r < b)
            t = (r - qm) * inv + half;
        else
            t = 1 - square(q - b) * half;
        return unit(t);
    }

    // L(r) = T - T * B, the part the band covers.
    float covered(int r) const {
        const float t = inner(r);
        return unit(t - t * beyond(r));
    }

private:
    static float square(float v) { return v * v; }
    // Rounding can carry a share a hair outside [0, 1] (or, for a vanishing slope, to NaN); a
    // weight outside a byte would index the blend tables out of bounds.
    static float unit(float v) { return v > 0 ? (v < 1 ? v : 1) : 0; }
    static int limit(float row, int top, int bottom) {
        const double low = double(top) - 2, high = double(bottom) + 1;
        return static_cast<int>(row < low ? low : (row > high ? high : row));
    }

    float p = 0, q = 0, pm = 0, qm = 0, inv = 0, half = 0;
    float topSingle = 0, bottomSingle = 0;
    int a = 0, b = 0, c = 0, d = 0, first = 0, last = -1;
};

} // namespace gui

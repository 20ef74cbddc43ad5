#pragma once

// Lookup tables for all per-pixel arithmetic, so blending costs table reads and no divisions.
// They are constant-initialised (computed by the compiler), so they are ready before any static
// initialiser of any translation unit runs.

namespace gui {

// mul[a][b] = a * b / 255, truncating. Row a scales a byte by a / 255.
class MultiplyTable {
public:
    constexpr MultiplyTable() {
        for (int a = 0; a < 256; ++a)
            for (int b = 0; b < 256; ++b)
                values[a][b] = static_cast<unsigned char>(a * b / 255);
    }
    const unsigned char* operator[](int a) const { return values[a]; }

private:
    unsigned char values[256][256] = {};
};

// div[a][b] = min(255, a * 255 / b) for b >= 1, div[a][0] = 0: undoes a multiplication by an
// alpha.
class DivideTable {
public:
    constexpr DivideTable() {
        for (int a = 0; a < 256; ++a)
            for (int b = 1; b < 256; ++b) {
                int v = a * 255 / b;
                values[a][b] = static_cast<unsigned char>(v > 255 ? 255 : v);
            }
    }
    const unsigned char* operator[](int a) const { return values[a]; }

private:
    unsigned char values[256][256] = {};
};

// Bilinear weights for sub-pixel positions in steps of 1/32. Cell i * 32 + j (i the x fraction,
// j the y fraction) holds the weights of (x, y), (x + 1, y), (x, y + 1), (x + 1, y + 1); they sum
// to 255.
class InterpolateTable {
public:
    constexpr InterpolateTable() {
        for (int i = 0; i < 32; ++i)
            for (int j = 0; j < 32; ++j) {
                int x = i * 255 / 32;
                int y = j * 255 / 32;
                int xy = x * y / 255;
                unsigned char* cell = values[i * 32 + j];
                cell[0] = static_cast<unsigned char>(255 - x - y + xy);
                cell[1] = static_cast<unsigned char>(x - xy);
                cell[2] = static_cast<unsigned char>(y - xy);
                cell[3] = static_cast<unsigned char>(xy);
            }
    }
    const unsigned char* operator[](int cell) const { return values[cell]; }

private:
    unsigned char values[32 * 32][4] = {};
};

extern const MultiplyTable cMultiplyTable;
extern const DivideTable cDivideTable;
extern const InterpolateTable cInterpolateTable;

// Callers pass opacities and alphas as ints; anything outside a byte is clamped before it
// indexes a table.
inline int clampByte(int v) {
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

} // namespace gui

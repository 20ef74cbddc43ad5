/*
 * Mixes and fades colours by table lookup, clamping amounts to a byte first.
 */
#include "gui/Color.h"

#include "gui/BlendTables.h"

namespace gui {

Color Color::blend(const Color& other, int amount) const {
    const int share = clampByte(amount);
    // The two shares add up to 255, so no sum can overflow a byte. Truncation can lose one: 100
    // mixed with 100 at share 128 gives 49 + 50 = 99.
    const unsigned char* keep = cMultiplyTable[255 - share];
    const unsigned char* take = cMultiplyTable[share];
    return Color(static_cast<unsigned char>(keep[r] + take[other.r]),
                 static_cast<unsigned char>(keep[g] + take[other.g]),
                 static_cast<unsigned char>(keep[b] + take[other.b]),
                 static_cast<unsigned char>(keep[a] + take[other.a]));
}

Color Color::dilute(int amount) const {
    return Color(r, g, b, cMultiplyTable[a][clampByte(amount)]);
}

} // namespace gui

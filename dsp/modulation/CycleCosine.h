#pragma once

#include <cmath>

// cos(x) for 0 <= x < 8 to within a few units in the last place of a double, several times
// cheaper than the library's, which spends its time on arguments the LFO never gives it. The
// float the LFO makes of it is the one std::cos gives but for a rounding tie about once in 10^8
// samples, and then it is one float step away (below -140 dB). std::cos stays the reference.
inline double cycleCosine(double x) {
    if (!(x >= 0.0 && x < 8.0))
        return std::cos(x);
    // The nearest multiple of pi/2, taken off in two parts: j * cPiOver2High is exact here.
    constexpr double cTwoOverPi = 0.63661977236758134308;
    constexpr double cPiOver2High = 1.57079632673412561417e+00;
    constexpr double cPiOver2Low = 6.07710050650619224932e-11;
    const int j = int(x * cTwoOverPi + 0.5);
    const double r = (x - j * cPiOver2High) - j * cPiOver2Low; // |r| <= pi / 4
    const double z = r * r;
    if (j & 1) {
        // Taylor to r^17: the first term left out is below 1e-19.
        const double sine =
            r + r * z *
                    (-0.16666666666666666 +
                     z * (0.008333333333333333 +
                          z * (-0.0001984126984126984 +
                               z * (2.7557319223985893e-06 +
                                    z * (-2.505210838544172e-08 +
                                         z * (1.6059043836821613e-10 +
                                              z * (-7.647163731819816e-13 +
                                                   z * 2.8114572543455206e-15)))))));
        return (j & 2) ? sine : -sine;
    }
    // Taylor to r^16.
    const double cosine =
        1.0 +
        z * (-0.5 +
             z * (0.041666666666666664 +
                  z * (-0.001388888888888889 +
                       z * (2.48015873015873e-05 +
                            z * (-2.755731922398589e-07 +
                                 z * (2.08767569878681e-09 + z * (-1.1470745597729725e-11 +
                                                                  z * 4.779477332387385e-14)))))));
    return (j & 2) ? -cosine : cosine;
}

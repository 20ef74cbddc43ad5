#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// The plain loop `while (p < end && i < n) { lastPhase = p; p += step; ++i; }` of a call that
// renders no samples, with the same bits, taking many steps at once where it can: while p stays
// within one binade [2^(e-1), 2^e), p + step rounds to p plus the multiple of p's unit in the last
// place nearest to step, the same amount at every step, unless step lies exactly halfway between
// two multiples (then the rounding goes by p's last bit). A phase only rises, so it leaves a
// binade only at its top, which is never beyond end (a power of two): the steps near the top and
// the halfway cases take the plain loop.
inline void advancePhase(double& p, int& i, int n, double step, double end, double& lastPhase) {
    constexpr double cSmallest = 0x1p-900; // below it, units in the last place could underflow
    while (p < end && i < n) {
        int exponent = 0;
        if (p >= cSmallest && std::frexp(p, &exponent) > 0.0) {
            const double unit = std::ldexp(1.0, exponent - 53);
            const double q = step / unit; // exact: unit is a power of two
            if (q >= 0.0 && q < 0x1p52) {
                const double whole = std::floor(q);
                const double fraction = q - whole;
                if (fraction != 0.5) {
                    const int64_t m = int64_t(whole) + (fraction > 0.5 ? 1 : 0);
                    const int64_t units = int64_t(p / unit); // p in units, below 2^53
                    // Steps that keep p + k m below the binade's top, and the exact sum below it.
                    const int64_t room = (int64_t(1) << 53) - 1 - units;
                    const int64_t fit = m > 0 ? room / m : int64_t(n - i);
                    const int k = int(std::min<int64_t>(fit, n - i));
                    if (k >= 1) {
                        lastPhase = double(units + (k - 1) * m) * unit;
                        p = double(units + k * m) * unit;
                        i += k;
                        continue;
                    }
                }
            }
        }
        lastPhase = p;
        p += step;
        ++i;
    }
}

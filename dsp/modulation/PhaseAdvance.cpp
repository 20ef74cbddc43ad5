#include "dsp/modulation/PhaseAdvance.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

PhaseRun advancePhase(PhaseRun run, int n, double step, double end) {
    double p = run.p, lastPhase = run.lastPhase;
    int i = run.i;
    constexpr double cSmallest = 0x1p-900; // below it, units in the last place could underflow
    while (p < end && n - i >= cPhaseJumpSamples) {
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
    // The last few steps, plainly.
    while (p < end && i < n) {
        lastPhase = p;
        p += step;
        ++i;
    }
    return {p, i, lastPhase};
}

// The LFO's phase run without samples takes many steps at once; it must land where the plain
// per-sample loop lands, to the bit, with the same last phase and sample count.
#include "dsp/modulation/PhaseAdvance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

namespace {

// Comparing the representation instead of the value lets a NaN result equal the same NaN and tells
// -0.0 from 0.0, neither of which == does.
uint64_t bits(double x) {
    uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

struct Run {
    double p;
    int i;
    double lastPhase;
};

// The reference: both limits are tested before a step, so the last step may carry p to or past
// end. From 0.4999 with a step of about 2.27e-6 and end 0.5 it stops after 45 steps, well before n
// = 1024. A NaN p ends the loop too, since NaN < end is false.
Run plain(double p, int i, int n, double step, double end) {
    // Stays -1.0 when no step is taken, as with n = 0; advanced() passes in the same start value
    // so that such runs compare equal.
    double lastPhase = -1.0;
    while (p < end && i < n) {
        lastPhase = p;
        p += step;
        ++i;
    }
    return {p, i, lastPhase};
}

Run advanced(double p, int i, int n, double step, double end) {
    const PhaseRun run = advancePhase({p, i, -1.0}, n, step, end);
    return {run.p, run.i, run.lastPhase};
}

void expectSame(double p, int n, double step, double end, const char* what) {
    const Run a = plain(p, 0, n, step, end), b = advanced(p, 0, n, step, end);
    EXPECT_EQ(bits(b.p), bits(a.p)) << what << ": p " << p << " step " << step;
    EXPECT_EQ(b.i, a.i) << what << ": p " << p << " step " << step;
    EXPECT_EQ(bits(b.lastPhase), bits(a.lastPhase)) << what << ": p " << p << " step " << step;
}

struct PhaseCase {
    const char* what;
    double p;
    double step;
    double end;
    int n;
};

TEST(LfoPhaseAdvance, LandsWhereThePlainLoopLands) {
    // With rounding to nearest even, 0.4 u added to 0.3 is lost and only n ends the run. A step of
    // 1.5 u is a tie each time: an odd phase moves by 1 u to an even one, and an even phase then
    // moves by 2 u per step.
    const double u = 0x1p-54; // the unit in the last place of [0.25, 0.5)
    const PhaseCase cases[] = {
        {"a slow rate", 0.3, 2.2675736961451248e-06, 0.5, 256},
        {"crossing the half", 0.4999, 2.2675736961451248e-06, 0.5, 1024},
        {"crossing the end", 0.9999, 3.1e-06, 1.0, 256},
        {"from zero", 0.0, 1.0e-5, 0.5, 256},
        {"from a tiny phase through many binades", 1.0e-300, 1.0e-5, 0.5, 100000},
        {"below the smallest handled phase", 1.0e-280 * 1.0e-30, 1.0e-310, 0.5, 64},
        {"a step below half a unit", 0.3, 0.4 * u, 0.5, 256},
        {"a step of exactly half a unit", 0.3, 0.5 * u, 0.5, 256},
        {"halfway between two units", 0.3, 1.5 * u, 0.5, 256},
        {"halfway from an odd phase", 0.3 + u, 2.5 * u, 0.5, 256},
        {"halfway in the upper half only", 0.7, 1.5 * u, 1.0, 256},
        {"just off halfway", 0.3, (1.5 + 0x1p-40) * u, 0.5, 256},
        {"a step of whole units", 0.3, 12345.0 * u, 0.5, 256},
        {"the top unit of the binade", 0.5 - u, 0.25 * u, 0.5, 256},
        {"whole units up to the half", 0.5 - 100.0 * u, 3.0 * u, 0.5, 256},
        {"near-whole units up to the half", 0.5 - 100.0 * u, 2.75 * u, 0.5, 256},
        {"units up to the end", 1.0 - 90.0 * u, 1.25 * u, 1.0, 256},
        {"units up to a binade's top below the half", 0.25 - 70.0 * u, 0.75 * u, 0.5, 256},
        {"a step larger than the binade", 0.3, 0.7, 0.5, 256},
        {"a zero step", 0.3, 0.0, 0.5, 256},
        {"the fastest rate", 0.1, 0.5 / (0.01 * 22050.0) * 1000.0, 0.5, 256},
        {"a denormal step", 0.3, 1.0e-310, 0.5, 64},
        {"an infinite step", 0.3, INFINITY, 0.5, 64},
        {"a step that is not a number", 0.3, NAN, 0.5, 64},
        {"no samples left", 0.3, 1.0e-5, 0.5, 0},
    };
    for (const PhaseCase& c : cases)
        expectSame(c.p, c.n, c.step, c.end, c.what);
}

// Phases and steps over the LFO's whole range, each step the product of a rate and a half's step
// as the generator forms it.
TEST(LfoPhaseAdvance, RandomPhasesAndRatesLandWhereThePlainLoopLands) {
    // The fixed seed repeats the draws; adding or reordering one changes the cases after it.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int k = 0; k < 3000; ++k) {
        // Kept within 0.01 to 0.99 so that the division for inc never meets zero.
        const double symmetry = 0.01 + 0.98 * unit(random);
        const double sampleRate = k % 3 == 0 ? 44100.0 : (k % 3 == 1 ? 96000.0 : 22050.0);
        const double inc = 0.5 / (symmetry * sampleRate);
        // Spread evenly over the logarithm from 0.001 to 1000, so slow rates are met as often as
        // fast ones; a draw of 0.5 gives 1.
        const float rate = float(std::exp(std::log(0.001) + unit(random) * std::log(1.0e6)));
        const double end = k % 2 ? 0.5 : 1.0;
        // Every fifth phase is scaled down by up to 59 powers of two to reach small binades; it
        // may also start at or above an end of 0.5, where no step is due.
        const double p =
            k % 5 == 0 ? std::ldexp(unit(random), -int(unit(random) * 60.0)) : end * unit(random);
        expectSame(p, 1 + int(unit(random) * 2000.0), inc * double(rate), end, "random");
    }
}

} // namespace

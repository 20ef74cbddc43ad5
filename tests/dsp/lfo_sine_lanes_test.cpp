// The sine LFO renders its cosines two at a time; each sample must be the float the scalar
// expression gives, whatever the pairing, at the quadrant edges and outside the fast range.
#include "dsp/modulation/CycleCosine.h"
#include "dsp/modulation/CycleCosineLanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr double cTwoPi = 6.283185307179586;

uint32_t bitsOf(float x) {
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

void expectScalarResults(const std::vector<double>& phases, float level, float range,
                         const char* what) {
    // Every offset, so that each phase is met in either lane and in the scalar tail.
    for (size_t offset = 0; offset < 3 && offset < phases.size(); ++offset) {
        const int n = int(phases.size() - offset);
        std::vector<float> out(size_t(n), 0.0f);
        renderCosineSamples(phases.data() + offset, level, range, out.data(), n);
        for (int i = 0; i < n; ++i) {
            const double p = phases[offset + size_t(i)];
            const float expected = float(level - range * cycleCosine(cTwoPi * p));
            ASSERT_EQ(bitsOf(expected), bitsOf(out[size_t(i)]))
                << what << ": phase " << p << " (offset " << offset << ", sample " << i << ")";
        }
    }
}

TEST(LfoSineLanes, EverySampleIsTheScalarFloat) {
    std::vector<double> sweep;
    for (int i = 0; i < 20011; ++i)
        sweep.push_back(double(i) / 20011.0);
    expectScalarResults(sweep, 0.0f, 1.0f, "bipolar sweep");
    expectScalarResults(sweep, 0.5f, 0.5f, "unipolar sweep");
    expectScalarResults(sweep, -0.3f, 2.7f, "odd level and range");
}

TEST(LfoSineLanes, QuadrantEdgesRoundAsTheScalarForm) {
    // The range reduction switches series and sign at odd multiples of pi / 4.
    std::vector<double> edges;
    for (int k = 0; k <= 10; ++k) {
        const double edge = (2.0 * k + 1.0) / 16.0;
        double below = edge, above = edge;
        for (int step = 0; step < 4; ++step) {
            below = std::nextafter(below, 0.0);
            above = std::nextafter(above, 2.0);
            edges.push_back(below);
            edges.push_back(above);
        }
        edges.push_back(edge);
    }
    expectScalarResults(edges, 0.0f, 1.0f, "edges");
}

TEST(LfoSineLanes, PhasesOutsideTheFastRangeTakeTheLibraryCosine) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> phases = {0.25, -0.1, 0.3, 1.5,  0.7, 8.0 / cTwoPi,
                                        0.1,  12.0, 0.2, -inf, 0.4, 0.45};
    expectScalarResults(phases, 0.0f, 1.0f, "mixed");
    std::vector<float> out(2);
    const double nan[2] = {std::numeric_limits<double>::quiet_NaN(), 0.25};
    renderCosineSamples(nan, 0.0f, 1.0f, out.data(), 2);
    EXPECT_TRUE(std::isnan(out[0]));
    EXPECT_EQ(bitsOf(float(0.0f - 1.0f * cycleCosine(cTwoPi * 0.25))), bitsOf(out[1]));
}

} // namespace

// The filter pair across a switch to per-channel routing: the right side asleep, then woken. Per
// channel, nothing pulls a unit the other channel left to it, so the pair must leave it (its
// states and the controls and LFOs behind them) as still as the unit's own pulls would.
#include "engine/DuskvalePlugin.h"

#include "engine/support/DuskvaleRig.h"
#include "plugin/modmatrix/ModulationSlotParameterSet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <vector>

using engine_test::DuskvaleRig;
using engine_test::StereoBuffer;

namespace {

constexpr int cRate = 44100;

// The left side delays with feedback; the right side has none, and its wet output is panned
// away until the pan centres: till then nothing pulls the right side's filters.
void configure(DuskvaleRig& rig, bool lfoChain) {
    rig.set(rig->delayLeft.feedback, 0.5f);
    rig.set(rig->delayRight.feedback, 0.0f);
    rig.set(rig->delayLeft.crossFeedback, 0.0f);
    rig.set(rig->delayRight.crossFeedback, 0.0f);
    rig.set(rig->filter1.freq, 0.6f);
    rig.set(rig->filter2.freq, 0.5f);
    rig.set(rig->filter1.peak, 0.5f);
    rig.set(rig->filter2.peak, 0.5f);
    rig.set(rig->wetPan, -1.0f);
    if (!lfoChain)
        return;
    // Filter 2 follows LFO 1, whose rate follows LFO 2: an LFO pulled too often runs ahead.
    ModulationSlotParameterSet* toFilter = rig->slotParameters.at(0);
    rig.set(toFilter->source, float(DuskvalePlugin::cSourceLFO1 + 1));
    rig.set(toFilter->target, float(DuskvalePlugin::cTargetFilter2Freq + 1));
    rig.set(toFilter->level, 0.5f);
    ModulationSlotParameterSet* toRate = rig->slotParameters.at(1);
    rig.set(toRate->source, float(DuskvalePlugin::cSourceLFO2 + 1));
    rig.set(toRate->target, float(DuskvalePlugin::cTargetLFO1Freq + 1));
    rig.set(toRate->level, 0.7f);
}

std::vector<float> noise(size_t length, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> signal(-0.5f, 0.5f);
    std::vector<float> x(length);
    for (float& v : x)
        v = signal(random);
    return x;
}

void append(StereoBuffer& to, const StereoBuffer& part) {
    to.left.insert(to.left.end(), part.left.begin(), part.left.end());
    to.right.insert(to.right.end(), part.right.begin(), part.right.end());
}

// Parallel for 0.3 s, per channel after; the wet pan centres at 1.2 s. With viaSerial the switch
// passes through serial routing between two slices, which sounds the same but leaves the second
// unit's unused nodes reading the first unit's, so the pair can never form per channel.
StereoBuffer render(int block, bool lfoChain, bool viaSerial) {
    DuskvaleRig rig;
    configure(rig, lfoChain);
    rig.set(rig->filterRouting, float(FilterRouting::Parallel));
    const std::vector<float> left = noise(size_t(2 * cRate), 1), right = noise(left.size(), 2);
    const size_t cuts[] = {0, size_t(0.3 * cRate), size_t(1.2 * cRate), left.size()};
    StereoBuffer out;
    for (int part = 0; part < 3; ++part) {
        if (part == 1) {
            if (viaSerial) {
                // A call of no samples applies the queued change and renders nothing.
                rig.set(rig->filterRouting, float(FilterRouting::Serial));
                float* none[2] = {};
                rig->process(none, 2, none, 2, 0);
            }
            rig.set(rig->filterRouting, float(FilterRouting::PerChannel));
        } else if (part == 2) {
            rig.set(rig->wetPan, 0.0f);
        }
        const std::vector<float> l(left.begin() + long(cuts[part]),
                                   left.begin() + long(cuts[part + 1]));
        const std::vector<float> r(right.begin() + long(cuts[part]),
                                   right.begin() + long(cuts[part + 1]));
        append(out, rig.run(l, r, block));
    }
    return out;
}

// The first sample whose bits differ, or -1.
long firstDifference(const std::vector<float>& a, const std::vector<float>& b) {
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0)
            return long(i);
    return a.size() == b.size() ? -1 : long(a.size());
}

struct RoutingSwitchCase {
    int block;
    bool lfoChain;
};

void PrintTo(const RoutingSwitchCase& c, std::ostream* out) {
    *out << "block " << c.block << (c.lfoChain ? ", LFO chain" : "");
}

class RealtimeFilterPairRouting : public ::testing::TestWithParam<RoutingSwitchCase> {};

TEST_P(RealtimeFilterPairRouting, PerChannelLeavesTheUnpulledUnitStill) {
    const RoutingSwitchCase c = GetParam();
    const StereoBuffer direct = render(c.block, c.lfoChain, false);
    const StereoBuffer reference = render(c.block, c.lfoChain, true);
    EXPECT_EQ(firstDifference(direct.left, reference.left), -1);
    EXPECT_EQ(firstDifference(direct.right, reference.right), -1);
}

INSTANTIATE_TEST_SUITE_P(Cases, RealtimeFilterPairRouting,
                         ::testing::Values(RoutingSwitchCase{256, false},
                                           RoutingSwitchCase{64, false},
                                           RoutingSwitchCase{100, true},
                                           RoutingSwitchCase{256, true},
                                           RoutingSwitchCase{33, false}));

} // namespace

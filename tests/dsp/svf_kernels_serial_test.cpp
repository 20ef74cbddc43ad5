// Two filter units in series in one pass against the two run one after the other: every output
// frame of both units and every state agree to the bit, on both kernel sets.
#include "dsp/filters/DesignFilter.h"
#include "dsp/kernels/KernelSet.h"
#include "dsp/kernels/SvfKernelsCascade.h"
#include "dsp/kernels/SvfKernelsSerial.h"
#include "dsp/support/svf_frames_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

using svf_frames::bits;
using svf_frames::cMax;
using svf_frames::cRow;

// One unit: its output frames, coefficients, states, runs and clip.
struct Unit : svf_frames::Coefficients {
    float out[4 * cMax];
    int stages, response;
    std::vector<int> runs;

    FramesSerialUnit serial() {
        pointClipHere();
        return {out, stages, f, q, cRow, d, runs.data(), lows, bands, gain, response, &clip};
    }
};

void fill(Unit& u, std::mt19937& random, int stages, int response, int laneMask,
          const FunctionTable<float>& table) {
    u.fill(random, laneMask, table);
    u.stages = stages;
    u.response = response;
}

void runAlone(const float* in, Unit& u, int n) {
    vectorFilterCascadeFramesFast(in, u.out, n, u.stages, u.f, u.q, cRow, u.d, u.runs.data(),
                                  u.lows, u.bands, u.gain, u.response, &u.clip);
}

void expectSame(const Unit& alone, const Unit& serial, int n, const char* which, int slice) {
    for (int i = 0; i < 4 * n; ++i)
        ASSERT_EQ(bits(alone.out[i]), bits(serial.out[i]))
            << which << " unit, slice " << slice << ", lane " << i % 4 << ", sample " << i / 4;
    for (int e = 0; e < 16; ++e) {
        ASSERT_EQ(bits(alone.lows[e]), bits(serial.lows[e])) << which << " low state " << e;
        ASSERT_EQ(bits(alone.bands[e]), bits(serial.bands[e])) << which << " band state " << e;
    }
}

struct SerialCase {
    int stages1, stages2;
    int response1, response2;
    int n;                  // per slice
    int longest1, longest2; // the longest run of each unit; 0: one run per slice
    int mask1 = 0xF, mask2 = 0xF;
};

std::vector<KernelSet> kernelSets() {
    std::vector<KernelSet> sets{KernelSet::Sse2};
    if (processorHasAvx2())
        sets.push_back(KernelSet::Avx2);
    return sets;
}

class SvfKernelsSerial : public ::testing::TestWithParam<SerialCase> {
protected:
    void TearDown() override { useKernelSet(chooseKernelSet(nullptr, processorHasAvx2())); }
};

void expectSerialMatchesAlone(const SerialCase& c) {
    // Two characteristics, so each unit reads its own clip table.
    DesignFilter::Style style1("", 1.0f), style2("", 1.0f);
    style1.clipBalance = 0.3f;
    style2.clipBalance = 0.8f;
    for (KernelSet set : kernelSets()) {
        SCOPED_TRACE(kernelSetName(set));
        useKernelSet(set);
        std::mt19937 random(unsigned(c.n * 11 + c.stages1 * 5 + c.stages2 * 7 + c.response1 * 3 +
                                     c.response2 + c.longest1 * 13 + c.longest2));
        static Unit alone1, alone2, serial1, serial2;
        fill(alone1, random, c.stages1, c.response1, c.mask1, style1.getClipTable().getTable());
        fill(alone2, random, c.stages2, c.response2, c.mask2, style2.getClipTable().getTable());
        serial1 = alone1;
        serial2 = alone2;
        alignas(16) static float in[4 * cMax];
        std::uniform_real_distribution<float> signal(-16.0f, 16.0f);
        // Consecutive slices, so that the states carry from one pass to the next.
        for (int slice = 0; slice < 3; ++slice) {
            for (int i = 0; i < 4 * c.n; ++i)
                in[i] = signal(random);
            if (c.n > 2 && slice == 1)
                in[4 * (c.n / 3) + 2] = std::numeric_limits<float>::quiet_NaN();
            alone1.runs = serial1.runs = svf_frames::runsOf(c.n, c.longest1, random);
            alone2.runs = serial2.runs = svf_frames::runsOf(c.n, c.longest2, random);
            runAlone(in, alone1, c.n);
            runAlone(alone1.out, alone2, c.n);
            vectorFilterSerialFramesFast(in, serial1.serial(), serial2.serial(), c.n);
            expectSame(alone1, serial1, c.n, "first", slice);
            expectSame(alone2, serial2, c.n, "second", slice);
        }
    }
}

TEST_P(SvfKernelsSerial, MatchesTheTwoUnitsOneAfterTheOther) {
    expectSerialMatchesAlone(GetParam());
}

// Units of equal stage count over every slice length up to a block, so that the pass meets each
// place where the pipeline's fill, steady part and drain begin or end.
TEST_F(SvfKernelsSerial, MatchesAloneForEveryLength) {
    for (int stages : {1, 2, 4})
        for (int n = 1; n <= 256; ++n) {
            SCOPED_TRACE(testing::Message() << stages << " stages, " << n << " samples");
            expectSerialMatchesAlone(
                {stages, stages, n % 3, (n / 3) % 3, n, n % 4 ? 40 : 0, n % 5 ? 48 : 0});
            if (HasFatalFailure())
                return;
        }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SvfKernelsSerial,
    ::testing::Values(
        // Long runs: the coefficients stay in registers between the runs' ends.
        SerialCase{1, 1, 0, 0, 256, 0, 0}, SerialCase{1, 1, 0, 0, 256, 32, 32},
        SerialCase{1, 2, 1, 2, 255, 40, 0}, SerialCase{2, 1, 2, 1, 200, 0, 33},
        SerialCase{2, 2, 0, 1, 256, 32, 64}, SerialCase{1, 1, 2, 0, 100, 50, 20},
        // Short runs, and runs that differ between the units: tracked step by step.
        SerialCase{1, 1, 0, 0, 256, 3, 0}, SerialCase{1, 1, 1, 1, 64, 0, 2},
        SerialCase{2, 2, 2, 2, 255, 5, 9}, SerialCase{1, 2, 0, 2, 37, 1, 1},
        // Slices of a few samples, shorter than the two units' pipeline.
        SerialCase{1, 1, 0, 0, 1, 0, 0}, SerialCase{1, 1, 0, 0, 4, 0, 0},
        SerialCase{2, 2, 1, 0, 3, 0, 1}, SerialCase{2, 1, 0, 1, 2, 1, 0},
        SerialCase{1, 2, 2, 2, 5, 2, 3}, SerialCase{2, 2, 0, 0, 8, 0, 0},
        // Units of four stages, and lanes inactive: each unit runs alone.
        SerialCase{4, 4, 0, 1, 256, 32, 32}, SerialCase{1, 4, 0, 0, 64, 0, 5},
        SerialCase{4, 2, 2, 0, 3, 0, 0}, SerialCase{1, 1, 0, 0, 256, 0, 0, 0x7, 0xF},
        // Equal stage counts with runs that end at different places in each unit, and slices
        // shorter than one unit's pipeline.
        SerialCase{4, 4, 2, 1, 255, 40, 17}, SerialCase{2, 2, 1, 2, 256, 64, 24},
        SerialCase{1, 1, 0, 2, 256, 16, 48}, SerialCase{4, 4, 0, 0, 3, 0, 0},
        SerialCase{4, 4, 1, 2, 5, 0, 0}, SerialCase{2, 2, 2, 1, 2, 0, 0},
        SerialCase{4, 4, 1, 1, 64, 2, 30}, SerialCase{2, 2, 0, 0, 256, 0, 0, 0xF, 0x3},
        SerialCase{1, 1, 0, 0, 64, 4, 0, 0xF, 0x5}, SerialCase{2, 2, 1, 1, 4, 0, 0, 0xF, 0x0}));

} // namespace

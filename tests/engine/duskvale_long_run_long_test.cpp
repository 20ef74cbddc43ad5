// Long runs of the engine at its limits: maximum feedback with the filters on and off, and
// modulation on every slot. The output must stay finite and bounded, carry no subnormal samples,
// and hold its level once the loop has built up. How long each second takes to compute is
// bench/engine_process_bench's setting h.
//
// Ten minutes of audio when DUSKVALE_LONG_SECONDS=600 (scripts/fuzz); 20 seconds otherwise.

#include "engine/support/DuskvaleRig.h"
#include "support/EngineBenchSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using engine_test::DuskvaleRig;

namespace {

constexpr float cSampleRate = 44100.0f;
constexpr int cBlock = 256;
// The ring saturates towards +30 dBFS; the wet level and the filters add at most a few tens of
// dB on top.
constexpr float cOutputBound = 1000.0f;

double longSeconds() {
    const char* text = std::getenv("DUSKVALE_LONG_SECONDS");
    double seconds = text ? std::atof(text) : 0.0;
    return seconds > 0.0 ? seconds : 20.0;
}

struct RunResult {
    float peak = 0.0f;
    long notFinite = 0;
    long subnormal = 0;
    std::vector<float> secondPeaks; // the peak of each second
};

RunResult run(DuskvaleRig& rig, double seconds) {
    RunResult result;
    engine_bench::LongRunInput input(cSampleRate, cBlock);
    std::vector<float> outL(cBlock), outR(cBlock);
    const long blocks = long(seconds * cSampleRate / cBlock);
    float secondPeak = 0.0f;
    for (long b = 0; b < blocks; ++b) {
        input.next();
        float* outputs[2] = {outL.data(), outR.data()};
        rig->process(input.channels(), 2, outputs, 2, cBlock);
        for (const std::vector<float>* out : {&outL, &outR})
            for (float v : *out) {
                if (!std::isfinite(v))
                    ++result.notFinite;
                else if (std::fpclassify(v) == FP_SUBNORMAL)
                    ++result.subnormal;
                else
                    secondPeak = std::max(secondPeak, std::fabs(v));
            }
        if ((b + 1) % input.blocksPerSecond == 0) {
            result.secondPeaks.push_back(secondPeak);
            result.peak = std::max(result.peak, secondPeak);
            secondPeak = 0.0f;
        }
    }
    return result;
}

void expectSound(const RunResult& r) {
    EXPECT_EQ(r.notFinite, 0);
    EXPECT_EQ(r.subnormal, 0);
    EXPECT_LT(r.peak, cOutputBound);
    EXPECT_GT(r.peak, 0.01f); // the loop does sound
    // After the first ten seconds the loop has built up: the seconds without a burst stay within
    // 1 dB of each other, neither creeping up nor dying away.
    float low = cOutputBound, high = 0.0f;
    for (size_t s = 10; s < r.secondPeaks.size(); ++s)
        if (s % 10 != 0) {
            low = std::min(low, r.secondPeaks[s]);
            high = std::max(high, r.secondPeaks[s]);
        }
    EXPECT_LE(high, 1.122f * low) << "quiet seconds peak between " << low << " and " << high;
}

} // namespace

class DuskvaleLongRun : public ::testing::TestWithParam<bool> {};

TEST_P(DuskvaleLongRun, MaximumFeedbackWithModulationOnEverySlotStaysFiniteAndBounded) {
    DuskvaleRig rig(cSampleRate);
    engine_bench::applyLimits(*rig, GetParam());
    expectSound(run(rig, longSeconds()));
}

INSTANTIATE_TEST_SUITE_P(Filters, DuskvaleLongRun, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "FiltersOn" : "FiltersOff");
                         });

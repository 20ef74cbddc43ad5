// Long runs of the engine at its limits: maximum feedback with the filters on and off, and
// modulation on every slot. The output must stay finite and bounded, carry no subnormal
// samples, and no stretch of audio may take much longer to compute than the typical one (a
// loop sliding into subnormal numbers shows up as a slowdown long before it is audible).
//
// Ten minutes of audio when DUSKVALE_LONG_SECONDS=600 (scripts/fuzz); 20 seconds otherwise.

#include "engine/support/DuskvaleRig.h"
#include "plugin/modmatrix/ModulationSlotParameterSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

using engine_test::DuskvaleRig;

namespace {

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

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

// Every slot modulates: the eight sources in turn on the 51 targets, spread across the slots.
void modulateEverySlot(DuskvalePlugin& plugin) {
    for (int slot = 0; slot < DuskvalePlugin::cNumSlots; ++slot) {
        ModulationSlotParameterSet& set = *plugin.slotParameters.at(size_t(slot));
        set.source.setValue(float(slot % DuskvalePlugin::cNumSources + 1), 0);
        set.target.setValue(float((slot * 2) % DuskvalePlugin::cNumTargets + 1), 0);
        set.level.setValue(set.level.getMin() + 0.8f * (set.level.getMax() - set.level.getMin()),
                           0);
    }
}

void maximumFeedback(DuskvalePlugin& plugin) {
    for (DelayParameterSet* set : {&plugin.delayLeft, &plugin.delayRight}) {
        set->feedback.setValue(set->feedback.getMax(), 0);
        set->crossFeedback.setValue(set->crossFeedback.getMax(), 0);
    }
}

struct RunResult {
    float peak = 0.0f;
    long notFinite = 0;
    long subnormal = 0;
    std::vector<double> secondTimes; // the time each second of audio took to compute
};

// seconds of audio: a noise burst at the start of every 10 s, silence between.
RunResult run(DuskvaleRig& rig, double seconds) {
    RunResult result;
    std::vector<float> left(cBlock), right(cBlock), outL(cBlock), outR(cBlock);
    const long blocks = long(seconds * cSampleRate / cBlock);
    const long blocksPerSecond = long(cSampleRate / cBlock);
    uint32_t noise = 12345;
    double elapsed = 0.0;
    for (long b = 0; b < blocks; ++b) {
        const bool burst = b % (10 * blocksPerSecond) < blocksPerSecond / 4;
        for (int i = 0; i < cBlock; ++i) {
            noise = noise * 1664525u + 1013904223u;
            float v = burst ? (float(noise >> 8) / float(1 << 24) - 0.5f) : 0.0f;
            left[size_t(i)] = v;
            right[size_t(i)] = -v;
        }
        float* inputs[2] = {left.data(), right.data()};
        float* outputs[2] = {outL.data(), outR.data()};
        // This thread's CPU time, not the wall clock: other programs on a busy machine must not
        // make a second look slow.
        const double start = threadSeconds();
        rig->process(inputs, 2, outputs, 2, cBlock);
        elapsed += threadSeconds() - start;
        for (const std::vector<float>* out : {&outL, &outR})
            for (float v : *out) {
                if (!std::isfinite(v))
                    ++result.notFinite;
                else if (std::fpclassify(v) == FP_SUBNORMAL)
                    ++result.subnormal;
                else
                    result.peak = std::max(result.peak, std::fabs(v));
            }
        if ((b + 1) % blocksPerSecond == 0) {
            result.secondTimes.push_back(elapsed);
            elapsed = 0.0;
        }
    }
    return result;
}

void expectSound(const RunResult& r) {
    EXPECT_EQ(r.notFinite, 0);
    EXPECT_EQ(r.subnormal, 0);
    EXPECT_LT(r.peak, cOutputBound);
    EXPECT_GT(r.peak, 0.01f); // the loop does sound
    // Time per block stays flat: no second of audio takes more than four times the median.
    std::vector<double> sorted = r.secondTimes;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_FALSE(sorted.empty());
    const double median = sorted[sorted.size() / 2];
    EXPECT_LT(sorted.back(), 4.0 * median + 0.002) << "median " << median << " s per second";
}

} // namespace

class DuskvaleLongRun : public ::testing::TestWithParam<bool> {};

TEST_P(DuskvaleLongRun, MaximumFeedbackWithModulationOnEverySlotStaysFiniteAndFlat) {
    const bool filtersOn = GetParam();
    DuskvaleRig rig(cSampleRate);
    maximumFeedback(*rig);
    modulateEverySlot(*rig);
    rig->filter1.enabled.setValue(filtersOn ? 1.0f : 0.0f, 0);
    rig->filter2.enabled.setValue(filtersOn ? 1.0f : 0.0f, 0);
    expectSound(run(rig, longSeconds()));
}

INSTANTIATE_TEST_SUITE_P(Filters, DuskvaleLongRun, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "FiltersOn" : "FiltersOff");
                         });

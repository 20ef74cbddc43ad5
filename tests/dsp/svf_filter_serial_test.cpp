// Two filter units in series, the second unit's lanes filtering the first's nodes: the pass that
// computes both at once against the same graph where each unit runs its own pass (a mute
// controller that never mutes keeps the second unit pulling its lanes itself). Every node's
// output and active flag and both units' states agree to the bit, slice by slice.
#include "dsp/filters/DesignFilter.h"
#include "dsp/support/filter_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

using filter_test::SineSource;

namespace {

constexpr int cMaxSlice = 256;
constexpr int cLanes = GenericFilter::ParallelFilterUnit::cMaxLanes;

class NeverMute : public wave::MuteController {
public:
    bool isMute() override { return false; }
};

// A frequency in log2 Hz swinging around centre, so that the coefficient runs come short.
class Sweep : public wave::Source {
public:
    Sweep(wave::Environment* environment, float centre) : Source(environment, 0), centre(centre) {}
    void produce(wave::Block* block, int n, int) override {
        for (int i = 0; i < n; ++i, ++t)
            block->getData()[i] = centre + 2.5f * float(std::sin(0.01 * double(t)));
        setConstant(false);
    }
    float centre;
    int64_t t = 0;
};

struct SerialCase {
    GenericFilter::Slope slope1, slope2;
    GenericFilter::Response response1, response2;
    std::vector<int> slices; // repeated
    bool sweep;              // the first unit's frequencies move
    float mix1, mix2;        // at the start
    float mix1Later, mix2Later;
};

// Four lane inputs into two units in series, as the engine wires them in serial routing.
struct Rig {
    Rig(const SerialCase& c, bool ownPasses)
        : env(cMaxSlice), style1("", 1.0f), style2("", 0.7f), unit1(&env, &style1),
          unit2(&env, &style2), sweep(&env, 10.0f) {
        env.setSampleRate(44100.0f);
        style2.clipBalance = 0.8f;
        unit1.setPartner(&unit2);
        unit2.setPartner(&unit1);
        for (int l = 0; l < cLanes; ++l) {
            inputs[l] = std::make_unique<SineSource>(&env, 110.0 * (l + 1), 0.9f - 0.2f * l);
            first[l] = std::make_unique<GenericFilter>(&env);
            second[l] = std::make_unique<GenericFilter>(&env);
            first[l]->setParallelFilter(&unit1);
            second[l]->setParallelFilter(&unit2);
            first[l]->setInput(inputs[l].get());
            second[l]->setInput(first[l].get());
            first[l]->slope = c.slope1;
            first[l]->response = c.response1;
            second[l]->slope = c.slope2;
            second[l]->response = c.response2;
            first[l]->frequency.getParameter() = 9.0f + 0.5f * float(l);
            second[l]->frequency.getParameter() = 11.0f - 0.3f * float(l);
            first[l]->peak.getParameter() = 0.6f;
            second[l]->peak.getParameter() = 0.9f;
            if (c.sweep)
                first[l]->frequency.setController(&sweep);
            first[l]->mix.setInterpolated(c.mix1, 0.0f);
            second[l]->mix.setInterpolated(c.mix2, 0.0f);
            if (ownPasses)
                second[l]->setMuteController(&never);
        }
    }

    // Pulls the second unit's nodes as the engine's consumers do and records every node's output
    // and active flag and both units' states.
    std::vector<uint32_t> slice(int n) {
        env.beginBlock();
        std::vector<uint32_t> seen;
        auto record = [&seen](const float* x, int count) {
            for (int i = 0; i < count; ++i) {
                uint32_t b;
                std::memcpy(&b, &x[i], sizeof b);
                seen.push_back(b);
            }
        };
        for (int l = 0; l < cLanes; ++l)
            record(second[l]->pull(n, wave::cNormalPull)->getData(), n);
        for (int l = 0; l < cLanes; ++l) {
            record(first[l]->getCurrentBlock()->getData(), n);
            seen.push_back(first[l]->isActive() + 2u * second[l]->isActive());
        }
        for (const StateVariableFilter* unit : {&unit1, &unit2})
            for (int e = 0; e < 16; ++e) {
                const float states[2] = {unit->getLowState(e), unit->getBandState(e)};
                record(states, 2);
            }
        env.endBlock(n);
        return seen;
    }

    wave::Environment env;
    DesignFilter::Style style1, style2;
    DesignFilter unit1, unit2;
    Sweep sweep;
    NeverMute never;
    std::unique_ptr<SineSource> inputs[cLanes];
    std::unique_ptr<GenericFilter> first[cLanes], second[cLanes];
};

class SvfFilterSerial : public ::testing::TestWithParam<SerialCase> {};

TEST_P(SvfFilterSerial, BothUnitsInOnePassSoundAsEachUnitInItsOwn) {
    const SerialCase& c = GetParam();
    Rig together(c, false), apart(c, true);
    constexpr int cSamples = 6000;
    int done = 0;
    for (int k = 0; done < cSamples; ++k) {
        const int n = c.slices[size_t(k) % c.slices.size()];
        if (done < cSamples / 2 && done + n >= cSamples / 2)
            for (Rig* rig : {&together, &apart})
                for (int l = 0; l < cLanes; ++l) {
                    rig->first[l]->mix = c.mix1Later;
                    rig->second[l]->mix = c.mix2Later;
                }
        const std::vector<uint32_t> a = together.slice(n), b = apart.slice(n);
        ASSERT_EQ(a.size(), b.size());
        const size_t entry = size_t(std::mismatch(a.begin(), a.end(), b.begin()).first - a.begin());
        // Entries: the second unit's lanes, then the first's with the active flags, then states.
        ASSERT_EQ(entry, a.size()) << "slice " << k << " at sample " << done;
        done += n;
    }
}

using G = GenericFilter;
INSTANTIATE_TEST_SUITE_P(
    Cases, SvfFilterSerial,
    ::testing::Values(
        // Both filters on, long and short slices, static and moving frequencies.
        SerialCase{
            G::cSlope12dB, G::cSlope12dB, G::cLowPass, G::cLowPass, {256}, false, 1, 1, 1, 1},
        SerialCase{G::cSlope12dB, G::cSlope12dB, G::cLowPass, G::cLowPass, {4}, false, 1, 1, 1, 1},
        SerialCase{
            G::cSlope24dB, G::cSlope12dB, G::cHighPass, G::cBandPass, {64}, true, 1, 1, 1, 1},
        SerialCase{G::cSlope12dB,
                   G::cSlope24dB,
                   G::cBandPass,
                   G::cHighPass,
                   {1, 3, 4, 17, 200},
                   true,
                   1,
                   1,
                   1,
                   1},
        SerialCase{
            G::cSlope48dB, G::cSlope48dB, G::cLowPass, G::cHighPass, {256, 4}, true, 1, 1, 1, 1},
        SerialCase{G::cSlope24dB, G::cSlope48dB, G::cLowPass, G::cLowPass, {4}, false, 1, 1, 1, 1},
        // A filter switched off or on halfway: its mix glides, then rests.
        SerialCase{G::cSlope12dB, G::cSlope12dB, G::cLowPass, G::cLowPass, {64}, false, 1, 1, 0, 1},
        SerialCase{G::cSlope12dB, G::cSlope12dB, G::cLowPass, G::cLowPass, {4}, true, 1, 1, 1, 0},
        SerialCase{
            G::cSlope24dB, G::cSlope12dB, G::cHighPass, G::cLowPass, {256}, false, 0, 1, 1, 1},
        SerialCase{
            G::cSlope12dB, G::cSlope24dB, G::cLowPass, G::cBandPass, {17, 4}, true, 1, 0, 1, 1},
        // A mix between dry and filtered on either unit.
        SerialCase{
            G::cSlope12dB, G::cSlope12dB, G::cLowPass, G::cLowPass, {64}, false, 0.5f, 1, 1, 0.3f},
        SerialCase{
            G::cSlope12dB, G::cSlope12dB, G::cLowPass, G::cLowPass, {4}, true, 1, 0.5f, 0.4f, 1}));

} // namespace

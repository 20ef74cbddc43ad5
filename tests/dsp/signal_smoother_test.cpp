#include "dsp/SignalSmoother.h"
#include "dsp/kernels/KernelSet.h"
#include "dsp/modulation/Mixer.h"
#include "dsp/support/signal_test_nodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

using signal_test::ConstantSource;
using signal_test::render;

namespace {

struct CoefficientCase {
    float frequency;
    double expected;
};

class SmootherCoefficient : public ::testing::TestWithParam<CoefficientCase> {};

TEST_P(SmootherCoefficient, IsTwiceTheSineOfTheRelativeFrequencyUpTo095) {
    wave::Environment env(256);
    SignalSmoother smoother(&env);
    smoother.frequency = GetParam().frequency;
    EXPECT_NEAR(smoother.getCoefficient(), GetParam().expected, GetParam().expected * 2e-6 + 1e-12)
        << GetParam().frequency;
}

const double cPi = 3.14159265358979323846;
INSTANTIATE_TEST_SUITE_P(
    Frequencies, SmootherCoefficient,
    ::testing::Values(CoefficientCase{5.0f, 2.0 * std::sin(cPi * 5.0 / 44100.0)},
                      CoefficientCase{1000.0f, 2.0 * std::sin(cPi * 1000.0 / 44100.0)},
                      CoefficientCase{6900.0f, 2.0 * std::sin(cPi * 6900.0 / 44100.0)},
                      CoefficientCase{7000.0f, 0.95},  // 2 sin(pi r) passes 0.95 near r = 0.1576
                      CoefficientCase{40000.0f, 0.95}, // above half the rate too
                      CoefficientCase{44100.0f, 0.95}, CoefficientCase{0.0f, 0.0}));

TEST(SignalSmoother, TheCoefficientStartsAt5HzAndFollowsTheSampleRateOnlyAtAChange) {
    wave::Environment env(256);
    SignalSmoother smoother(&env);
    EXPECT_NEAR(smoother.getCoefficient(), 0.000712, 1e-6);
    env.setSampleRate(88200.0f);
    EXPECT_NEAR(smoother.getCoefficient(), 0.000712, 1e-6);
    smoother.rectify = 1;
    EXPECT_NEAR(smoother.getCoefficient(), 0.000356, 1e-6);
}

TEST(SignalSmoother, SettlesOnTheInputOrOnItsMagnitude) {
    for (int rectify : {0, 1}) {
        wave::Environment env(256);
        ConstantSource in(&env, -1.0f);
        SignalSmoother smoother(&env);
        smoother.setInput(&in);
        smoother.rectify = rectify;
        std::vector<float> out = render(env, smoother, 44100, 256);
        EXPECT_NEAR(out.back(), rectify ? 1.0f : -1.0f, 1e-3f);
        // A two-pole low-pass: no overshoot.
        for (float v : out)
            ASSERT_LE(std::fabs(v), 1.0f + 1e-6f);
        EXPECT_LT(std::fabs(out[441]), 0.5f); // 10 ms in, still far from the input
    }
}

TEST(SignalSmoother, AResetClearsItsStateAndAMuteCallKeepsIt) {
    wave::Environment env(256);
    ConstantSource in(&env, 1.0f);
    SignalSmoother smoother(&env);
    smoother.setInput(&in);
    std::vector<float> out = render(env, smoother, 4096, 256);
    float reached = out.back();
    ASSERT_GT(reached, 0.1f);
    env.beginBlock();
    smoother.produce(smoother.getOwnBlock(), 256, wave::cMuteCall);
    env.endBlock(256);
    out = render(env, smoother, 1, 1);
    EXPECT_GT(out[0], reached); // went on from where it was
    env.reset();
    out = render(env, smoother, 1, 1);
    EXPECT_LT(out[0], 1e-6f); // from zero again: the first sample barely moves
}

} // namespace

namespace {

// Noise with a NaN and an infinity in it, so that both the rectified and the plain lanes meet
// every kind of value.
std::vector<float> noiseSamples(int count, uint32_t seed) {
    std::vector<float> out(static_cast<size_t>(count));
    for (float& x : out) {
        seed = seed * 1664525u + 1013904223u;
        x = (float(seed >> 8) * (1.0f / 16777216.0f) - 0.5f) * 4.0f;
    }
    out[size_t(count / 3)] = std::nanf("");
    out[size_t(count / 2)] = -INFINITY;
    return out;
}

uint32_t bitsOf(float x) {
    uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

bool always(int, int) {
    return true;
}

// Four smoothers with their own inputs, frequencies and rectify, rendered slice by slice, pulled
// in the order given where pulled(member, slice) says so; grouped says whether they form a group,
// inputsFirst whether every input produces before any smoother in each slice (as when others
// consume them too). A member's output holds the samples of the slices that pulled it.
// throughMixers puts a static mixer (no state of its own) between each source and its smoother.
std::vector<std::vector<float>> renderFour(bool grouped, std::vector<int> order, int slice,
                                           bool (*pulled)(int, int) = always,
                                           bool inputsFirst = false, bool throughMixers = false) {
    wave::Environment env(64);
    std::vector<std::unique_ptr<signal_test::TableSource>> sources;
    std::vector<std::unique_ptr<StaticMixer>> mixers;
    std::vector<std::unique_ptr<SignalSmoother>> smoothers;
    const float frequencies[4] = {5.0f, 5.0f, 300.0f, 7000.0f};
    for (int k = 0; k < 4; ++k) {
        sources.push_back(
            std::make_unique<signal_test::TableSource>(&env, noiseSamples(1000, uint32_t(k + 1))));
        smoothers.push_back(std::make_unique<SignalSmoother>(&env));
        smoothers.back()->setInput(sources.back().get());
        if (throughMixers) {
            mixers.push_back(std::make_unique<StaticMixer>(&env, 1));
            mixers.back()->setInput(0, sources.back().get(), 0.5f);
            smoothers.back()->setInput(mixers.back().get());
        }
        smoothers.back()->frequency = frequencies[k];
        smoothers.back()->rectify = k % 2;
    }
    if (grouped) {
        SignalSmoother* members[4] = {smoothers[0].get(), smoothers[1].get(), smoothers[2].get(),
                                      smoothers[3].get()};
        SignalSmoother::group(members, 4);
    }
    std::vector<std::vector<float>> out(4);
    for (int done = 0, index = 0; done < 1000; done += slice, ++index) {
        const int n = std::min(slice, 1000 - done);
        env.beginBlock();
        if (inputsFirst)
            for (auto& source : sources)
                source->pull(n, wave::cNormalPull);
        for (int k : order) {
            if (!pulled(k, index))
                continue;
            const float* data = smoothers[size_t(k)]->pull(n, wave::cNormalPull)->getData();
            out[size_t(k)].insert(out[size_t(k)].end(), data, data + n);
        }
        env.endBlock(n);
    }
    return out;
}

// The bits, except that a NaN is any NaN: which operand's NaN an operation hands on depends on
// the order the compiler gives its operands, so the NaNs' sign may differ between the forms.
uint32_t sameNaN(float x) {
    return std::isnan(x) ? 0x7FC00000u : bitsOf(x);
}

// Runs body on each kernel set the processor runs, then returns to the one that was active.
template <class Body> void forEachKernelSet(Body body) {
    const KernelSet start = activeKernelSet();
    std::vector<KernelSet> sets = {KernelSet::Sse2};
    if (processorHasAvx2())
        sets.push_back(KernelSet::Avx2);
    for (KernelSet set : sets) {
        useKernelSet(set);
        body(set);
    }
    useKernelSet(start);
}

// The group computes all four in one loop; each member's output keeps its bits, whichever member
// is pulled first and whatever the slice length, on each kernel set the processor runs.
TEST(SignalSmootherGroup, EveryMemberSoundsAsAlone) {
    const auto alone = renderFour(false, {0, 1, 2, 3}, 64);
    forEachKernelSet([&](KernelSet set) {
        for (int slice : {64, 7, 1})
            for (const std::vector<int>& order :
                 {std::vector<int>{0, 1, 2, 3}, std::vector<int>{3, 1, 0, 2}}) {
                const auto grouped = renderFour(true, order, slice);
                for (size_t k = 0; k < 4; ++k)
                    for (size_t i = 0; i < 1000; ++i)
                        ASSERT_EQ(sameNaN(grouped[k][i]), sameNaN(alone[k][i]))
                            << kernelSetName(set) << ", member " << k << " sample " << i
                            << " slice " << slice;
            }
    });
}

// Members rest for stretches and wake again, each on its own schedule: a resting member neither
// moves its state nor pulls its input, whether or not others have produced that input (or the
// input of the mixer between) already.
TEST(SignalSmootherGroup, AMemberAtRestStandsStillAndWakesAsAlone) {
    auto schedule = [](int member, int slice) {
        switch (member) {
        case 0:
            return slice % 3 != 1;
        case 1:
            return slice < 2 || slice > 9;
        case 2:
            return (slice / 4) % 2 == 1;
        default:
            return slice % 5 == 4;
        }
    };
    forEachKernelSet([&](KernelSet set) {
        for (int inputs = 0; inputs < 4; ++inputs)
            for (int slice : {64, 7, 1})
                for (const std::vector<int>& order :
                     {std::vector<int>{0, 1, 2, 3}, std::vector<int>{3, 2, 1, 0}}) {
                    const bool inputsFirst = inputs % 2 == 1, throughMixers = inputs >= 2;
                    const auto alone =
                        renderFour(false, order, slice, schedule, inputsFirst, throughMixers);
                    const auto grouped =
                        renderFour(true, order, slice, schedule, inputsFirst, throughMixers);
                    for (size_t k = 0; k < 4; ++k) {
                        ASSERT_EQ(grouped[k].size(), alone[k].size());
                        for (size_t i = 0; i < alone[k].size(); ++i)
                            ASSERT_EQ(sameNaN(grouped[k][i]), sameNaN(alone[k][i]))
                                << kernelSetName(set) << ", member " << k << " sample " << i
                                << " slice " << slice << (inputsFirst ? ", inputs first" : "")
                                << (throughMixers ? ", through mixers" : "");
                    }
                }
    });
}

TEST(SignalSmootherGroup, AMemberThatGoesLeavesTheOthersWorking) {
    wave::Environment env(64);
    signal_test::ConstantSource one(&env, 1.0f);
    auto a = std::make_unique<SignalSmoother>(&env);
    SignalSmoother b(&env), alone(&env);
    for (SignalSmoother* s : {a.get(), &b, &alone})
        s->setInput(&one);
    SignalSmoother* members[2] = {a.get(), &b};
    SignalSmoother::group(members, 2);
    a.reset();
    const auto grouped = render(env, b, 300, 64);
    wave::Environment other(64);
    signal_test::ConstantSource otherOne(&other, 1.0f);
    SignalSmoother reference(&other);
    reference.setInput(&otherOne);
    const auto expected = render(other, reference, 300, 64);
    for (size_t i = 0; i < 300; ++i)
        ASSERT_EQ(bitsOf(grouped[i]), bitsOf(expected[i])) << i;
}

} // namespace

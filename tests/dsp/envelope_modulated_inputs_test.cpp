// The envelope reads its stage inputs only every 64 samples, at a start and at a gate event, yet
// the nodes behind those inputs must move as the graph's pull rule moves them: an LFO whose rate
// is another LFO's output advances by that output, so it must be pulled in the slice whose rates
// it takes. Each graph here is compared, bit for bit, with the same graph whose six inputs the
// test itself pulls in every slice.
#include "dsp/modulation/EnvelopeGenerator.h"
#include "dsp/modulation/ModulationGenerator.h"
#include "dsp/modulation/Trigger.h"
#include "dsp/support/envelope_test_support.h"
#include "dsp/support/signal_test_nodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using signal_test::levels;
using signal_test::TableSource;

namespace {

// offset + scale x input, as a matrix slot with a level adds a source to a target's value.
class Affine : public wave::Filter {
public:
    Affine(wave::Environment* environment, float offset, float scale)
        : Filter(environment, 0), offset(offset), scale(scale) {}
    void filter(const wave::Block* in, wave::Block* out, int n, int flags) override {
        if (!in || (flags & wave::cMuteCall))
            return;
        for (int i = 0; i < n; ++i)
            out->getData()[i] = offset + scale * in->getData()[i];
        setConstant(false);
    }

private:
    float offset, scale;
};

// LFO B drives LFO A's rate; A drives the envelope's attack, sustain and release. A is built
// first, so that the end of a slice reaches B's mute call before A's, as in the delay engine.
struct Chain {
    explicit Chain(bool byTrigger) {
        lfoA.waveForm = ModulationGenerator::Sine;
        lfoB.rate.getParameter() = 2.5f;
        lfoA.rate.setController(&rateOfA);
        rateOfA.setInput(&lfoB);
        for (Affine* stage : {&attackFromA, &sustainFromA, &releaseFromA})
            stage->setInput(&lfoA);
        eg.attack.setController(&attackFromA);
        eg.sustain.setController(&sustainFromA);
        eg.release.setController(&releaseFromA);
        envelope_test::Times t;
        t.decay = 0.03f;
        t.hold = 0.02f;
        envelope_test::setTimes(eg, t);
        if (byTrigger) {
            trigger.setInput(&level);
            eg.setTrigger(&trigger);
            level.samples =
                levels({{0.0f, 1000}, {1.0f, 7000}, {0.0f, 1500}, {1.0f, 5000}, {0.0f, 10000}});
        }
    }
    void pullInputs(int n) {
        for (FloatParameterBus* bus :
             {&eg.hold, &eg.delay, &eg.attack, &eg.decay, &eg.sustain, &eg.release})
            bus->getOutput()->pull(n, wave::cNormalPull);
    }

    wave::Environment env{256};
    ModulationGenerator lfoA{&env, 1};
    ModulationGenerator lfoB{&env, 2};
    EnvelopeGenerator eg{&env, nullptr, EnvelopeGenerator::cParametersPulledWhenMuted};
    Affine rateOfA{&env, 6.0f, 5.0f}; // 1 to 11 Hz
    Affine attackFromA{&env, 0.03f, 0.02f};
    Affine sustainFromA{&env, 0.5f, 0.4f};
    Affine releaseFromA{&env, 0.05f, 0.03f};
    Trigger trigger{&env};
    TableSource level{&env};
};

// Notes as the engine plays them: a second start while the first note sounds, then note-offs.
struct Call {
    int sample;
    bool start;
};
const Call cCalls[] = {{1000, true}, {3003, true}, {8001, false}, {9500, true}, {14502, false}};
const int cTotal = 24000;

// The slice lengths: `slice` samples each (0: random, 1 to 256), cut at every call as the engine
// cuts its slices at MIDI events.
std::vector<int> sliceLengths(int slice) {
    std::mt19937 random(90731);
    std::uniform_int_distribution<int> length(1, 256);
    std::vector<int> lengths;
    size_t next = 0;
    for (int done = 0; done < cTotal;) {
        int n = std::min(slice > 0 ? slice : length(random), cTotal - done);
        while (next < std::size(cCalls) && cCalls[next].sample <= done)
            ++next;
        if (next < std::size(cCalls))
            n = std::min(n, cCalls[next].sample - done);
        lengths.push_back(n);
        done += n;
    }
    return lengths;
}

std::vector<float> play(Chain& chain, const std::vector<int>& lengths, bool byTrigger,
                        bool pullEveryInput) {
    std::vector<float> out;
    int done = 0;
    for (int n : lengths) {
        if (!byTrigger)
            for (const Call& call : cCalls)
                if (call.sample == done)
                    call.start ? chain.eg.start() : chain.eg.finish();
        // Inputs that follow the sample clock alone glide meanwhile.
        if (done == cCalls[1].sample) {
            chain.eg.decay.getParameter().setInterpolated(0.08f, 30.0f);
            chain.eg.hold.getParameter().setInterpolated(0.05f, 40.0f);
        }
        chain.env.beginBlock();
        if (pullEveryInput)
            chain.pullInputs(n);
        const float* data = chain.eg.pull(n, wave::cNormalPull)->getData();
        out.insert(out.end(), data, data + n);
        chain.env.endBlock(n);
        done += n;
    }
    return out;
}

uint32_t bits(float x) {
    uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

TEST(EnvelopeModulatedInputs, AnLfoWithAModulatedRateMovesTheStagesAsWhenPulledEverySlice) {
    for (bool byTrigger : {false, true}) {
        for (int slice : {1, 7, 64, 256, 0}) {
            const std::string what = std::string(byTrigger ? "trigger" : "calls") + ", slices of " +
                                     (slice ? std::to_string(slice) : "random length");
            const std::vector<int> lengths = sliceLengths(slice);
            Chain tested(byTrigger), reference(byTrigger);
            const std::vector<float> out = play(tested, lengths, byTrigger, false);
            const std::vector<float> expected = play(reference, lengths, byTrigger, true);
            ASSERT_EQ(out.size(), expected.size()) << what;
            const auto first = std::mismatch(out.begin(), out.end(), expected.begin(),
                                             [](float a, float b) { return bits(a) == bits(b); });
            if (first.first != out.end())
                ADD_FAILURE() << what << ": sample " << first.first - out.begin() << " is "
                              << *first.first << ", pulled every slice " << *first.second;
            // The sustain follows LFO A, so the chain is heard: the level moves by far more than
            // the envelope's rounding while the first notes are held.
            const auto held = expected.begin() + 4000;
            const auto [low, high] = std::minmax_element(held, held + 3000);
            EXPECT_GT(*high - *low, 0.1f) << what;
        }
    }
}

} // namespace

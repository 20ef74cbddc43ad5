/*
 * Renders a small graph for 40 host buffers and checks that nothing on the way allocates memory.
 * The input runs through a gain filter, a forwarder and a splitter whose two outputs are pulled
 * each slice, while a second gain filter stays idle and a watcher sits on one output. The nodes
 * are built before counting starts; parameter changes, a controller that comes and goes, one reset
 * and the slices themselves fall inside it.
 */
#include "dsp/graph/FloatParameterSource.h"
#include "dsp/graph/WaveMultiProducer.h"
#include "dsp/graph/WaveNodes.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace {

// out = in × gain, with the gain taken from a parameter bus.
class GainFilter : public wave::Filter {
public:
    explicit GainFilter(wave::Environment* environment)
        : Filter(environment, 0), gain(environment, 1.0f) {
        enableAutomaticMuteCalls(wave::cMuteCallsEarly);
        enableResetNotifications();
    }
    void filter(const wave::Block* in, wave::Block* out, int n, int flags) override {
        // The gain bus is pulled before the early return, with the same flags, so it takes part in
        // mute calls as well.
        const wave::Block* g = gain.getOutput()->pull(n, flags);
        if ((flags & wave::cMuteCall) || !in || !g)
            return;
        // A constant bus is read at index 0 alone; otherwise each sample has its own gain.
        for (int i = 0; i < n; ++i)
            out->getData()[i] =
                in->getData()[i] * g->getData()[gain.getOutput()->isConstant() ? 0 : i];
    }
    void resetState() override { ++resets; }

    FloatParameterBus gain;
    int resets = 0;
};

class Splitter : public wave::MultiProducer {
public:
    Splitter(wave::Environment* environment, wave::Producer* input)
        : MultiProducer(environment, 2), input(input) {}
    void produce(wave::Block* const* blocks, int n, int flags) override {
        const wave::Block* in = input->pull(n, flags);
        if (flags & wave::cMuteCall)
            return;
        for (int i = 0; i < n; ++i) {
            blocks[0]->getData()[i] = 0.5f * in->getData()[i];
            blocks[1]->getData()[i] = -0.5f * in->getData()[i];
        }
    }
    wave::Producer* input;
};

class EndBlockWatcher : public wave::Filter {
public:
    explicit EndBlockWatcher(wave::Environment* environment) : Filter(environment, 0) {
        enableEndBlockNotifications();
    }
    void filter(const wave::Block*, wave::Block*, int, int flags) override {
        // Compares for equality, so a plain pull or a mute call adds 0.
        calls += flags == wave::cEndBlockCall;
    }
    int calls = 0;
};

TEST(GraphAudioPath, RendersRampsMuteAndEndBlockCallsWithoutAllocating) {
    wave::Environment env(256);
    wave::Input input(&env);
    GainFilter gain(&env);
    gain.setInput(&input);
    wave::Forwarder forwarder(&env);
    forwarder.setInput(&gain);
    Splitter splitter(&env, &forwarder);
    GainFilter idle(&env); // never pulled: gets mute calls
    FloatParameterSource modulation(&env, 0.0f);
    EndBlockWatcher watcher(&env);
    watcher.setInput(splitter.getOutput(1));
    FloatParameter loose(&env, 0.0f);

    static float host[1024];
    for (int i = 0; i < 1024; ++i)
        host[i] = 1.0f;

    allocation_counter::start();
    for (int call = 0; call < 40; ++call) {
        input.setInputBuffer(host, 1024);
        // Cycles through 0, 0.4 and 0.8, so each call sets a value different from the one before.
        gain.gain.getParameter() = (call % 3) * 0.4f;
        loose.setInterpolated(call * 0.01f, call % 2 ? 5.0f : -1.0f);
        gain.gain.setController(call % 4 == 3 ? &modulation : nullptr);
        if (call == 20)
            env.reset();
        // Four slices of 256 use up the 1024 host samples exactly.
        for (int slice = 0; slice < 4; ++slice) {
            env.beginBlock();
            splitter.getOutput(0)->pull(256, wave::cNormalPull);
            splitter.getOutput(1)->pull(256, wave::cNormalPull);
            bool constant = false;
            loose.getInterpolatedBlock(256, slice == 1 ? wave::cMuteCall : wave::cNormalPull,
                                       constant);
            env.endBlock(256);
        }
    }
    // Counting ends before the expectations, so whatever they allocate stays out of the result.
    const long allocations = allocation_counter::stop();

    EXPECT_EQ(allocations, 0);
    // One end-block call per slice: 40 * 4.
    EXPECT_EQ(watcher.calls, 160);
    EXPECT_EQ(gain.resets, 1);
}

} // namespace

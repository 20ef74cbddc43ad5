#include "dsp/FloatParameterSource.h"
#include "dsp/WaveMultiProducer.h"
#include "dsp/WaveNodes.h"
#include "graph_allocation_counter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

// Counts every allocation through operator new while counting is on. new[] and the nothrow forms
// reach this one. The other tests of this folder read the counter through
// graph_allocation_counter.h.
namespace graph_test {
std::atomic<bool> countingAllocations{false};
std::atomic<long> allocationCount{0};
} // namespace graph_test

namespace {
std::atomic<bool>& counting = graph_test::countingAllocations;
std::atomic<long>& allocations = graph_test::allocationCount;
} // namespace

void* operator new(std::size_t size) {
    if (counting.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}

// Kept out of line: inlined next to a new expression, free() would look mismatched to the compiler.
[[gnu::noinline]] void operator delete(void* memory) noexcept {
    std::free(memory);
}

[[gnu::noinline]] void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace {

// out = in × gain, with the gain taken from a parameter bus.
class GainFilter : public wave::Filter {
public:
    explicit GainFilter(wave::Environment* environment) : Filter(environment, 0), gain(environment, 1.0f) {
        enableAutomaticMuteCalls(wave::cMuteCallsEarly);
        enableResetNotifications();
    }
    void filter(const wave::Block* in, wave::Block* out, int n, int flags) override {
        const wave::Block* g = gain.getOutput()->pull(n, flags);
        if ((flags & wave::cMuteCall) || !in || !g)
            return;
        for (int i = 0; i < n; ++i)
            out->getData()[i] = in->getData()[i] * g->getData()[gain.getOutput()->isConstant() ? 0 : i];
    }
    void resetState() override { ++resets; }

    FloatParameterBus gain;
    int resets = 0;
};

class Splitter : public wave::MultiProducer {
public:
    Splitter(wave::Environment* environment, wave::Producer* input) : MultiProducer(environment, 2), input(input) {}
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
    explicit EndBlockWatcher(wave::Environment* environment) : Filter(environment, 0) { enableEndBlockNotifications(); }
    void filter(const wave::Block*, wave::Block*, int, int flags) override { calls += flags == wave::cEndBlockCall; }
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

    allocations = 0;
    counting = true;
    for (int call = 0; call < 40; ++call) {
        input.setInputBuffer(host, 1024);
        gain.gain.getParameter() = (call % 3) * 0.4f;
        loose.setInterpolated(call * 0.01f, call % 2 ? 5.0f : -1.0f);
        gain.gain.setController(call % 4 == 3 ? &modulation : nullptr);
        if (call == 20)
            env.reset();
        for (int slice = 0; slice < 4; ++slice) {
            env.beginBlock();
            splitter.getOutput(0)->pull(256, wave::cNormalPull);
            splitter.getOutput(1)->pull(256, wave::cNormalPull);
            bool constant = false;
            loose.getInterpolatedBlock(256, slice == 1 ? wave::cMuteCall : wave::cNormalPull, constant);
            env.endBlock(256);
        }
    }
    counting = false;

    EXPECT_EQ(allocations.load(), 0);
    EXPECT_EQ(watcher.calls, 160);
    EXPECT_EQ(gain.resets, 1);
}

} // namespace

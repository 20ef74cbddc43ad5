/*
 * Checks how blocks travel between the nodes of the graph. A pull returns a producer's current
 * block and produces it first if that has not yet happened in this slice, so several consumers
 * share one result; a filter works on its input's block, a forwarder hands it on, and a
 * multi-producer fills its outputs together. beginBlock() opens a slice, after which the next pull
 * produces anew. Further tests cover block memory, copies of producers and the global profiler
 * that brackets the produce calls of sources.
 */
#include "dsp/support/graph_counting_nodes.h"

#include "dsp/graph/WaveNodes.h"
#include "dsp/graph/WaveProfiler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using graph_test::CountingFilter;
using graph_test::CountingMultiProducer;
using graph_test::CountingSource;

namespace {

TEST(GraphBlock, IsZeroedAlignedAndSizedInWholeBlocks) {
    // Neither 250 nor 750 is a multiple of four, so there is padding to check: the loop below
    // reads 252 and 752 samples.
    wave::Environment env(250);
    wave::Block one(&env);
    wave::Block three(&env, 3);
    EXPECT_EQ(one.getSize(), 250);
    EXPECT_EQ(three.getSize(), 750);
    for (wave::Block* block : {&one, &three}) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block->getData()) % 16, 0u);
        // Padded to whole groups of four for the four-lane kernels.
        int padded = (block->getSize() + 3) & ~3;
        for (int i = 0; i < padded; ++i)
            ASSERT_EQ(block->getData()[i], 0.0f);
    }
    one.getData()[7] = 5.0f;
    one.reset();
    EXPECT_EQ(one.getData()[7], 0.0f);
    // A nonzero sample goes in first, to show that initialize() clears the block as well as
    // resizing it.
    one.getData()[0] = 1.0f;
    one.initialize(10);
    EXPECT_EQ(one.getSize(), 10);
    EXPECT_EQ(one.getData()[0], 0.0f);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(one.getData()) % 16, 0u);
}

TEST(GraphProducer, TwoConsumersInOneSliceProduceTheInputOnce) {
    wave::Environment env(64);
    CountingSource source(&env);
    CountingFilter first(&env), second(&env);
    first.setInput(&source);
    second.setInput(&source);

    // One production per slice is expected, so the number of calls equals the slice number after
    // each round, despite the repeated pulls.
    for (int slice = 1; slice <= 2; ++slice) {
        env.beginBlock();
        first.pull(64, wave::cNormalPull);
        second.pull(64, wave::cNormalPull);
        first.pull(64, wave::cNormalPull); // a second pull of the filter is free as well
        env.endBlock(64);
        EXPECT_EQ(source.calls.size(), static_cast<size_t>(slice));
        EXPECT_EQ(first.calls.size(), static_cast<size_t>(slice));
    }
    ASSERT_EQ(second.calls.size(), 2u);
    EXPECT_EQ(first.calls[1].block, source.getOwnBlock());
    EXPECT_EQ(second.calls[1].block, source.getOwnBlock());
    EXPECT_EQ(first.getCurrentBlock()->getData()[63], 2.0f);
}

TEST(GraphProducer, IsProducedOnItsFirstPull) {
    wave::Environment env(64);
    CountingSource source(&env);
    EXPECT_EQ(source.getCurrentBlock(), nullptr);
    EXPECT_FALSE(source.isConstant());
    env.beginBlock();
    const wave::Block* block = source.pull(8, wave::cNormalPull);
    EXPECT_EQ(block, source.getOwnBlock());
    EXPECT_EQ(source.calls.size(), 1u);
    EXPECT_TRUE(source.isConstant());
}

TEST(GraphProducer, AFilterWithoutInputFiltersNull) {
    wave::Environment env(64);
    CountingFilter filter(&env);
    env.beginBlock();
    // The filter is still called, so an implementation has to cope with a null input block.
    filter.pull(10, wave::cNormalPull);
    ASSERT_EQ(filter.calls.size(), 1u);
    EXPECT_EQ(filter.calls[0].block, nullptr);
}

TEST(GraphProducer, AMuteCallHandsOnThePreviousInputBlockWithoutProducingIt) {
    wave::Environment env(64);
    CountingSource source(&env);
    CountingFilter filter(&env);
    filter.setInput(&source);
    filter.enableAutomaticMuteCalls(wave::cMuteCallsLast);

    env.beginBlock();
    filter.pull(64, wave::cNormalPull);
    env.endBlock(64);
    env.beginBlock();
    env.endBlock(64); // nobody pulled the filter: it gets a mute call

    // The count stays at 1 over both slices: the mute call reaches the filter with the block its
    // input produced in the first slice, so the samples in it are old.
    EXPECT_EQ(source.calls.size(), 1u);
    ASSERT_EQ(filter.calls.size(), 2u);
    EXPECT_EQ(filter.calls[1].flags, wave::cMuteCall);
    EXPECT_EQ(filter.calls[1].block, source.getOwnBlock());

    // A mute pull of an input never produced hands on no block at all.
    CountingSource fresh(&env);
    EXPECT_EQ(fresh.pull(64, wave::cMuteCall), nullptr);
    EXPECT_TRUE(fresh.calls.empty());
}

TEST(GraphProducer, AForwarderPassesItsInputBlockOnWithoutCopying) {
    wave::Environment env(64);
    CountingSource source(&env);
    wave::Forwarder forwarder(&env);
    EXPECT_EQ(forwarder.getOwnBlock(), nullptr);
    forwarder.setInput(&source);
    env.beginBlock();
    EXPECT_EQ(forwarder.pull(64, wave::cNormalPull), source.getOwnBlock());
    // Without a block of its own, the forwarder still records that it was pulled in this slice.
    EXPECT_EQ(forwarder.getLastBlockCounter(), env.getBlockCounter());

    wave::Forwarder empty(&env);
    EXPECT_EQ(empty.pull(64, wave::cNormalPull), nullptr);

    wave::Output output(&env);
    EXPECT_EQ(output.getInput(), nullptr);
    output.setInput(&forwarder);
    EXPECT_EQ(output.getInput(), &forwarder);
}

TEST(GraphProducer, InputCopiesHostSamplesSliceBySlice) {
    wave::Environment env(4);
    wave::Input input(&env);
    float host[6] = {1, 2, 3, 4, 5, 6};
    input.setInputBuffer(host, 6);

    env.beginBlock();
    const float* first = input.pull(4, wave::cNormalPull)->getData();
    EXPECT_EQ(std::vector<float>(first, first + 4), (std::vector<float>{1, 2, 3, 4}));
    env.endBlock(4);
    env.beginBlock();
    // Two samples are left: the rest of a miscounted slice reads silence, not past the buffer.
    const float* second = input.pull(4, wave::cNormalPull)->getData();
    EXPECT_EQ(std::vector<float>(second, second + 4), (std::vector<float>{5, 6, 0, 0}));
    // Stops at 0 and does not go negative, although eight samples were asked for in total.
    EXPECT_EQ(input.getRemainingCount(), 0);
}

TEST(GraphMultiProducer, PullingOneOutputProducesAllForTheSlice) {
    wave::Environment env(64);
    CountingMultiProducer multi(&env);
    wave::Block elsewhere(&env);
    elsewhere.getData()[0] = 9.0f;
    // Output 1 hands out this block in place of its own, while output 0 keeps its own, so the two
    // can be told apart below.
    multi.redirect = &elsewhere;
    ASSERT_EQ(multi.getOutputCount(), 2);

    env.beginBlock();
    multi.getOutput(1)->pull(32, wave::cNormalPull);
    multi.getOutput(0)->pull(32, wave::cNormalPull);
    // Whichever output is pulled first produces for both; the second finds its block ready.
    EXPECT_EQ(multi.calls.size(), 1u);
    EXPECT_EQ(multi.getOutput(0)->getCurrentBlock(), multi.getBlock(0));
    EXPECT_EQ(multi.getOutput(1)->getCurrentBlock(), &elsewhere);
    EXPECT_TRUE(multi.getOutput(0)->isConstant());
    EXPECT_FALSE(multi.getOutput(1)->isConstant());
    EXPECT_EQ(multi.getOutput(0)->getCurrentBlock()->getData()[31], 1.0f);
    env.endBlock(32);

    env.beginBlock();
    multi.produceAll(32, wave::cNormalPull);
    EXPECT_EQ(multi.calls.size(), 2u);
    // produceAll() already counts as this slice's production, so the pull adds no call.
    multi.getOutput(1)->pull(32, wave::cNormalPull);
    EXPECT_EQ(multi.calls.size(), 2u);

    multi.reset();
    EXPECT_EQ(multi.getBlock(0)->getData()[0], 0.0f);
}

TEST(GraphProducer, ACopyIsAFreshProducerWithoutSubscriptions) {
    wave::Environment env(64);
    CountingSource original(&env, 1);
    // Both subscriptions are made and a block is produced first, so that there is state which a
    // copy must not take over.
    original.enableEndBlockNotifications();
    original.enableResetNotifications();
    env.beginBlock();
    original.pull(64, wave::cNormalPull);
    {
        CountingSource copy(original);
        // A copy registers with the environment as a producer of its own.
        EXPECT_EQ(env.getProducerCount(), 2);
        ASSERT_NE(copy.getOwnBlock(), nullptr);
        EXPECT_NE(copy.getOwnBlock(), original.getOwnBlock());
        EXPECT_EQ(copy.getOwnBlock()->getData()[0], 0.0f); // contents are not copied
        EXPECT_EQ(copy.getCurrentBlock(), nullptr);
        EXPECT_EQ(copy.getLastBlockCounter(), 0);
        EXPECT_EQ(copy.getNotificationMode(), wave::Producer::cNoNotifications);
        EXPECT_FALSE(copy.isResetSubscribed());

        CountingSource other(&env);
        other = original; // keeps its own block and state
        EXPECT_NE(other.getOwnBlock(), original.getOwnBlock());
        EXPECT_EQ(other.getNotificationMode(), wave::Producer::cNoNotifications);
    }
    // The copy and the assigned producer are gone by now, and the original's entries are still in
    // place.
    EXPECT_EQ(env.getEndBlockSubscribers(), (std::vector<wave::Producer*>{&original}));
    EXPECT_EQ(env.getResetSubscribers(), (std::vector<wave::Producer*>{&original}));

    CountingSource blockless(&env, 0, nullptr, 1);
    // A copy gets a block only if its original has one.
    CountingSource blocklessCopy(blockless);
    EXPECT_EQ(blocklessCopy.getOwnBlock(), nullptr);
}

class RecordingProfiler : public wave::Profiler {
public:
    // A null entry marks the start of a call, so one bracketed call reads as null followed by its
    // producer.
    void beginProduce() override { events.push_back(nullptr); }
    void endProduce(wave::Producer* producer) override { events.push_back(producer); }
    std::vector<wave::Producer*> events;
};

TEST(GraphProfiler, WrapsTheDoProduceCallsOfSources) {
    wave::Environment env(64);
    CountingSource source(&env);
    CountingFilter filter(&env);
    EXPECT_EQ(wave::getWaveProfiler(), nullptr);
    source.doProduce(source.getOwnBlock(), 8, wave::cNormalPull); // no profiler: just produces
    EXPECT_EQ(source.calls.size(), 1u);

    RecordingProfiler profiler;
    // The registered pointer is global and the profiler lives on this test's stack, so it has to
    // be taken out before the test ends. No ASSERT may stand in between, since a failing one would
    // leave the test with the pointer still registered.
    wave::registerWaveProfiler(&profiler);
    EXPECT_EQ(wave::getWaveProfiler(), &profiler);
    source.doProduce(source.getOwnBlock(), 8, wave::cNormalPull);
    filter.doProduce(filter.getOwnBlock(), 8, wave::cNormalPull); // not a source
    wave::registerWaveProfiler(nullptr);

    EXPECT_EQ(source.calls.size(), 2u);
    EXPECT_EQ(filter.calls.size(), 1u);
    // One pair only: neither the source call before registration nor the filter call left a trace.
    EXPECT_EQ(profiler.events, (std::vector<wave::Producer*>{nullptr, &source}));
}

} // namespace

/*
 * Checks the graph nodes that put a parameter's ramp out as a signal, and the bus that chooses
 * between its own parameter and an outside controller. Source and forwarder hand out the
 * parameter's own block together with its constant flag, so nothing is copied. The tests with
 * ramps let the clock run first, because a value set before that would jump.
 */
#include "dsp/support/float_parameter_ramp_support.h"

#include "dsp/graph/FloatParameterSource.h"
#include "dsp/support/graph_counting_nodes.h"

#include <gtest/gtest.h>

using float_parameter_test::skipSamples;
using graph_test::CountingSource;

namespace {

TEST(FloatParameterSource, OutputsTheParameterBlockWithItsConstantFlag) {
    wave::Environment env(64);
    skipSamples(env, 64);
    FloatParameterSource source(&env, 0.0f);
    EXPECT_EQ(source.getOwnBlock(), nullptr);

    env.beginBlock();
    const wave::Block* block = source.pull(64, wave::cNormalPull);
    EXPECT_TRUE(source.isConstant());
    EXPECT_EQ(block->getData()[63], 0.0f);
    env.endBlock(64);

    source.parameter = 1.0f;
    env.beginBlock();
    block = source.pull(64, wave::cNormalPull);
    EXPECT_FALSE(source.isConstant());
    float second = block->getData()[1];
    // A full-range change takes 882 samples and sample 0 still has the old value, so sample 1 is
    // one step up.
    EXPECT_NEAR(second, 1.0f / 882.0f, 1e-7f);
    EXPECT_EQ(source.pull(64, wave::cNormalPull), block); // once per slice
    EXPECT_EQ(block->getData()[1], second);
    EXPECT_EQ(source.getLastBlockCounter(), env.getBlockCounter());
}

TEST(FloatParameterSource, TheForwarderRendersAParameterHeldElsewhere) {
    wave::Environment env(64);
    FloatParameter parameter(&env, 0.25f);
    FloatParameterForwarder forwarder(&env, &parameter);
    env.beginBlock();
    const wave::Block* block = forwarder.pull(16, wave::cNormalPull);
    EXPECT_TRUE(forwarder.isConstant());
    EXPECT_EQ(block->getData()[15], 0.25f);
    bool constant = false;
    // Asking the parameter directly in the same slice gives the block the forwarder returned.
    EXPECT_EQ(parameter.getInterpolatedBlock(16, wave::cNormalPull, constant), block);
}

TEST(FloatParameterBus, SwitchesToAControllerAndBack) {
    wave::Environment env(64);
    skipSamples(env, 64);
    FloatParameterBus bus(&env, 0.0f);
    CountingSource controller(&env);
    EXPECT_EQ(bus.getOutput(), &bus.source);

    bus.getParameter() = 1.0f;
    env.beginBlock();
    bus.getOutput()->pull(64, wave::cNormalPull);
    env.endBlock(64);

    bus.setController(&controller);
    EXPECT_EQ(bus.getOutput(), &controller);
    // The 64 samples rendered above and these 320 put the ramp at sample 384, which is 384 / 882
    // or about 0.435 of the way, although nobody pulled the source in between.
    skipSamples(env, 64 * 5); // the parameter's ramp runs on meanwhile

    FloatParameterBus copy(bus);
    EXPECT_EQ(copy.getOutput(), &controller);

    bus.setController(nullptr);
    EXPECT_EQ(bus.getOutput(), &bus.source);
    env.beginBlock();
    const wave::Block* block = bus.getOutput()->pull(64, wave::cNormalPull);
    EXPECT_NEAR(block->getData()[0], 384.0f / 882.0f, 1e-6f);
    EXPECT_FALSE(bus.source.isConstant());
    env.endBlock(64);

    // Without a controller a copy must point to its own source. Pointing to the original's source
    // would tie it to the other bus's parameter and lifetime.
    FloatParameterBus ownCopy(bus);
    EXPECT_EQ(ownCopy.getOutput(), &ownCopy.source);
    EXPECT_EQ(ownCopy.getParameter().getTarget(), 1.0f);
}

} // namespace

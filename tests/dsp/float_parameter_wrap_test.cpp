#include "dsp/support/float_parameter_ramp_support.h"

#include <gtest/gtest.h>

#include <cstdint>

using float_parameter_test::countRampSamples;
using float_parameter_test::renderSlice;
using float_parameter_test::skipSamples;

namespace {

void runTo(wave::Environment& env, uint64_t position) {
    while (env.getSamplePosition() + 4096 <= position) {
        env.beginBlock();
        env.endBlock(4096);
    }
    skipSamples(env, static_cast<int>(position - env.getSamplePosition()));
}

// After a reset at a nonzero position, a 32-bit sample position wraps below the reset position
// after 27 hours at 44.1 kHz; every ramp would then end at once and every change click.
TEST(FloatParameterWrap, RampsKeepTheirLengthAcrossAndPastThe32BitSamplePosition) {
    const uint64_t wrap = uint64_t(1) << 32;
    wave::Environment env(4096);
    runTo(env, 1000000);
    env.reset();
    ASSERT_EQ(env.getResetPosition(), 1000000u);
    FloatParameter parameter(&env, 0.0f);

    // Set 441 samples before the wrap: halfway through at the wrap, done 441 samples after it.
    runTo(env, wrap - 441);
    parameter = 1.0f;
    skipSamples(env, 441);
    ASSERT_EQ(env.getSamplePosition(), wrap);
    bool constant = false;
    EXPECT_NEAR(renderSlice(env, parameter, 1, constant)[0], 0.5f, 1e-6f);
    EXPECT_FALSE(constant);
    EXPECT_EQ(countRampSamples(env, parameter), 440);

    // Past the wrap, where a 32-bit position would still lie below the reset position, a new
    // change still takes its full 20 ms.
    runTo(env, wrap + 100000);
    EXPECT_GT(env.getSamplePosition(), UINT32_MAX);
    parameter = 0.0f;
    EXPECT_EQ(countRampSamples(env, parameter), 882);
}

} // namespace

/*
 * Checks the audio that comes out of a render call with the bypass on and off. The test engine
 * passes its input through, so both paths usually give the same output, and the tests tell them
 * apart by the engine's sample position and its count of resets. Switching the bypass on only
 * leaves a request, which the next render call carries out before its block. Mono to stereo,
 * in-place buffers and an engine without input are covered too.
 */
#include "host/support/AdapterFixture.h"

#include <cmath>
#include <cstring>

using namespace host_test;

namespace {

// Each channel starts 1000 above the one before, so with fewer than 1000 frames no value occurs
// twice: from 1.0, channel 0 ends at 300 after 300 frames while channel 1 begins at 1001. Swapped
// channels or shifted frames therefore show up.
std::vector<std::vector<float>> ramp(int channels, int frames, float start) {
    std::vector<std::vector<float>> signal(static_cast<size_t>(channels),
                                           std::vector<float>(static_cast<size_t>(frames)));
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            signal[size_t(c)][size_t(i)] = start + float(c) * 1000.0f + float(i);
    return signal;
}

// Filled with -99 rather than 0, so frames that a render call leaves unwritten match neither the
// ramps nor true silence.
std::vector<std::vector<float>> silence(int channels, int frames) {
    return std::vector<std::vector<float>>(size_t(channels),
                                           std::vector<float>(size_t(frames), -99.0f));
}

class AdapterRender : public AdapterFixture {
protected:
    // Goes through control 1 as the host would. A failed ASSERT here leaves only this helper; the
    // calling test carries on.
    void setBypass(const Instance& a, bool on) {
        int32_t value = 0;
        a.host->DiscreteToControl(1, on ? 1 : 0, &value);
        ASSERT_EQ(a.host->SetControlValue(1, value), noErr);
    }
};

TEST_F(AdapterRender, TheEngineRendersTheInputWhileNotBypassed) {
    Instance a = make();
    auto in = ramp(2, 300, 1.0f);
    auto out = silence(2, 300);
    ASSERT_EQ(render(a, in, out, 300), noErr);
    EXPECT_EQ(out, in);
    EXPECT_EQ(a.engine->getEnvironment()->getSamplePosition(), 300u);
}

// The update only leaves the reset for the render call, which performs it before its block,
// so a block already under way on the audio thread is never reset under its feet.
TEST_F(AdapterRender, BypassResetsAtTheStartOfTheNextBlockAndPassesTheInputThrough) {
    Instance a = make();
    auto in = ramp(2, 64, 1.0f);
    auto out = silence(2, 64);
    ASSERT_EQ(render(a, in, out, 64), noErr);

    setBypass(a, true);
    EXPECT_TRUE(a.adapter->isBypassed());
    EXPECT_EQ(a.engine->resets.load(), 0);
    setRenderThread();
    ASSERT_EQ(render(a, in, out, 64), noErr);
    // The update alone left the count at 0; the request was carried out by this render call.
    EXPECT_EQ(a.engine->resets.load(), 1);
    EXPECT_TRUE(a.engine->resetOnRenderThread.load());
    EXPECT_EQ(out, in);
    // The engine does not advance while bypassed.
    EXPECT_EQ(a.engine->getEnvironment()->getSamplePosition(), 64u);

    // Every update that finds the bypass on asks for a reset; those before one block make one.
    setBypass(a, true);
    setBypass(a, true);
    ASSERT_EQ(render(a, in, out, 64), noErr);
    EXPECT_EQ(a.engine->resets.load(), 2);
    ASSERT_EQ(render(a, in, out, 64), noErr);
    // The request is used up by the block that serves it, so staying bypassed causes no further
    // resets.
    EXPECT_EQ(a.engine->resets.load(), 2);

    // Switching it off only clears the flag.
    setBypass(a, false);
    ASSERT_EQ(render(a, in, out, 64), noErr);
    EXPECT_EQ(a.engine->resets.load(), 2);
    // Only the first and the last block went through the engine: 64 + 64 = 128.
    EXPECT_EQ(a.engine->getEnvironment()->getSamplePosition(), 128u);
}

TEST_F(AdapterRender, ABypassOnAndOffBeforeTheNextBlockStillResets) {
    Instance a = make();
    setBypass(a, true);
    setBypass(a, false);
    auto in = ramp(2, 32, 1.0f);
    auto out = silence(2, 32);
    ASSERT_EQ(render(a, in, out, 32), noErr);
    // The request is kept apart from the flag, so switching the bypass off again does not withdraw
    // it.
    EXPECT_EQ(a.engine->resets.load(), 1);
    EXPECT_EQ(out, in);
}

TEST_F(AdapterRender, BypassCopiesInPlace) {
    Instance a = make();
    setBypass(a, true);
    auto buffers = ramp(2, 50, 5.0f);
    // Copied before rendering, because input and output share the same memory and the original
    // would otherwise be gone.
    auto expected = buffers;
    const float* in[2] = {buffers[0].data(), buffers[1].data()};
    float* out[2] = {buffers[0].data(), buffers[1].data()};
    ASSERT_EQ(a.host->Render(in, out, 50, nullptr, 0, nullptr), noErr);
    EXPECT_EQ(buffers, expected);
}

// The input has a single channel, so both outputs must take channel 0; the bypass has to duplicate
// it just as the engine does.
TEST_F(AdapterRender, MonoToStereoFeedsTheOneInputToBothChannels) {
    Instance a = make(fourCharCode("QTs1"));
    ASSERT_NE(a.engine, nullptr);
    for (bool bypassed : {false, true}) {
        setBypass(a, bypassed);
        auto in = ramp(1, 100, 3.0f);
        auto out = silence(2, 100);
        ASSERT_EQ(render(a, in, out, 100), noErr);
        EXPECT_EQ(out[0], in[0]) << bypassed;
        EXPECT_EQ(out[1], in[0]) << bypassed;
    }
}

class AdapterRenderWithoutInput : public AdapterFixture {
protected:
    // Static because its result goes to the base constructor, before the derived object exists.
    static EngineOptions options() {
        EngineOptions o;
        o.type = 0;
        return o;
    }
    AdapterRenderWithoutInput() : AdapterFixture(options()) {}
};

TEST_F(AdapterRenderWithoutInput, BypassedItOutputsSilence) {
    Instance a = make();
    int32_t on = 0;
    a.host->DiscreteToControl(1, 1, &on);
    a.host->SetControlValue(1, on);
    // The ramp starts at 1 and holds no zero, so input copied to the output would fail the check.
    auto in = ramp(2, 40, 1.0f);
    auto out = silence(2, 40);
    ASSERT_EQ(render(a, in, out, 40), noErr);
    for (const auto& channel : out)
        for (float v : channel)
            ASSERT_EQ(v, 0.0f);
}

} // namespace

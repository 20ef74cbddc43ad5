#include "host/support/AdapterFixture.h"

#include <atomic>
#include <thread>

using namespace host_test;

namespace {

using AdapterThreads = AdapterFixture;

// The host's audio thread renders while its main thread automates, edits and switches the
// bypass: the bypass flag and its reset hand-over are the only state the two share in the
// adapter, and every block is either the engine's or the input's.
TEST_F(AdapterThreads, RenderingWhileTheBypassAndControlsChange) {
    Instance a = make();
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::atomic<bool> mismatch{false};
    std::thread audio([&] {
        setRenderThread();
        std::vector<float> left(128), right(128), outLeft(128), outRight(128);
        for (int i = 0; i < 128; ++i) {
            left[size_t(i)] = float(i);
            right[size_t(i)] = -float(i);
        }
        const float* in[2] = {left.data(), right.data()};
        float* out[2] = {outLeft.data(), outRight.data()};
        while (!stop.load() || blocks.load() < 200) {
            if (a.host->Render(in, out, 128, nullptr, 0, nullptr) != noErr)
                mismatch.store(true);
            // Engine and bypass alike pass the input through unchanged.
            if (outLeft != left || outRight != right)
                mismatch.store(true);
            ++blocks;
        }
    });
    int32_t on = 0, off = 0;
    a.host->DiscreteToControl(1, 1, &on);
    a.host->DiscreteToControl(1, 0, &off);
    for (int i = 0; i < 2000; ++i) {
        a.host->SetControlValue(1, i % 3 == 0 ? on : off);
        a.host->SetControlValue(2, controlValueOf(a, 0, float(i % 100) / 100.0f));
        a.adapter->startControlChange(2);
        a.adapter->controlChange(2, float(i % 50) / 50.0f);
        a.adapter->endControlChange(2);
    }
    a.host->SetControlValue(1, on);
    int before = blocks.load();
    while (blocks.load() < before + 2)
        std::this_thread::yield();
    stop.store(true);
    audio.join();
    EXPECT_FALSE(mismatch.load());
    EXPECT_GE(a.engine->resets.load(), 1);
    // The reset the last update asked for ran on the audio thread.
    EXPECT_TRUE(a.engine->resetOnRenderThread.load());
}

} // namespace

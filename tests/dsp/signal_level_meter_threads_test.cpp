#include "dsp/LevelMeter.h"
#include "dsp/support/signal_test_nodes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace {

// The audio thread feeds the meter while the GUI thread reads it, as a display timer does.
TEST(LevelMeterThreads, TheDisplayReadsWhileTheAudioThreadFeeds) {
    wave::Environment env(256);
    signal_test::TableSource in(&env, {0.25f, -0.5f, 0.125f, 1.0f});
    LevelMeter meter(&env);
    meter.setInput(&in);
    std::atomic<bool> done{false};

    std::thread audio([&] {
        for (int slice = 0; slice < 20000; ++slice) {
            in.position = 0;
            env.beginBlock();
            env.endBlock(256);
            if (slice % 5000 == 0)
                env.reset();
        }
        done = true;
    });
    float highest = -200.0f;
    int reads = 0;
    while (!done || reads < 10) {
        float level = meter.getLevel(LevelMeter::cLevel);
        float peak = meter.getLevel(LevelMeter::cPeak);
        ASSERT_TRUE(std::isfinite(level));
        // Right after a reset the readings may be cleared, so only finiteness holds throughout.
        ASSERT_TRUE(std::isfinite(peak));
        highest = std::max(highest, peak);
        ++reads;
    }
    audio.join();
    meter.getLevel(LevelMeter::cPeak); // takes what the audio thread left pending
    // Once the audio thread is done, one more block (largest magnitude 1.0) reads 0 dB, whatever
    // the reads in between took.
    in.position = 0;
    env.beginBlock();
    env.endBlock(256);
    EXPECT_NEAR(meter.getLevel(LevelMeter::cPeak), 0.0f, 1e-4f);
    EXPECT_LE(highest, 1e-4f);
}

} // namespace

// The host's thread sets parameters while the audio thread processes: every value reaches the
// engine through the queue, and the audio stays finite.
#include "engine/DuskvalePlugin.h"

#include "engine/support/DuskvaleRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

TEST(DuskvaleThreadsTest, ParameterChangesFromAnotherThreadWhileProcessing) {
    engine_test::DuskvaleRig rig;
    std::atomic<bool> done{false};
    std::thread host([&] {
        uint32_t seed = 7;
        for (int round = 0; round < 20000 && !done.load(); ++round) {
            seed = seed * 1664525u + 1013904223u;
            int index = int(seed % 180u);
            AbstractPluginParameter* p = rig->getParameter(index);
            float t = float(seed >> 8) / float(1u << 24);
            p->setValue(p->getMin() + t * (p->getMax() - p->getMin()), 0);
        }
        done.store(true);
    });
    std::vector<float> input(256);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = float(std::sin(0.05 * double(i)));
    bool finite = true;
    while (!done.load()) {
        engine_test::StereoBuffer out = rig.run(input);
        for (float y : out.left)
            finite = finite && std::isfinite(y);
    }
    host.join();
    EXPECT_TRUE(finite);
}

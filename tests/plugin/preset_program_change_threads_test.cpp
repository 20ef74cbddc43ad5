// Program changes on an audio thread while the main thread rescans the store and reads the
// current preset: no program table is used after a rescan freed it, a change is never put off by
// a rescan, and the preset context's name is written only on the main thread.

#include "plugin/PresetContext.h"
#include "plugin/presets/PresetManager.h"
#include "plugin/support/PresetTestSupport.h"
#include "support/FileContents.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

using preset_test::Bytes;
using preset_test::PresetTestPlugin;

namespace {

TEST(PresetProgramChangeThreads, ProgramChangesWhileTheStoreIsRescanned) {
    TemporaryHome home;
    PresetTestPlugin plugin;
    std::string root = GenericPlugin::sPresetManager->getPath();
    std::set<std::string> names;
    for (int i = 0; i < 8; ++i) {
        std::string name = "p" + std::to_string(i);
        names.insert(name);
        writeFileBytes(root + name + ".qmp",
                       Bytes().tag("QDsk").i32(2).i32(1).f32(float(i)).data());
    }
    GenericPlugin::sPresetManager->initialize(root);

    std::atomic<bool> done{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        int program = 0;
        while (!done.load()) {
            plugin.receiveMidiMessage({0xC0, uint8_t(program), 0, 0});
            plugin.runBlock(32);
            program = (program + 3) % 8;
            ++blocks;
        }
        // The last change: p5, loaded in its own block whatever the main thread is doing.
        plugin.receiveMidiMessage({0xC0, 5, 0, 0});
        plugin.runBlock(32);
    });
    auto waitForBlocks = [&](int count) {
        int target = blocks.load() + count;
        while (blocks.load() < target)
            std::this_thread::yield();
    };
    waitForBlocks(1);
    int seen = 0;
    for (int step = 0; step < 300; ++step) {
        GenericPlugin::sPresetManager->initialize(root);
        const std::string& name = plugin.getPresetContext()->name.get();
        if (!name.empty()) {
            ASSERT_TRUE(names.count(name)) << name;
            ++seen;
        }
        if (step % 50 == 0)
            waitForBlocks(2);
    }
    done = true;
    audio.join();
    EXPECT_GT(seen, 0);
    EXPECT_EQ("p5", plugin.getPresetContext()->name.get());
    EXPECT_EQ(5.0f, plugin.values()[0]);
}

} // namespace

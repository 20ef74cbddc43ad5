// The preset context's modified mark between the audio thread (learned controllers and program
// changes set and clear it) and the main thread (host edits set it, loads clear it, the editor
// reads it): no data race, and its owner hears of every change on the main thread only.

#include "plugin/PresetContext.h"
#include "plugin/midi/ControllerMapping.h"
#include "plugin/presets/PresetManager.h"
#include "plugin/support/PresetTestSupport.h"
#include "support/FileContents.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using preset_test::Bytes;
using preset_test::PresetTestPlugin;

namespace {

// Counts the notifications and remembers whether one came from another thread than its own.
class MainThreadOwner : public PropertyOwner {
public:
    void propertyChange(const AbstractProperty*) override {
        ++changes;
        if (std::this_thread::get_id() != mainThread)
            fromOtherThread = true;
    }
    const std::thread::id mainThread = std::this_thread::get_id();
    int changes = 0;
    std::atomic<bool> fromOtherThread{false};
};

TEST(PresetContextThreads, TheModifiedMarkIsToldOnTheMainThreadOnly) {
    TemporaryHome home;
    PresetTestPlugin plugin;
    std::string root = GenericPlugin::sPresetManager->getPath();
    for (int i = 0; i < 4; ++i)
        writeFileBytes(root + "p" + std::to_string(i) + ".qmp",
                       Bytes().tag("QDsk").i32(2).i32(1).f32(float(i)).data());
    GenericPlugin::sPresetManager->initialize(root);
    GenericPlugin::sControllerMapping->setConnection(7, 1);
    MainThreadOwner owner;
    plugin.getPresetContext()->modified.setOwner(&owner);

    std::atomic<bool> done{false};
    std::thread audio([&] {
        uint8_t step = 0;
        while (!done.load()) {
            // A learned controller marks the preset modified, a program change clears the mark.
            plugin.receiveMidiMessage({0xB0, 7, uint8_t(step & 0x7F), 0});
            if (step % 3 == 0)
                plugin.receiveMidiMessage({0xC0, uint8_t(step % 4), 0, 8});
            plugin.runBlock(32);
            ++step;
        }
    });
    for (int i = 0; i < 2000; ++i) {
        PresetContext* context = plugin.getPresetContext();
        if (i % 2 == 0)
            context->modified = false;
        else
            plugin.getParameter(2)->setValue(float(i % 10), 0); // as a host edit
        if (i % 100 == 0)
            plugin.loadPresetWithName("p1");
        std::this_thread::yield();
    }
    done = true;
    audio.join();

    // The last word: a learned controller on the audio thread; the owner hears of it when the
    // main thread next looks.
    plugin.getPresetContext()->modified = false;
    int before = owner.changes;
    plugin.receiveMidiMessage({0xB0, 7, 100, 0});
    plugin.runBlock(32);
    EXPECT_EQ(before, owner.changes);
    EXPECT_TRUE(plugin.getPresetContext()->modified.get());
    EXPECT_EQ(before + 1, owner.changes);
    EXPECT_FALSE(owner.fromOtherThread.load());
    EXPECT_GT(owner.changes, 2);
    plugin.getPresetContext()->modified.setOwner(nullptr);
}

} // namespace

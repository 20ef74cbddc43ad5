// Program changes: bank and program numbers into the store, values from the store's last scan,
// and the hand-over of the preset's name and path from the audio thread to the main thread.

#include "plugin/PresetContext.h"
#include "plugin/presets/Preset.h"
#include "plugin/presets/PresetManager.h"
#include "plugin/support/PresetTestSupport.h"
#include "plugin/support/TestPlugin.h"
#include "support/FileContents.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

using preset_test::Bytes;
using preset_test::PresetTestPlugin;

namespace {

class PresetProgramChange : public ::testing::Test {
protected:
    void SetUp() override {
        root = GenericPlugin::sPresetManager->getPath();
        // 130 presets p000 ... p129 whose first value is the preset's number / 100.
        for (int i = 0; i < 130; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "p%03d.qmp", i);
            writeFileBytes(root + "Bank/" + name,
                           Bytes().tag("QDsk").i32(2).i32(1).f32(float(i) / 100).data());
        }
        GenericPlugin::sPresetManager->initialize(root);
        plugin.registerPluginAdapter(&adapter);
        plugin.setListener(&listener);
    }
    void TearDown() override { plugin.setListener(nullptr); }

    TemporaryHome home;
    PresetTestPlugin plugin;
    plugin_test::RecordingAdapter adapter;
    plugin_test::RecordingListener listener;
    std::string root;
};

TEST_F(PresetProgramChange, NumbersOutsideTheStoreAreRejected) {
    struct Case {
        int bank, program;
        const char* name; // the current preset afterwards
    };
    const Case cases[] = {
        {1, 1, "p129"},          {0, 0, "p000"},
        {1, 0, "p128"},          {0, 128, "p128"}, // a program of 128 does not spill over
        {0, -1, "p128"},         {-1, 5, "p128"},
        {INT_MAX, 0, "p128"},    {INT_MAX / 128 + 1, 0, "p128"},
        {16777215, 127, "p128"}, {1, 2, "p128"}, // beyond the list
    };
    for (const Case& c : cases) {
        plugin.receiveProgramChange(c.bank, c.program);
        EXPECT_EQ(c.name, plugin.getPresetContext()->name.get()) << c.bank << "/" << c.program;
    }
    EXPECT_EQ(1.28f, plugin.values()[0]);
}

TEST_F(PresetProgramChange, TheNameIsTakenOverOnTheMainThread) {
    plugin.getPresetContext()->modified = true;
    adapter.presetChanges = 0;
    listener.events.clear();
    plugin.receiveMidiMessage({0xC0, 3, 0, 0});
    plugin.runBlock();
    // The audio thread loaded the values, cleared the modified mark and told both sides.
    EXPECT_EQ(0.03f, plugin.values()[0]);
    EXPECT_EQ(1, adapter.presetChanges);
    EXPECT_EQ(std::make_pair(cEventPresetChange, 0), listener.events.back());
    PresetContext* context = plugin.getPresetContext();
    EXPECT_EQ("p003", context->name.get());
    EXPECT_EQ("Bank/p003.qmp", context->path.get());
    EXPECT_FALSE(context->modified.get());

    // A load on the main thread after a program change is the one that stays current.
    plugin.receiveProgramChange(0, 4);
    ASSERT_TRUE(plugin.loadPresetWithName("p007"));
    EXPECT_EQ("p007", plugin.getPresetContext()->name.get());
}

TEST_F(PresetProgramChange, AFileThatCannotBeLoadedChangesNothing) {
    writeFileBytes(root + "Bank/p000.qmp", Bytes().tag("QDsk").i32(2).i32(3).data());
    GenericPlugin::sPresetManager->initialize(root);
    plugin.getPresetContext()->name = "Before";
    adapter.presetChanges = 0;
    plugin.receiveProgramChange(0, 0);
    EXPECT_EQ("Before", plugin.getPresetContext()->name.get());
    EXPECT_EQ(0, adapter.presetChanges);
    EXPECT_EQ(1.0f, plugin.values()[0]);
}

// The values are those the store read when it scanned, never the file's at the time of the
// change (the audio thread touches no file): a file changed since is seen after the next scan,
// and one removed since still loads as it was.
TEST_F(PresetProgramChange, ValuesAreThoseOfTheLastScan) {
    writeFileBytes(root + "Bank/p002.qmp", Bytes().tag("QDsk").i32(2).i32(1).f32(7.0f).data());
    std::filesystem::remove(root + "Bank/p003.qmp");
    plugin.receiveProgramChange(0, 2);
    EXPECT_EQ(0.02f, plugin.values()[0]);
    plugin.receiveProgramChange(0, 3);
    EXPECT_EQ(0.03f, plugin.values()[0]);
    EXPECT_EQ("p003", plugin.getPresetContext()->name.get());

    GenericPlugin::sPresetManager->initialize(root);
    plugin.receiveProgramChange(0, 2);
    EXPECT_EQ(7.0f, plugin.values()[0]);
    plugin.receiveProgramChange(0, 3); // now p004
    EXPECT_EQ(0.04f, plugin.values()[0]);
    EXPECT_EQ("p004", plugin.getPresetContext()->name.get());
}

// A program change that was not taken over keeps the table it came from alive across rescans;
// the main thread then takes over the name of the preset that was loaded.
TEST_F(PresetProgramChange, AChangeOutlivesTheRescansAfterIt) {
    plugin.receiveProgramChange(0, 5);
    std::filesystem::remove_all(root + "Bank");
    GenericPlugin::sPresetManager->initialize(root);
    GenericPlugin::sPresetManager->initialize(root);
    EXPECT_EQ("p005", plugin.getPresetContext()->name.get());
    EXPECT_EQ("Bank/p005.qmp", plugin.getPresetContext()->path.get());
    plugin.receiveProgramChange(0, 5); // the store is empty now
    EXPECT_EQ(0.05f, plugin.values()[0]);
}

} // namespace

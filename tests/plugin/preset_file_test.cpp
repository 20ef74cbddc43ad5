// Preset files: the bytes a save writes, what each kind of file does to the parameters when it
// is loaded, the loaders, and the notifications around whole-plug-in loads and saves.

#include "plugin/PresetContext.h"
#include "plugin/presets/Preset.h"
#include "plugin/presets/PresetLoader.h"
#include "plugin/presets/PresetManager.h"
#include "plugin/presets/PresetValues.h"
#include "plugin/support/PresetTestSupport.h"
#include "plugin/support/TestPlugin.h"
#include "support/FileContents.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <unistd.h>

using preset_test::Bytes;
using preset_test::PresetTestPlugin;

namespace {

// Either kind of non-finite value makes a load refuse the whole file, even when a good value
// stands before it.
constexpr float cNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float cInfinity = std::numeric_limits<float>::infinity();

// Gives each test a plug-in of four parameters with an adapter and a listener that record what
// they are told. The parameters default to 1, 2, 3 and 4, and their upper limit is 10; the
// expected values below rest on both.
class PresetFile : public ::testing::Test {
protected:
    void SetUp() override {
        plugin.registerPluginAdapter(&adapter);
        plugin.setListener(&listener);
    }
    // The listener is declared after the plug-in and so is destroyed before it. Detaching it here
    // keeps the plug-in from holding a pointer to a dead object while it is torn down itself.
    void TearDown() override { plugin.setListener(nullptr); }
    std::string file(const std::string& name) { return home.path(name); }

    // Declared first, so that the home is there before the plug-in is constructed and goes only
    // after the plug-in has been destroyed.
    TemporaryHome home;
    PresetTestPlugin plugin{4};
    plugin_test::RecordingAdapter adapter;
    plugin_test::RecordingListener listener;
};

TEST_F(PresetFile, SaveWritesTagVersionCountAndValues) {
    PresetTestPlugin& p = plugin;
    p.setValues({0.5f, -2.0f, 10.0f, 0.0f});
    Preset preset(file("Saved.qmp"));
    // Saves through the parameter collection and passes the version by hand, so the test pins the
    // file layout alone and not what a whole-plug-in save does around it.
    ASSERT_TRUE(p.getParameters().savePreset(&preset, 2));
    // Integers and floats are little-endian: 0.5 is 0x3F000000 and is written 00 00 00 3F. The
    // header takes 12 bytes and four values take 16, so the file has 28 bytes and nothing after
    // the last value.
    const std::vector<uint8_t> expected = {
        'Q',  'D',  's',  'k',  2,    0,    0,    0,    4, 0, 0, 0, // tag, version, count
        0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0xC0,             // 0.5, -2
        0x00, 0x00, 0x20, 0x41, 0x00, 0x00, 0x00, 0x00,             // 10, 0
    };
    EXPECT_EQ(expected, readFileBytes(preset.getPath()));
}

struct LoadCase {
    const char* name;
    Bytes bytes;
    // What loadPreset returns. The cases that expect false also expect untouched parameters,
    // because a refused file must not be applied in part.
    bool result;
    std::vector<float> after; // the parameters afterwards; they start at 9, 9, 9, 9
};

TEST_F(PresetFile, WhatEachFileChanges) {
    // 9 is within the limits, is no parameter's default and occurs in none of the files, so a
    // parameter that was left alone cannot be taken for one that was loaded or reset.
    const std::vector<float> untouched = {9, 9, 9, 9};
    const std::vector<float> defaults = {1, 2, 3, 4};
    // The count is a promise the file has to keep: with a count of 6 and four values there is
    // enough for all four parameters, yet the load fails. A count below the number of parameters
    // is fine, so a count of 2 with 5 and 6 gives 5, 6, 3, 4. A finite value out of range is
    // clamped, 100 to 10, while an infinite one is refused rather than clamped.
    const LoadCase cases[] = {
        {"as many values as parameters",
         Bytes().tag("QDsk").i32(2).i32(4).f32(0.5f).f32(-1).f32(7).f32(-7),
         true,
         {0.5f, -1, 7, -7}},
        {"fewer values: the rest take their defaults",
         Bytes().tag("QDsk").i32(2).i32(2).f32(5).f32(6),
         true,
         {5, 6, 3, 4}},
        {"more values: the rest is ignored",
         Bytes().tag("QDsk").i32(2).i32(6).f32(1).f32(1).f32(1).f32(1).f32(8).f32(8),
         true,
         {1, 1, 1, 1}},
        {"values beyond the limits are clamped",
         Bytes().tag("QDsk").i32(2).i32(1).f32(100),
         true,
         {10, 2, 3, 4}},
        {"negative count: all defaults", Bytes().tag("QDsk").i32(2).i32(-5), true, defaults},
        {"count 0: all defaults", Bytes().tag("QDsk").i32(2).i32(0), true, defaults},
        {"wrong tag", Bytes().tag("QDel").i32(2).i32(1).f32(0), false, untouched},
        {"wrong version", Bytes().tag("QDsk").i32(1).i32(1).f32(0), false, untouched},
        {"truncated: fewer values than the count", Bytes().tag("QDsk").i32(2).i32(4).f32(1).f32(2),
         false, untouched},
        {"truncated inside a value", Bytes().tag("QDsk").i32(2).i32(1).f32(1).cut(1), false,
         untouched},
        {"truncated in the part that would be ignored",
         Bytes().tag("QDsk").i32(2).i32(6).f32(1).f32(1).f32(1).f32(1), false, untouched},
        {"no count", Bytes().tag("QDsk").i32(2), false, untouched},
        {"empty file", Bytes(), false, untouched},
        {"NaN value", Bytes().tag("QDsk").i32(2).i32(2).f32(1).f32(cNaN), false, untouched},
        {"infinite value", Bytes().tag("QDsk").i32(2).i32(1).f32(-cInfinity), false, untouched},
    };
    for (const LoadCase& c : cases) {
        plugin.setValues(untouched);
        plugin.getPresetContext()->name = "Before";
        // The block has to run before the records are cleared. Otherwise a notification still
        // queued from setValues could arrive later and be counted as one from the load.
        plugin.runBlock(); // drains the queue
        adapter.changes.clear();
        adapter.presetChanges = 0;
        listener.events.clear();
        // Each case writes to the same path, which is why a successful load is expected to leave
        // the name "Case", the file name without its extension.
        writeFileBytes(file("Case.qmp"), c.bytes.data());
        Preset preset(file("Case.qmp"));
        EXPECT_EQ(c.result, plugin.loadPreset(&preset)) << c.name;
        EXPECT_EQ(c.after, plugin.values()) << c.name;
        // A refused file must leave no trace: the old name stays, and neither the adapter nor the
        // listener hears of anything, not even of a preset change.
        if (!c.result) {
            EXPECT_EQ("Before", plugin.getPresetContext()->name.get()) << c.name;
            EXPECT_TRUE(adapter.changes.empty()) << c.name;
            EXPECT_EQ(0, adapter.presetChanges) << c.name;
            EXPECT_TRUE(listener.events.empty()) << c.name;
        } else {
            EXPECT_EQ("Case", plugin.getPresetContext()->name.get()) << c.name;
            EXPECT_EQ(1, adapter.presetChanges) << c.name;
        }
    }
    // Paths that give no readable file, first one that does not exist and then a folder, must make
    // the load return false.
    Preset missing(file("Missing.qmp"));
    EXPECT_FALSE(plugin.loadPreset(&missing));
    Preset folder(home.root());
    EXPECT_FALSE(plugin.loadPreset(&folder));
    // A file at the reader's bound is read, one past it is not (sparse: only the header written).
    for (uint64_t size : {PresetValues::cMaxFileBytes, PresetValues::cMaxFileBytes + 1}) {
        writeFileBytes(file("Large.qmp"), Bytes().tag("QDsk").i32(2).i32(1).f32(5).data());
        // Lengthening with truncate fills the file with zero bytes. The count of 1 is already met
        // by the value written, so the extra bytes do no harm and the size alone decides the
        // result.
        ASSERT_EQ(0, truncate(file("Large.qmp").c_str(), off_t(size)));
        Preset large(file("Large.qmp"));
        EXPECT_EQ(size <= PresetValues::cMaxFileBytes, plugin.loadPreset(&large)) << size;
    }
}

TEST_F(PresetFile, ALoadIsOneGroupedUpdateAndClearsTheModifiedMark) {
    writeFileBytes(file("A.qmp"), Bytes().tag("QDsk").i32(2).i32(2).f32(5).f32(6).data());
    Preset preset(file("A.qmp"));
    plugin.getPresetContext()->modified = true;
    ASSERT_TRUE(plugin.loadPreset(&preset));
    // An index of -1 stands for the parameters as a whole. Parameters 0 and 1 both move, from 1
    // and 2 to 5 and 6, but the adapter gets a single entry instead of one for each.
    EXPECT_EQ(std::vector<int>({-1}), adapter.changes);
    EXPECT_EQ(1, adapter.presetChanges);
    using Events = std::vector<std::pair<int, int>>;
    // The order counts too: the listener hears of the parameters first and of the preset change
    // after them.
    EXPECT_EQ(Events({{cEventParameterChange, -1}, {cEventPresetChange, 0}}), listener.events);
    EXPECT_FALSE(plugin.getPresetContext()->modified.get());
    // A single change after the load is enough to set the modified mark again.
    plugin.parameters[0]->setValue(1.5f, 0);
    EXPECT_TRUE(plugin.getPresetContext()->modified.get());

    // The same values again: nothing changes, so neither the adapter nor the editor hear of
    // parameters, but the preset change still follows.
    plugin.runBlock();
    // Puts parameter 0 back to the file's value, so the parameters stand at 5, 6, 3, 4, just what
    // the load will produce. The block and the clearing that follow remove the traces of this
    // change.
    plugin.parameters[0]->setValue(5.0f, 0);
    plugin.runBlock();
    adapter.changes.clear();
    listener.events.clear();
    ASSERT_TRUE(plugin.loadPreset(&preset));
    EXPECT_TRUE(adapter.changes.empty());
    EXPECT_EQ(Events({{cEventPresetChange, 0}}), listener.events);
}

TEST_F(PresetFile, TheBaseLoadRefusesAnotherVersion) {
    writeFileBytes(file("V1.qmp"), Bytes().tag("QDsk").i32(1).i32(1).f32(5).data());
    Preset preset(file("V1.qmp"));
    EXPECT_FALSE(plugin.loadPreset(&preset));
    // Here the caller names the version to expect, so the file that loadPreset has just refused,
    // since it expects 2, is accepted as version 1.
    EXPECT_TRUE(plugin.loadPresetWithVersion(&preset, 1));
    EXPECT_EQ(5.0f, plugin.values()[0]);
}

TEST_F(PresetFile, SaveMakesThePresetCurrentAndAddsItToTheStore) {
    // The path ends with a separator, so relative names can be appended to it directly.
    std::string root = GenericPlugin::sPresetManager->getPath();
    plugin.setValues({3, 3, 3, 3});
    Preset preset(root + "Sub/New.qmp");
    // A save does not create missing folders, so Sub has to exist beforehand.
    std::filesystem::create_directories(root + "Sub");
    ASSERT_TRUE(plugin.savePreset(&preset));
    PresetContext* context = plugin.getPresetContext();
    EXPECT_EQ("New", context->name.get());
    // For a preset below the store's root the context keeps the path relative to that root, not
    // the full path.
    EXPECT_EQ("Sub/New.qmp", context->path.get());
    EXPECT_FALSE(context->modified.get());
    EXPECT_EQ(1, adapter.presetChanges);
    EXPECT_EQ(std::make_pair(cEventPresetChange, 0), listener.events.back());
    // The lookup succeeds only because the save rescanned the store. The pointer belongs to the
    // store and is good until the next scan.
    Preset* stored = GenericPlugin::sPresetManager->findPresetByName("New");
    ASSERT_NE(nullptr, stored);
    // A save given a preset of the store itself survives the rescan that deletes it.
    plugin.setValues({4, 4, 4, 4});
    // This save rescans as well and deletes the object behind the pointer, so stored must not be
    // used after this line.
    ASSERT_TRUE(plugin.savePreset(stored));
    EXPECT_EQ("Sub/New.qmp", plugin.getPresetContext()->path.get());
}

TEST_F(PresetFile, AFailedSaveIsReportedAndChangesNothing) {
    plugin.getPresetContext()->name = "Current";
    // The mark is set first so that a save which cleared it before failing would be noticed.
    plugin.getPresetContext()->modified = true;
    listener.events.clear();
    Preset nowhere(file("missing folder/New.qmp"));
    EXPECT_FALSE(plugin.savePreset(&nowhere));
    std::filesystem::create_directories(file("Taken.qmp")); // a folder has the name
    Preset taken(file("Taken.qmp"));
    EXPECT_FALSE(plugin.savePreset(&taken));
    EXPECT_EQ("Current", plugin.getPresetContext()->name.get());
    EXPECT_TRUE(plugin.getPresetContext()->modified.get());
    EXPECT_EQ(0, adapter.presetChanges);
    EXPECT_TRUE(listener.events.empty());
}

TEST_F(PresetFile, ACustomLoaderMapsAnOlderLayout) {
    struct Case {
        Bytes bytes;
        std::vector<float> after; // a, b
        float target;
    };
    // Values go to the entries in the order they were added: parameter 0, then target, then
    // parameter 1. In the first case 7 and 0.25 fill the first two, and parameter 1 falls back to
    // its default, 2. In the second only 7 is there, so target falls back to 0.5 as well.
    const Case cases[] = {
        {Bytes().tag("QDel").i32(1).i32(2).f32(7).f32(0.25f), {7, 2}, 0.25f},
        {Bytes().tag("QDel").i32(1).i32(1).f32(7), {7, 2}, 0.5f},
        {Bytes().tag("QDel").i32(1).i32(3).f32(7).f32(0.25f).f32(-3), {7, -3}, 0.25f},
    };
    for (const Case& c : cases) {
        plugin.setValues({9, 9, 9, 9});
        // Starts at a value that is neither the default nor in a file, which shows that add itself
        // stores the default, before any load.
        float target = -1.0f;
        CustomPresetLoader loader(&plugin);
        loader.add(*plugin.parameters[0]);
        loader.add(&target, 0.5f);
        EXPECT_EQ(0.5f, target);
        loader.add(*plugin.parameters[1]);
        writeFileBytes(file("Old.qmp"), c.bytes.data());
        Preset preset(file("Old.qmp"));
        // Both the version and the tag come from the caller, so this loader can read files that
        // the plug-in's own load refuses.
        EXPECT_TRUE(loader.load(&preset, 1, "QDel"));
        EXPECT_EQ(c.after[0], plugin.values()[0]);
        EXPECT_EQ(c.after[1], plugin.values()[1]);
        EXPECT_EQ(c.target, target);
        EXPECT_EQ(9.0f, plugin.values()[2]); // no entry: untouched
    }
}

// Two sections with component presets of the same tag and version: only the count tells their
// files apart.
TEST_F(PresetFile, ACollectionWithAnExactCountRefusesAnotherCount) {
    ParameterCollection section(&plugin);
    section.registerParameter(plugin.parameters[1].get());
    section.registerParameter(plugin.parameters[2].get());
    // Without this, a file with one value or three could load as it does for the whole plug-in, by
    // filling up with defaults or ignoring the rest.
    section.setExactCount(true);
    for (int count : {1, 3}) {
        SCOPED_TRACE(count);
        Bytes bytes = Bytes().tag("QDsk").i32(1).i32(count);
        for (int i = 0; i < count; ++i)
            bytes.f32(5.0f);
        writeFileBytes(file("Other.section"), bytes.data());
        Preset other(file("Other.section"));
        plugin.setValues({9, 9, 9, 9});
        EXPECT_FALSE(section.loadPreset(&other, 1));
        EXPECT_EQ(std::vector<float>({9, 9, 9, 9}), plugin.values());
    }
    writeFileBytes(file("Own.section"), Bytes().tag("QDsk").i32(1).i32(2).f32(5).f32(6).data());
    Preset own(file("Own.section"));
    EXPECT_TRUE(section.loadPreset(&own, 1));
    // The two values go to the section's parameters in the order of registration, which are the
    // plug-in's 1 and 2. Parameters 0 and 3 lie outside the section and keep their 9.
    EXPECT_EQ(std::vector<float>({9, 5, 6, 9}), plugin.values());
}

TEST(PresetLoaders, ARangeOfEntriesFollowsTheParameterIndices) {
    PresetTestPlugin plugin(12);
    CustomPresetLoader loader(&plugin);
    // Covers three parameters in a row from index 7, so the first three values go to 7, 8 and 9.
    loader.add(*plugin.parameters[7], 3);
    loader.add(*plugin.parameters[11], 2); // index 12 names no parameter: its value is dropped
    // The entry without a parameter is counted too. It uses up the fifth value, -5, so values and
    // entries stay in step.
    EXPECT_EQ(5, loader.getNumParameters());
    TemporaryHome home;
    Bytes bytes = Bytes().tag("QDsk").i32(2).i32(5).f32(-1).f32(-2).f32(-3).f32(-4).f32(-5);
    writeFileBytes(home.path("R.qmp"), bytes.data());
    Preset preset(home.path("R.qmp"));
    EXPECT_TRUE(loader.load(&preset, 2));
    std::vector<float> values = plugin.values();
    // Parameter 10 has no entry and keeps its value (its default, 11, clamped to 10).
    EXPECT_EQ(std::vector<float>({-1, -2, -3, 10, -4}),
              std::vector<float>(values.begin() + 7, values.end()));
    EXPECT_EQ(7.0f, values[6]);
}

TEST(PresetLoaders, PluginVersionsCountParameters) {
    PresetTestPlugin plugin(12);
    // The parameter given is the last one of that version, and the count is its index plus one:
    // index 4 gives 5 parameters and index 11 gives 12. A version that was not defined gives -1.
    plugin.definePluginVersion(0, *plugin.parameters[4]);
    plugin.definePluginVersion(1, *plugin.parameters[11]);
    EXPECT_EQ(5, plugin.getNumParametersForVersion(0));
    EXPECT_EQ(12, plugin.getNumParametersForVersion(1));
    EXPECT_EQ(-1, plugin.getNumParametersForVersion(2));
    EXPECT_EQ(-1, plugin.getNumParametersForVersion(-1));
}

} // namespace

// The MIDI learn map: its file, its loads, and learning through the engine's default receivers.

#include "foundation/BinaryData.h"
#include "plugin/PresetContext.h"
#include "plugin/midi/ControllerMapping.h"
#include "plugin/support/PresetTestSupport.h"
#include "plugin/support/TestPlugin.h"
#include "support/FileContents.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using preset_test::Bytes;
using preset_test::PresetTestPlugin;

namespace {

using Connections = std::map<int, int>;

// Walks all controller numbers and keeps the connected ones, -1 meaning none, so that whole maps
// can be compared in one expectation.
Connections connectionsOf(const ControllerMapping& map) {
    Connections result;
    for (int c = 0; c < ControllerMapping::cNumControllers; ++c) {
        if (map.getParameterIndex(c) != -1)
            result[c] = map.getParameterIndex(c);
    }
    return result;
}

// Starts from an empty map, so nothing from earlier remains. The entries go in by rising
// controller number; a parameter listed twice would end up with the higher controller, because
// setConnection moves it.
void setConnections(ControllerMapping& map, const Connections& connections) {
    map.reset();
    for (const auto& [controller, parameter] : connections)
        map.setConnection(controller, parameter);
}

// Builds a map file independently of the class under test: the tag, a version, then one 32-bit
// entry for each controller from 0 to 126, with -1 where none is given. The version can be chosen
// so that tests can make files the loader has to refuse.
Bytes mapBytes(const Connections& connections, int version = 1) {
    Bytes bytes;
    bytes.tag("QMCM").i32(version);
    for (int c = 0; c < 127; ++c) {
        auto found = connections.find(c);
        bytes.i32(found == connections.end() ? -1 : found->second);
    }
    return bytes;
}

TEST(ControllerMappingFile, SavedBytes) {
    TemporaryHome home;
    ControllerMapping map;
    setConnections(map, {{0, 0}, {5, 12}, {126, 0x100000}});
    ASSERT_TRUE(map.saveToFile(home.path("Map.qmm")));
    std::vector<uint8_t> bytes = readFileBytes(home.path("Map.qmm"));
    // 4 bytes of tag, 4 of version and 127 entries of 4 bytes make 516.
    ASSERT_EQ(516u, bytes.size());
    // Numbers are stored low byte first, and the entry of controller c starts at byte 8 + 4 * c,
    // so controller 5 is at byte 28. These offsets are spelled out so that the layout does not
    // rest on mapBytes alone.
    EXPECT_EQ(std::vector<uint8_t>({'Q', 'M', 'C', 'M', 1, 0, 0, 0}),
              std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8));
    EXPECT_EQ(std::vector<uint8_t>({0, 0, 0, 0}),
              std::vector<uint8_t>(bytes.begin() + 8, bytes.begin() + 12)); // controller 0
    EXPECT_EQ(std::vector<uint8_t>({0xFF, 0xFF, 0xFF, 0xFF}),
              std::vector<uint8_t>(bytes.begin() + 12, bytes.begin() + 16)); // controller 1
    EXPECT_EQ(std::vector<uint8_t>({12, 0, 0, 0}),
              std::vector<uint8_t>(bytes.begin() + 28, bytes.begin() + 32)); // controller 5
    EXPECT_EQ(std::vector<uint8_t>({0, 0, 0x10, 0}),
              std::vector<uint8_t>(bytes.end() - 4, bytes.end())); // controller 126
    // Ties mapBytes to a file that was really saved; the load cases in the next test are built
    // with it.
    EXPECT_EQ(mapBytes({{0, 0}, {5, 12}, {126, 0x100000}}).data(), bytes);

    ControllerMapping loaded;
    EXPECT_TRUE(loaded.loadFromFile(home.path("Map.qmm")));
    EXPECT_EQ(connectionsOf(map), connectionsOf(loaded));
    // Saving does not create the missing folder; it reports failure.
    EXPECT_FALSE(map.saveToFile(home.path("missing/Map.qmm")));
}

TEST(ControllerMappingFile, WhatEachFileChanges) {
    // The map is not empty beforehand, so a refused load that wrongly cleared it would be noticed.
    const Connections before = {{3, 3}, {4, 8}};
    struct Case {
        const char* name;
        Bytes bytes;
        bool result;
        Connections after;
    };
    // A load either replaces the whole map or leaves it as it was. For a parameter listed twice,
    // the entries are read by rising controller number and the first one wins: 9 keeps parameter
    // 4, while 20 and 30 get nothing. That is the reverse of setConnection, where the latest call
    // wins.
    const Case cases[] = {
        {"a whole map", mapBytes({{10, 1}, {11, 2}}), true, {{10, 1}, {11, 2}}},
        {"an empty map", mapBytes({}), true, {}},
        {"entries below -1 read as unconnected", mapBytes({{10, -7}, {11, 2}}), true, {{11, 2}}},
        {"a second controller for one parameter is dropped",
         mapBytes({{20, 4}, {9, 4}, {30, 4}}),
         true,
         {{9, 4}}},
        {"wrong tag", Bytes().tag("QMCX").i32(1).i32(5), false, before},
        {"version 2", mapBytes({{10, 1}}, 2), false, before},
        {"version 0", mapBytes({{10, 1}}, 0), false, before},
        {"version -1", mapBytes({{10, 1}}, -1), false, before},
        {"cut short", mapBytes({{10, 1}}).cut(4), false, before},
        {"header only", Bytes().tag("QMCM").i32(1), false, before},
        {"empty", Bytes(), false, before},
    };
    TemporaryHome home;
    for (const Case& c : cases) {
        ControllerMapping map;
        setConnections(map, before);
        writeFileBytes(home.path("Map.qmm"), c.bytes.data());
        EXPECT_EQ(c.result, map.loadFromFile(home.path("Map.qmm"))) << c.name;
        EXPECT_EQ(c.after, connectionsOf(map)) << c.name;
    }
    ControllerMapping map;
    setConnections(map, before);
    EXPECT_FALSE(map.loadFromFile(home.path("missing.qmm")));
    // The path of a folder fails just like a missing file.
    EXPECT_FALSE(map.loadFromFile(home.root()));
    EXPECT_EQ(before, connectionsOf(map));
}

TEST(ControllerMappingFile, ConnectionsStayOneToOne) {
    ControllerMapping map;
    // Parameter 5 goes from controller 9 to 2, then controller 2 goes on to parameter 6. That
    // leaves 5 with no controller and 9 with no parameter.
    map.setConnection(9, 5);
    map.setConnection(2, 5); // the parameter moves
    map.setConnection(2, 6); // the controller changes parameter
    map.setConnection(3, 7);
    EXPECT_EQ(Connections({{2, 6}, {3, 7}}), connectionsOf(map));
    EXPECT_EQ(2, map.getControllerNumber(6));
    EXPECT_EQ(-1, map.getControllerNumber(5));
    // Unconnected controllers hold -1 themselves, so a plain search for -1 would find one of them.
    EXPECT_EQ(-1, map.getControllerNumber(-1));
    // The last valid controller is 126. Both calls must leave parameter 1 unconnected, which the
    // comparison after removeConnection confirms.
    map.setConnection(127, 1); // no such controller
    map.setConnection(-1, 1);
    EXPECT_EQ(-1, map.getParameterIndex(127));
    EXPECT_EQ(-1, map.getParameterIndex(-1));
    map.removeConnection(3);
    EXPECT_EQ(Connections({{2, 6}}), connectionsOf(map));
    map.reset();
    EXPECT_TRUE(connectionsOf(map).empty());
}

// Learning through the engine: MIDI in, the default receivers, the shared map.
class ControllerMappingLearn : public ::testing::Test {
public:
    void SetUp() override {
        // The map is static and shared by every plugin, so connections from an earlier test would
        // still be in it.
        map().reset();
        plugin.registerPluginAdapter(&adapter);
    }
    static ControllerMapping& map() { return *GenericPlugin::sControllerMapping; }
    // Sends one control change (status 0xB0 plus the channel) and then runs a block, because a
    // received message is decoded during processing and has no effect before that.
    void cc(int controller, int value, int channel = 0) {
        plugin.receiveMidiMessage(
            {uint8_t(0xB0 | channel), uint8_t(controller), uint8_t(value), 0});
        plugin.runBlock();
    }
    float value(int index) { return plugin.values()[size_t(index)]; }

    // Declared before the plugin, so that HOME already points into the temporary tree while the
    // plugin is constructed and until it has been destroyed.
    TemporaryHome home;
    PresetTestPlugin plugin{12};
    plugin_test::RecordingAdapter adapter;
};

TEST_F(ControllerMappingLearn, LearnTable) {
    struct Case {
        const char* name;
        Connections before;
        std::function<void(ControllerMappingLearn&)> steps;
        Connections after;
        std::map<int, float> values; // parameters moved; the others keep their defaults
    };
    // The steps mostly send 127 or 0, which put a parameter at the end of its range, 10 or -10.
    // The connections and the values are listed separately, since a controller can be learned
    // without the value having moved, or the reverse.
    const Case cases[] = {
        {"learn connects, and the same message moves the parameter",
         {},
         [](auto& t) {
             t.plugin.learnMidi(5);
             t.cc(7, 127);
         },
         {{7, 5}},
         {{5, 10.0f}}},
        {"re-learn: the parameter leaves its old controller",
         {{1, 5}},
         [](auto& t) {
             t.plugin.learnMidi(5);
             t.cc(7, 0);
         },
         {{7, 5}},
         {{5, -10.0f}}},
        {"steal: the controller leaves its old parameter",
         {{7, 5}},
         [](auto& t) {
             t.plugin.learnMidi(9);
             t.cc(7, 127);
         },
         {{7, 9}},
         {{9, 10.0f}}},
        {"learning ends after one controller",
         {},
         [](auto& t) {
             t.plugin.learnMidi(5);
             t.cc(7, 127);
             t.cc(8, 0);
         },
         {{7, 5}},
         {{5, 10.0f}}},
        {"disarmed before the message",
         {},
         [](auto& t) {
             t.plugin.learnMidi(5);
             // -1 disarms learning, so the message that follows finds neither an armed parameter
             // nor a connection.
             t.plugin.learnMidi(-1);
             t.cc(7, 127);
         },
         {},
         {}},
        {"a new learn replaces the armed one",
         {},
         [](auto& t) {
             t.plugin.learnMidi(5);
             t.plugin.learnMidi(6);
             t.cc(7, 127);
         },
         {{7, 6}},
         {{6, 10.0f}}},
        {"controller 127 and above are ignored; learning stays armed",
         {},
         [](auto& t) {
             t.plugin.learnMidi(5);
             t.cc(127, 127);
             // 200 is no valid MIDI data byte but fits in uint8_t, so it really is sent into the
             // plugin.
             t.cc(200, 127);
             t.cc(3, 0);
         },
         {{3, 5}},
         {{5, -10.0f}}},
        {"bank selects and all-notes-off are never learned",
         {},
         [](auto& t) {
             t.plugin.learnMidi(5);
             t.cc(0, 1);
             t.cc(32, 1);
             t.cc(123, 0);
             // Learning is still armed after the three skipped messages, so controller 4 gets the
             // parameter.
             t.cc(4, 127);
         },
         {{4, 5}},
         {{5, 10.0f}}},
        {"an unconnected controller does nothing",
         {{7, 5}},
         [](auto& t) { t.cc(9, 64); },
         {{7, 5}},
         {}},
        {"a connected controller on any channel",
         {{7, 2}},
         [](auto& t) { t.cc(7, 127, 15); },
         {{7, 2}},
         {{2, 10.0f}}},
    };
    for (const Case& c : cases) {
        // The cases share one plugin and one map, so each starts from default values, no armed
        // learn and its own connections.
        for (auto& parameter : plugin.parameters)
            parameter->setToDefault();
        // Begins with the defaults and overwrites only the parameters the case moves, so a stray
        // change to another parameter fails the case too.
        std::vector<float> expected = plugin.values();
        for (const auto& [index, value] : c.values)
            expected[size_t(index)] = value;
        // A learn left armed by an earlier case would take the first controller of this one.
        plugin.learnMidi(-1);
        setConnections(map(), c.before);
        c.steps(*this);
        EXPECT_EQ(c.after, connectionsOf(map())) << c.name;
        EXPECT_EQ(expected, plugin.values()) << c.name;
    }
}

TEST_F(ControllerMappingLearn, AControllerSpansTheParametersRange) {
    plugin.parameters[11]->setLimits(20.0f, 20000.0f, 1000.0f);
    map().setConnection(74, 11);
    // Changing the limits can move the value, which marks the preset and tells the adapter. Both
    // are cleared so that the checks see only the controller's effect.
    plugin.getPresetContext()->modified = false;
    adapter.changes.clear();
    // 127 is the top of the controller's range and must reach the maximum exactly, just as 0 must
    // reach the minimum.
    cc(74, 127);
    EXPECT_EQ(20000.0f, value(11));
    EXPECT_TRUE(plugin.getPresetContext()->modified.get());
    // Flags 0: the host adapter is told, as for an edit.
    EXPECT_EQ(std::vector<int>({11}), adapter.changes);
    cc(74, 0);
    EXPECT_EQ(20.0f, value(11));
}

} // namespace

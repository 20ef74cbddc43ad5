// MIDI through the engine: the queue, the decoder, and the default receivers with their
// channel property.

#include "plugin/PresetContext.h"
#include "plugin/midi/DefaultEventReceiver.h"
#include "plugin/midi/MidiDecoder.h"
#include "plugin/midi/MidiFunctions.h"
#include "plugin/presets/PresetManager.h"
#include "plugin/support/PresetTestSupport.h"
#include "support/FileContents.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using preset_test::PresetTestPlugin;

namespace {

using Log = std::vector<std::string>;

// Logs every call, prefixed with its name.
class LoggingReceiver : public DefaultChannelEventReceiver {
public:
    // The receiver borrows name, log and deleted, so all three must outlive it. With the default
    // null, nobody is told of its destruction.
    LoggingReceiver(const char* name, Log* log, GenericPlugin* plugin, bool* deleted = nullptr)
        : DefaultChannelEventReceiver(nullptr, plugin), name(name), log(log), deleted(deleted) {}
    ~LoggingReceiver() override {
        if (deleted)
            *deleted = true;
    }
    // Only the status byte is logged and both data bytes are dropped, so 0x90, 60, 0 appears as
    // "raw 144".
    void receiveRawMessage(int s, int, int) override { add("raw", s); }
    void receiveChannelPressure(float p) override { add("pressure", p); }
    void receiveKeyPressure(int n, float p) override { add("key", n, p); }
    void receiveControllerMessage(int c, int v, float n) override { add("cc", c, v, n); }
    void receiveNoteOff(int n, float v) override { add("off", n, v); }
    void receiveNoteOn(int n, float v) override { add("on", n, v); }
    void receivePitchWheelChange(float v) override { add("wheel", v); }
    void receiveProgramChange(int b, int p) override { add("program", b, p); }

private:
    // The fold over the comma operator appends the arguments from left to right, each converted to
    // double. Nine significant digits print whole numbers without a decimal point and still tell
    // neighbouring floats apart, so add("on", 64, 1.0f) on "omni" logs "omni.on 64 1".
    template <class... A> void add(const char* what, A... args) {
        std::string text = std::string(name) + "." + what;
        // The longest %.9g text, such as -1.23456789e-308, takes 16 characters, so it fits with
        // the leading space and the terminator.
        char buffer[32];
        ((std::snprintf(buffer, sizeof buffer, " %.9g", double(args)), text += buffer), ...);
        log->push_back(text);
    }
    const char* name;
    Log* log;
    bool* deleted;
};

class SystemLog : public MidiMessageReceiver {
public:
    explicit SystemLog(Log* log) : log(log) {}
    void receiveMidiMessage(const MidiMessage& m) override {
        log->push_back("system " + std::to_string(m.status));
    }
    Log* log;
};

class MidiReceivers : public ::testing::Test {
protected:
    // The cast is unchecked: it relies on the plugin's music event receiver being a
    // DefaultEventReceiver.
    DefaultEventReceiver& receiver() {
        return *static_cast<DefaultEventReceiver*>(plugin.getMusicEventReceiver());
    }
    // Queues the whole list before running a single block, so the log afterwards holds the effect
    // of every message in order.
    void send(std::initializer_list<MidiMessage> messages) {
        for (const MidiMessage& m : messages)
            plugin.receiveMidiMessage(m);
        plugin.runBlock();
    }

    // Members are built in this order, so the temporary home exists before the plugin is
    // constructed and is removed after it.
    TemporaryHome home;
    PresetTestPlugin plugin;
    // The log is destroyed before the plugin, so a LoggingReceiver the plugin still owns must not
    // write to it from its destructor.
    Log log;
};

// The explicit casts let callers pass plain ints, which the braces would otherwise reject as
// narrowing.
MidiMessage msg(int s, int d1 = 0, int d2 = 0) {
    return MidiMessage{uint8_t(s), uint8_t(d1), uint8_t(d2), 0};
}

TEST_F(MidiReceivers, DecodingTable) {
    struct Case {
        const char* name;
        std::vector<MidiMessage> messages;
        Log calls;
    };
    // Channels count from 1, so status 0x92 is channel 3, while index 0 is the omni receiver. The
    // wheel joins two 7-bit values, low part first: the centre is 64 * 128 = 8192, and 8192 /
    // 16383 - 0.5 gives about 3.05e-5 rather than 0. The bank is joined with the high part first:
    // 1 * 128 + 2 = 130.
    const Case cases[] = {
        {"note on with velocity 0 is a note off",
         {msg(0x90, 60, 0)},
         {"omni.raw 144", "omni.off 60 0"}},
        {"omni first, then the message's own channel",
         {msg(0x92, 64, 127)},
         {"omni.raw 146", "omni.on 64 1", "ch3.on 64 1"}},
        {"another channel reaches only omni",
         {msg(0x93, 64, 127)},
         {"omni.raw 147", "omni.on 64 1"}},
        {"note off velocity", {msg(0x80, 60, 127)}, {"omni.raw 128", "omni.off 60 1"}},
        {"key and channel pressure",
         {msg(0xA0, 61, 127), msg(0xD0, 0)},
         {"omni.raw 160", "omni.key 61 1", "omni.raw 208", "omni.pressure 0"}},
        {"pitch wheel: centre, top, bottom",
         {msg(0xE0, 0, 64), msg(0xE0, 127, 127), msg(0xE0, 0, 0)},
         {"omni.raw 224", "omni.wheel 3.05175781e-05", "omni.raw 224", "omni.wheel 0.5",
          "omni.raw 224", "omni.wheel -0.5"}},
        {"a controller", {msg(0xB0, 1, 127)}, {"omni.raw 176", "omni.cc 1 127 1"}},
        {"controller 123 is all notes off", {msg(0xB0, 123, 0)}, {"omni.raw 176", "omni.off 0 0"}},
        {"bank select MSB then LSB, then a program",
         {msg(0xB0, 0, 1), msg(0xB0, 32, 2), msg(0xC0, 5)},
         {"omni.raw 176", "omni.raw 176", "omni.raw 192", "omni.program 130 5"}},
        {"system messages: only a reset, to the system receiver",
         {msg(0xF8), msg(0xFF)},
         {"omni.raw 248", "omni.raw 255", "system 255"}},
        {"data bytes without a status", {msg(0x40, 1, 2)}, {"omni.raw 64"}},
    };
    SystemLog system(&log);
    LoggingReceiver* omni = new LoggingReceiver("omni", &log, &plugin);
    // Ownership of the heap object passes on here. The channel 3 and system receivers below are
    // locals and are only lent.
    receiver().setChannelEventReceiver(omni);
    LoggingReceiver channel3("ch3", &log, &plugin);
    receiver().channelReceivers[3] = &channel3;
    receiver().systemReceiver = &system;
    for (const Case& c : cases) {
        log.clear();
        // The decoder remembers the bank between messages, so the bank set by one case would
        // otherwise show up in the program changes of a later one.
        plugin.receiveMidiMessage(msg(0xB0, 0, 0)); // bank 0 again
        plugin.receiveMidiMessage(msg(0xB0, 32, 0));
        plugin.runBlock();
        // The two bank messages leave raw entries of their own, which must go before the case is
        // compared.
        log.clear();
        for (const MidiMessage& m : c.messages)
            plugin.receiveMidiMessage(m);
        plugin.runBlock();
        EXPECT_EQ(c.calls, log) << c.name;
    }
    log.clear();
    MidiDecoder::setGlobalEnabled(false);
    send({msg(0x92, 64, 127), msg(0xFF)});
    // The switch is shared by the whole process, so leaving it off would silence the tests that
    // run afterwards.
    MidiDecoder::setGlobalEnabled(true);
    EXPECT_TRUE(log.empty()); // not even the raw message
    // Both slots point at locals of this test and the plugin outlives them, so the pointers are
    // taken back first.
    receiver().channelReceivers[3] = nullptr;
    receiver().systemReceiver = nullptr;
}

TEST_F(MidiReceivers, TheChannelPropertyMovesTheChannelReceiver) {
    bool deleted = false;
    receiver().setChannelEventReceiver(new LoggingReceiver("r", &log, &plugin, &deleted));
    // Without a channel set, the receiver sits at index 0, the omni place.
    EXPECT_EQ(receiver().getChannelEventReceiver(), receiver().channelReceivers[0].get());
    receiver().midiChannel = 3;
    EXPECT_EQ(nullptr, receiver().channelReceivers[0].get());
    // Status 0x90 is channel 1 and finds nobody. The second message is on channel 3 and logs no
    // raw entry, since raw messages go to the omni receiver.
    send({msg(0x90, 60, 127), msg(0x92, 61, 127)});
    EXPECT_EQ(Log({"r.on 61 1"}), log);
    receiver().midiChannel = 17; // no such channel: it stays at 3
    receiver().midiChannel = -1;
    EXPECT_EQ(receiver().getChannelEventReceiver(), receiver().channelReceivers[3].get());

    // A new receiver takes the old one's place at the current channel; the old one is deleted.
    receiver().midiChannel = 3;
    receiver().setChannelEventReceiver(new LoggingReceiver("s", &log, &plugin));
    EXPECT_TRUE(deleted);
    log.clear();
    send({msg(0x92, 62, 127)});
    EXPECT_EQ(Log({"s.on 62 1"}), log);
}

TEST_F(MidiReceivers, TheDefaultReceiverSendsProgramChangesToTheEngine) {
    std::string root = GenericPlugin::sPresetManager->getPath();
    writeFileBytes(root + "a.qmp", preset_test::Bytes().tag("QDsk").i32(2).i32(1).f32(-3).data());
    writeFileBytes(root + "b.qmp", preset_test::Bytes().tag("QDsk").i32(2).i32(1).f32(-4).data());
    // The manager is initialized again after the files are written, so that it finds them;
    // programs then follow the order a, b.
    GenericPlugin::sPresetManager->initialize(root);
    // Status 0xC5 is channel 6, which is heard because the default receiver is still at omni.
    // Program 1 is the second preset.
    send({msg(0xC5, 1)});
    EXPECT_EQ(-4.0f, plugin.values()[0]);
    EXPECT_EQ("b", plugin.getPresetContext()->name.get());
    send({msg(0xB0, 32, 1), msg(0xC0, 0)}); // bank 1: no preset there
    EXPECT_EQ("b", plugin.getPresetContext()->name.get());
    // The bank stays selected until it is changed, so it has to go back to 0 before program 0
    // means "a" again.
    send({msg(0xB0, 32, 0), msg(0xC0, 0)});
    EXPECT_EQ("a", plugin.getPresetContext()->name.get());
}

TEST(MidiFunctions, ClassificationAndNoteFrequencies) {
    // 0xB5 splits into type 11 in the high four bits and 5 in the low four, which is channel 6
    // when counted from 1.
    MidiMessage cc = msg(0xB5, 74, 1);
    EXPECT_TRUE(isChannelMessage(cc));
    EXPECT_FALSE(isSystemMessage(cc));
    EXPECT_EQ(11, getChannelMessageType(cc));
    EXPECT_EQ(6, getChannel(cc));
    EXPECT_EQ(74, getControlChangeType(cc));
    EXPECT_TRUE(isSystemMessage(msg(0xFF)));
    EXPECT_EQ(15, getSystemMessageType(msg(0xFF)));
    EXPECT_FALSE(isChannelMessage(msg(0x7F)));
    EXPECT_FALSE(isChannelMessage(msg(0xF0)));
    // The tolerance is relative, about 0.0009 Hz at 440 Hz. Note 0 lies 69 semitones lower, at 440
    // * 2^(-69/12) = 8.1758 Hz.
    EXPECT_NEAR(440.0f, noteNumToFreq(69.0f), 440.0f * 2e-6f);
    EXPECT_NEAR(69.0f, freqToNoteNum(440.0f), 1e-4f);
    EXPECT_NEAR(8.175799f, noteNumToFreq(0.0f), 1e-6f);
    // Zero, negative and NaN frequencies have no usable logarithm, and note 0 is the agreed answer
    // for them.
    EXPECT_EQ(0.0f, freqToNoteNum(0.0f));
    EXPECT_EQ(0.0f, freqToNoteNum(-5.0f));
    EXPECT_EQ(0.0f, freqToNoteNum(std::nanf("")));
}

} // namespace

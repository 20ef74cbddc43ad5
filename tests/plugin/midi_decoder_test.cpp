/*
 * Feeds raw MIDI messages to the decoder and compares the resulting receiver calls as text.
 * Receivers sit in a table whose slot 0 is the omni receiver, and slot n serves MIDI channel n. A
 * decoded event goes to omni first and then to the channel's receiver if there is one. System
 * reset takes a separate route, and a static switch turns decoding off for all decoders.
 */
#include "plugin/midi/MidiDecoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Writes every call as text, prefixed with the receiver's name.
class TextReceiver : public AbstractChannelEventReceiver {
public:
    TextReceiver(const char* name, std::vector<std::string>* log)
        : AbstractChannelEventReceiver(nullptr), name(name), log(log) {}
    void receiveRawMessage(int s, int d1, int d2) override { add("raw", s, d1, d2); }
    void receiveChannelPressure(float p) override { add("pressure", p); }
    void receiveKeyPressure(int n, float p) override { add("key", n, p); }
    void receiveControllerMessage(int c, int v, float n) override { add("cc", c, v, n); }
    void receiveNoteOff(int n, float v) override { add("off", n, v); }
    void receiveNoteOn(int n, float v) override { add("on", n, v); }
    void receivePitchWheelChange(float v) override { add("wheel", v); }
    void receiveProgramChange(int b, int p) override { add("program", b, p); }

private:
    // The comma fold appends the arguments from left to right. The %g format prints whole floats
    // without decimals, so a full velocity appears as 1.
    template <class... A> void add(const char* what, A... args) {
        std::string text = std::string(name) + "." + what;
        char buffer[32];
        ((std::snprintf(buffer, sizeof buffer, " %g", double(args)), text += buffer), ...);
        log->push_back(text);
    }
    const char* name;
    std::vector<std::string>* log;
};

class SystemLog : public MidiMessageReceiver {
public:
    void receiveMidiMessage(const MidiMessage& m) override { statuses.push_back(m.status); }
    std::vector<int> statuses;
};

class Receivers : public AbstractMusicEventReceiver {
public:
    Receivers() : AbstractMusicEventReceiver(nullptr) {}
    void learn(int) override {}
};

// The messages of one case pass through the same decoder, so earlier ones can set up state for
// later ones.
struct Case {
    std::vector<MidiMessage> messages;
    std::vector<std::string> calls; // without the omni receiver's raw calls
};

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& p : parts)
        text += p + "; ";
    return text;
}

MidiMessage msg(int s, int d1 = 0, int d2 = 0) {
    return MidiMessage{uint8_t(s), uint8_t(d1), uint8_t(d2), 0};
}

// Seven-bit values are divided by 127, and a note-on with velocity 0 arrives as a note-off. The
// wheel is (d2 * 128 + d1) / 16383 - 0.5, so 64 * 128 = 8192 lands just above zero. Controllers 0
// and 32 yield no call but form the bank 1 * 128 + 2 = 130 for the program change. Controller 123
// becomes a note-off for note 0.
TEST(MidiDecoder, DecodesIntoOmniThenChannelReceiver) {
    const Case cases[] = {
        {{msg(0x90, 60, 0)}, {"omni.off 60 0"}},
        {{msg(0x91, 64, 127)}, {"omni.on 64 1", "ch2.on 64 1"}},
        {{msg(0x80, 60, 127)}, {"omni.off 60 1"}},
        {{msg(0xA0, 61, 127)}, {"omni.key 61 1"}},
        {{msg(0xD0, 127)}, {"omni.pressure 1"}},
        {{msg(0xE0, 0, 64)}, {"omni.wheel 3.05176e-05"}},
        {{msg(0xE0, 127, 127)}, {"omni.wheel 0.5"}},
        {{msg(0xE0, 0, 0)}, {"omni.wheel -0.5"}},
        {{msg(0xB0, 1, 127)}, {"omni.cc 1 127 1"}},
        {{msg(0xB0, 123, 0)}, {"omni.off 0 0"}},
        {{msg(0xB0, 0, 1), msg(0xB0, 32, 2), msg(0xC0, 5)}, {"omni.program 130 5"}},
        {{msg(0xF8)}, {}},
        {{msg(0x40, 1, 2)}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> log;
        TextReceiver omni("omni", &log);
        TextReceiver channel2("ch2", &log);
        Receivers receivers;
        receivers.channelReceivers[0] = &omni;
        // The low status nibble plus one selects the slot, so 0x91 reaches this receiver.
        receivers.channelReceivers[2] = &channel2;
        // A new decoder for each case keeps bank numbers from leaking into the next one.
        MidiDecoder decoder(&receivers);
        for (const MidiMessage& m : c.messages)
            decoder.receiveMidiMessage(m);
        std::vector<std::string> calls;
        int raw = 0;
        for (const std::string& entry : log) {
            // Only omni's raw calls are set aside; a raw call to the channel receiver would stay
            // in the list and fail the comparison.
            if (entry.rfind("omni.raw", 0) == 0)
                ++raw;
            else
                calls.push_back(entry);
        }
        EXPECT_EQ(joined(c.calls), joined(calls)) << joined(log);
        // Every message reaches omni raw, including 0xF8 and 0x40, which decode to nothing.
        EXPECT_EQ(int(c.messages.size()), raw);
    }
}

TEST(MidiDecoder, SystemResetReachesTheSystemReceiverOnly) {
    Receivers receivers;
    SystemLog system;
    MidiDecoder decoder(&receivers);
    decoder.receiveMidiMessage(msg(0xFF)); // no system receiver yet: nothing
    // The decoder looks up the system receiver when a message arrives, so one attached after
    // construction is still found.
    receivers.systemReceiver = &system;
    decoder.receiveMidiMessage(msg(0xFE));
    decoder.receiveMidiMessage(msg(0xFF));
    ASSERT_EQ(1u, system.statuses.size());
    EXPECT_EQ(0xFF, system.statuses[0]);
}

TEST(MidiDecoder, NothingWithoutReceiverOrWhileDisabled) {
    std::vector<std::string> log;
    TextReceiver omni("omni", &log);
    Receivers receivers;
    receivers.channelReceivers[0] = &omni;
    MidiDecoder none(nullptr);
    none.receiveMidiMessage(msg(0x90, 60, 100));
    MidiDecoder decoder(&receivers);
    MidiDecoder::setGlobalEnabled(false);
    decoder.receiveMidiMessage(msg(0x90, 60, 100));
    // The switch is static and would stay off for later tests in the same process if it were not
    // restored.
    MidiDecoder::setGlobalEnabled(true);
    EXPECT_TRUE(log.empty());
    decoder.receiveMidiMessage(msg(0x90, 60, 100));
    // One raw call and one note-on; while disabled, not even the raw call was made.
    EXPECT_EQ(2u, log.size());
}

} // namespace

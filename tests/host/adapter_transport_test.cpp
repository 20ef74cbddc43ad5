/*
 * Checks what a render call hands the engine besides audio: tempo, song position, MIDI and
 * parameter changes. The position and packet conversions are static and tested directly with
 * tables of cases. The remaining tests render blocks of 16 silent frames through a made instance
 * and read the counters and last values kept by the test engine and a listener. Tempo, position
 * and parameter changes have to arrive during bypass as well, when the engine itself does not
 * advance.
 */
#include "host/support/AdapterFixture.h"

#include "host/rtas/DigiRTASPluginAdapter.h"

#include <atomic>

using namespace host_test;

namespace {

// Bars and beats count from 1, and 960000 ticks make a quarter note whatever the meter.
struct PositionCase {
    long bars, beats;
    long long ticks;
    long numerator, denominator;
    float expected; // quarter notes
};

// In x/4 meters the position is the host's beat count as given; other meters count the same
// beats of their denominator, handed over as quarter notes.
TEST(SongPosition, CountsBeatsOfTheDenominatorAsQuarterNotes) {
    // A position is bars * numerator + (beats - 1), scaled by 4 / denominator, plus the ticks in
    // quarter notes. Bar 2, beat 3, 480000 ticks in 4/4 gives 8 + 2 + 0.5 = 10.5. In 6/8, bar 1,
    // beat 2, 240000 ticks gives (6 + 1) * 0.5 + 0.25 = 3.75. The bar number is not reduced by
    // one, so bar 1, beat 1 of 4/4 is 4 and not 0.
    const PositionCase cases[] = {
        {1, 1, 0, 4, 4, 4.0f},
        {2, 3, 480000, 4, 4, 10.5f},
        {1, 1, 0, 3, 4, 3.0f},
        {1, 2, 240000, 6, 8, 7.5f * 0.5f},
        {3, 1, 0, 7, 8, 21.0f * 0.5f},
        {1, 1, 0, 2, 2, 4.0f},
        {1, 1, 960000, 4, 4, 5.0f},
        {5, 2, 0, 4, 0, 21.0f}, // a meter without a denominator counts as x/4
    };
    for (const PositionCase& c : cases)
        EXPECT_EQ(DigiRTASPluginAdapter::songPosition(c.bars, c.beats, c.ticks, c.numerator,
                                                      c.denominator),
                  c.expected)
            << c.bars << " " << c.beats << " " << c.ticks << " " << c.numerator << "/"
            << c.denominator;
}

TEST(MidiPackets, BytesBeyondTheLengthReadAsZero) {
    struct Case {
        uint32_t length;
        uint8_t status, data1, data2;
    };
    // Length 2 drops the velocity although the packet's memory holds 100. Length 16 claims more
    // than the eight bytes given here, and still only the first three matter.
    const Case cases[] = {
        {0, 0, 0, 0}, {1, 0x90, 0, 0}, {2, 0x90, 60, 0}, {3, 0x90, 60, 100}, {16, 0x90, 60, 100}};
    for (const Case& c : cases) {
        SMIDIBufferedPacket packet{77, c.length, {0x90, 60, 100, 5, 6, 7, 8, 9}};
        MidiMessage message = DigiRTASPluginAdapter::midiMessage(packet);
        EXPECT_EQ(message.status, c.status) << c.length;
        EXPECT_EQ(message.data1, c.data1) << c.length;
        EXPECT_EQ(message.data2, c.data2) << c.length;
        // The time stamp is carried over whatever the length, even for an empty packet.
        EXPECT_EQ(message.sampleOffset, 77) << c.length;
    }
}

// Counts MIDI events alone, so other events posted during a block do not disturb the totals.
class CountingListener : public GenericPlugin::Listener {
public:
    void postEvent(int code, int) override {
        if (code == cEventMidiReceived)
            ++midiMessages;
    }
    std::atomic<int> midiMessages{0};
};

class AdapterTransport : public AdapterFixture {
protected:
    // Without a transport or packets the call passes null and 0, which is how a test asks for the
    // defaults. The buffers live only for the duration of the call.
    int32_t renderBlock(const Instance& a, const hostsdk::TransportState* transport,
                        const SMIDIBufferedPacket* packets = nullptr, int32_t count = 0) {
        float in[2][16] = {}, out[2][16] = {};
        const float* inputs[2] = {in[0], in[1]};
        float* outputs[2] = {out[0], out[1]};
        return a.host->Render(inputs, outputs, 16, packets, count, transport);
    }
    void setBypass(const Instance& a, bool on) {
        int32_t value = 0;
        a.host->DiscreteToControl(1, on ? 1 : 0, &value);
        ASSERT_EQ(a.host->SetControlValue(1, value), noErr);
    }
};

TEST_F(AdapterTransport, TheHostsTempoAndPositionReachTheEngineEveryBlock) {
    Instance a = make();
    auto* rtas = dynamic_cast<DigiRTASPluginAdapter*>(a.adapter);
    ASSERT_NE(rtas, nullptr);
    EXPECT_TRUE(rtas->hasMidiInput());
    EXPECT_TRUE(rtas->hasTransport());
    EXPECT_EQ(a.host->GetNumMidiInputs(), 1);
    // Bar 1, beat 2 and 240000 ticks in 6/8, which comes to 3.75 quarter notes.
    hostsdk::TransportState transport{4096, 97.5, 6, 8, 1, 2, 240000};
    for (bool bypassed : {false, true}) {
        setBypass(a, bypassed);
        int before = a.engine->syncs.load();
        ASSERT_EQ(renderBlock(a, &transport), noErr);
        // Exactly one sync per block, bypassed or not, so the engine's idea of tempo and position
        // does not go stale during bypass.
        EXPECT_EQ(a.engine->syncs.load(), before + 1);
        EXPECT_EQ(a.engine->syncedTempo.load(), 97.5f);
        EXPECT_EQ(a.engine->syncedPosition.load(), 3.75f);
    }
}

// A host without transport, or a process without MIDI, gets the defaults and no MIDI step.
TEST_F(AdapterTransport, WithoutTransportOrMidiTheDefaultsArePassed) {
    Instance connected = make();
    ASSERT_EQ(renderBlock(connected, nullptr), noErr);
    EXPECT_EQ(connected.engine->syncedTempo.load(), 120.0f);
    EXPECT_EQ(connected.engine->syncedPosition.load(), 0.0f);

    Instance a = make(fourCharCode("QTst"), hostsdk::cProcessWithoutMidi);
    ASSERT_NE(a.engine, nullptr);
    auto* rtas = dynamic_cast<DigiRTASPluginAdapter*>(a.adapter);
    EXPECT_FALSE(rtas->hasMidiInput());
    EXPECT_FALSE(rtas->hasTransport());
    EXPECT_EQ(a.host->GetNumMidiInputs(), 0);
    CountingListener listener;
    a.engine->setListener(&listener);
    // None of this may get through: if it were used, the tempo would be 90 and bar 3 of 4/4 would
    // give position 12.
    hostsdk::TransportState transport{0, 90.0, 4, 4, 3, 1, 0};
    SMIDIBufferedPacket note{0, 3, {0x90, 60, 100}};
    ASSERT_EQ(renderBlock(a, &transport, &note, 1), noErr);
    EXPECT_EQ(a.engine->syncedTempo.load(), 120.0f);
    EXPECT_EQ(a.engine->syncedPosition.load(), 0.0f);
    EXPECT_EQ(listener.midiMessages.load(), 0);
    a.engine->setListener(nullptr);
    release(a); // no log-out without a log-in
}

TEST_F(AdapterTransport, EveryPacketIsHandedOnTheEmptyOneToo) {
    Instance a = make();
    CountingListener listener;
    a.engine->setListener(&listener);
    // The lengths are 0, 1 and 3, so a total of three events proves that the empty packet was not
    // skipped.
    SMIDIBufferedPacket packets[3] = {{0, 0, {}}, {3, 1, {0xF8}}, {9, 3, {0x90, 60, 100}}};
    ASSERT_EQ(renderBlock(a, nullptr, packets, 3), noErr);
    EXPECT_EQ(listener.midiMessages.load(), 3);
    // A disconnected input hears nothing.
    ASSERT_EQ(a.host->SetMidiInputConnected(0, false), noErr);
    ASSERT_EQ(renderBlock(a, nullptr, packets, 3), noErr);
    // The total stays at 3 since the second block, sent to the disconnected input, adds nothing.
    EXPECT_EQ(listener.midiMessages.load(), 3);
    a.engine->setListener(nullptr);
}

// While bypassed, the host's control changes reach the parameters block by block, so none
// wait for the bypass to end to be applied all at once.
TEST_F(AdapterTransport, ChangesWhileBypassedAreAppliedAsTheyCome) {
    Instance a = make();
    ASSERT_EQ(renderBlock(a, nullptr), noErr);
    setBypass(a, true);
    ASSERT_EQ(renderBlock(a, nullptr), noErr);
    // Taken once the bypass is on, as the mark the engine must still stand at after the loop.
    uint64_t position = a.engine->getEnvironment()->getSamplePosition();
    for (int i = 1; i <= 3; ++i) {
        int before = a.engine->appliedChanges.load();
        // Sets 0.2, 0.4 and 0.6 in turn, so every block has a real change to apply.
        ASSERT_EQ(a.host->SetControlValue(2, controlValueOf(a, 0, 0.2f * float(i))), noErr);
        ASSERT_EQ(renderBlock(a, nullptr), noErr);
        // One more after each block; changes held back until the bypass ends would leave the count
        // where it was.
        EXPECT_EQ(a.engine->appliedChanges.load(), before + 1);
    }
    EXPECT_EQ(a.engine->getEnvironment()->getSamplePosition(), position);
}

} // namespace

/*
 * Tests how VoiceManager hands notes to voices and mixes them, and how UnisonMixer pans and sums
 * its sources. Fake voices log each note call as text, so a test presses and releases keys and
 * then compares the logs to see which voice was chosen and where its glide starts. Time comes from
 * a fake clock that moves only when a test sets it. The mixing tests pull blocks of constant
 * signals between beginBlock and endBlock, so expected samples can be worked out by hand.
 */
#include "dsp/UnisonMixer.h"
#include "dsp/VoiceManager.h"
#include "dsp/support/signal_test_nodes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using signal_test::ConstantSource;
using signal_test::TableSource;

namespace {

// The clock is handed over as a bare function, so its time lives at namespace scope. It is shared
// by the tests, and SetUp puts it back to zero.
int64_t fakeMicroseconds = 0;
int64_t fakeClock() {
    return fakeMicroseconds;
}

// A voice that records what the manager asks of it.
class FakeVoice : public NoteVoice {
public:
    FakeVoice(wave::Environment* env, float amplitude, float left, float right)
        : amplitudeSource(env, amplitude), left(env, left), right(env, right), gain(env) {
        // The gain is filled for the largest block the environment allows, so it is valid for
        // whatever length is asked for.
        float* g = gain.getData();
        for (int i = 0; i < env->getMaxBlockSize(); ++i)
            g[i] = 0.5f;
    }
    bool isFree() override { return free; }
    wave::Producer* getAmplitude() override { return &amplitudeSource; }
    // Recording the flags shows both whether the manager asked this voice at all and with which
    // kind of call.
    const float* produceGain(int, int flags) override {
        gainFlags.push_back(flags);
        return gain.getData();
    }
    wave::Producer* getOutput(int channel) override { return channel == 0 ? &left : &right; }
    bool isKeyDown() override { return down; }
    void noteOn(float note, int start, float velocity) override {
        // The text holds the note, the note the glide starts from, and the velocity cut to three
        // characters: 0.8 prints as 0.800000 and is logged as 0.8. Equal note and start mean no
        // glide.
        calls.push_back("on " + std::to_string(int(note)) + " from " + std::to_string(start) +
                        " v " + std::to_string(velocity).substr(0, 3));
        free = false;
        down = true;
    }
    // The voice stays not free after a note off, like one still sounding its release. Tests that
    // need it free set the flag themselves.
    void noteOff(float) override {
        calls.push_back("off");
        down = false;
    }

    ConstantSource amplitudeSource;
    ConstantSource left;
    ConstantSource right;
    wave::Block gain;
    bool free = true;
    bool down = false;
    std::vector<std::string> calls;
    std::vector<int> gainFlags;
};

class VoiceManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        fakeMicroseconds = 0;
        setMicrosecondClock(&fakeClock);
        manager = std::make_unique<VoiceManager>(&env, 2);
        for (int i = 0; i < 4; ++i) {
            // The voices get amplitudes 1, 2, 3 and 4, which tells them apart in a mix. The
            // manager receives plain pointers while the fixture keeps ownership.
            voices.push_back(std::make_unique<FakeVoice>(&env, 1.0f + float(i), 1.0f, -1.0f));
            manager->registerNoteVoice(voices.back().get());
        }
    }
    // The manager goes first, while its voices and the fake clock are still there.
    void TearDown() override {
        manager.reset();
        setMicrosecondClock(nullptr);
    }
    // Widening to 64 bits before multiplying keeps large times from overflowing int.
    void at(int milliseconds) { fakeMicroseconds = int64_t(milliseconds) * 1000; }

    // Declared first and so destroyed last, because the voices and the manager are built with a
    // pointer to it.
    wave::Environment env{256};
    std::vector<std::unique_ptr<FakeVoice>> voices;
    std::unique_ptr<VoiceManager> manager;
};

TEST_F(VoiceManagerTest, UsesOnlyAsManyVoicesAsThePolyphony) {
    manager->polyphony = 2;
    EXPECT_EQ(manager->getActiveVoiceCount(), 2);
    manager->keyDown(60, 1.0f);
    manager->keyDown(62, 1.0f);
    manager->keyDown(64, 1.0f); // steals the first
    // The stolen voice is told to release its old note before it gets the new one.
    EXPECT_EQ(voices[0]->calls,
              (std::vector<std::string>{"on 60 from 60 v 1.0", "off", "on 64 from 64 v 1.0"}));
    EXPECT_EQ(voices[1]->calls.size(), 1u);
    EXPECT_TRUE(voices[2]->calls.empty());
    // Raising the polyphony brings in voice 2, which was idle until now, so nothing is stolen.
    manager->polyphony = 3;
    manager->keyDown(65, 1.0f);
    EXPECT_EQ(voices[2]->calls, (std::vector<std::string>{"on 65 from 65 v 1.0"}));
}

TEST_F(VoiceManagerTest, StealsAReleasedVoiceBeforeTheOldestHeldOne) {
    manager->polyphony = 3;
    manager->keyDown(60, 1.0f);
    manager->keyDown(62, 1.0f);
    manager->keyDown(64, 1.0f);
    manager->keyUp(62, 0.5f);
    EXPECT_FALSE(manager->isDown(62));
    EXPECT_TRUE(manager->isDown(60));
    // Voice 1 is released but still not free, and it is taken ahead of voice 0, which is older but
    // held.
    manager->keyDown(65, 1.0f);
    EXPECT_EQ(voices[1]->calls.back(), "on 65 from 65 v 1.0");
    manager->keyDown(67, 1.0f); // all held: the oldest start, 60
    EXPECT_EQ(voices[0]->calls.back(), "on 67 from 67 v 1.0");
}

// Keys 10 ms apart count as one chord, and each starts on its own pitch. The 150 ms before the
// last key make it glide, from 67 as the newest note.
TEST_F(VoiceManagerTest, AChordDoesNotGlideButALaterKeyGlidesFromItsNewestNote) {
    at(1000);
    manager->keyDown(60, 1.0f);
    at(1010);
    manager->keyDown(64, 1.0f);
    at(1020);
    manager->keyDown(67, 1.0f);
    at(1170);
    manager->keyDown(72, 1.0f);
    EXPECT_EQ(voices[0]->calls[0], "on 60 from 60 v 1.0");
    EXPECT_EQ(voices[1]->calls[0], "on 64 from 64 v 1.0");
    EXPECT_EQ(voices[2]->calls[0], "on 67 from 67 v 1.0");
    EXPECT_EQ(voices[3]->calls[0], "on 72 from 67 v 1.0");
    // 67 left the history; each note is in it once.
    std::vector<int> notes;
    for (const VoiceManager::NoteEvent& event : manager->getNoteHistory())
        notes.push_back(event.note);
    EXPECT_EQ(notes, (std::vector<int>{60, 64, 72}));
}

TEST_F(VoiceManagerTest, LegatoGlidesOnlyFromAHeldNote) {
    manager->portamentoMode = 1;
    at(0);
    manager->keyDown(60, 1.0f);
    manager->keyUp(60, 1.0f);
    at(500);
    manager->keyDown(64, 1.0f); // 60 is no longer held: no glide
    EXPECT_EQ(voices[1]->calls.back(), "on 64 from 64 v 1.0");
    at(1000);
    manager->keyDown(67, 1.0f); // 64 is held
    EXPECT_EQ(voices[2]->calls.back(), "on 67 from 64 v 1.0");
}

// Note 0 stands for all notes here. The two voices that never played must get the release too.
TEST_F(VoiceManagerTest, KeyUpZeroReleasesEveryVoice) {
    manager->keyDown(60, 1.0f);
    manager->keyDown(62, 1.0f);
    manager->keyUp(0, 0.3f);
    for (const auto& voice : voices)
        EXPECT_EQ(voice->calls.back(), "off");
}

TEST_F(VoiceManagerTest, MonophonicReturnsToTheKeyStillHeld) {
    manager->mode = 0;
    manager->portamentoMode = 1;
    manager->keyDown(57, 1.0f); // A: the only held note glides from itself
    manager->keyDown(59, 0.8f); // B
    manager->keyUp(59, 0.5f);
    manager->keyUp(57, 0.5f);
    // The leading off comes from setting the mode. A key pressed while another is held arrives
    // with start 0 and no off before it. Releasing 59 plays 57 again with its original velocity of
    // 1.0, not the release velocity, and only the last key up sends off.
    EXPECT_EQ(voices[0]->calls,
              (std::vector<std::string>{"off", "on 57 from 57 v 1.0", "on 59 from 0 v 0.8",
                                        "on 57 from 0 v 1.0", "off"}));
    for (size_t i = 1; i < voices.size(); ++i)
        EXPECT_EQ(voices[i]->calls, (std::vector<std::string>{"off"})); // from the mode change
}

TEST_F(VoiceManagerTest, SwitchingTheModeReleasesAllVoices) {
    manager->keyDown(60, 1.0f);
    manager->keyDown(62, 1.0f);
    manager->mode = 0;
    EXPECT_FALSE(manager->isDown(60));
    EXPECT_FALSE(manager->isDown(62));
    EXPECT_TRUE(manager->getHeldNotes().empty());
}

TEST_F(VoiceManagerTest, TheNoteListsStayWithinTheirRoom) {
    // An unchanged capacity after 300 keys shows that the history never had to reallocate.
    const size_t capacity = manager->getNoteHistory().capacity();
    at(0); // one chord: no key takes an older one out of the history
    // The history keeps each note once, so overfilling its 128 places takes more than 128
    // different numbers, even beyond the MIDI range.
    for (int note = 1; note <= 300; ++note)
        manager->keyDown(note, 1.0f);
    EXPECT_EQ(manager->getNoteHistory().size(), 128u);
    EXPECT_EQ(manager->getNoteHistory().capacity(), capacity);
    manager->mode = 0;
    for (int note = 1; note <= 300; ++note)
        manager->keyDown(note, 1.0f);
    EXPECT_EQ(manager->getHeldNotes().size(), 128u);
    // When the list is full the newest key is still the one at the end, so older ones make way.
    EXPECT_EQ(manager->getHeldNotes().back(), 300);
}

TEST_F(VoiceManagerTest, MixesTheSoundingVoices) {
    manager->keyDown(60, 1.0f); // voice 0: amplitude 1
    manager->keyDown(62, 1.0f); // voice 1: amplitude 2
    env.beginBlock();
    // Pulling output 0 also produces output 1, whose block is then read without a pull of its own.
    // The order matters.
    const float* out0 = manager->getOutput(0)->pull(64, wave::cNormalPull)->getData();
    const float* out1 = manager->getOutput(1)->getCurrentBlock()->getData();
    // Each voice adds its channel signal times amplitude times gain: 1 * 1 * 0.5 + 1 * 2 * 0.5 =
    // 1.5. The right signals are -1, hence the negated sum.
    EXPECT_FLOAT_EQ(out0[63], 1.0f * 0.5f + 2.0f * 0.5f);
    EXPECT_FLOAT_EQ(out1[63], -(1.0f * 0.5f + 2.0f * 0.5f));
    env.endBlock(64);
    EXPECT_TRUE(voices[2]->gainFlags.empty()); // free voices are not asked

    for (auto& voice : voices)
        voice->free = true;
    env.beginBlock();
    out0 = manager->getOutput(0)->pull(64, wave::cNormalPull)->getData();
    EXPECT_EQ(out0[0], 0.0f);
    EXPECT_EQ(out0[63], 0.0f);
    env.endBlock(64);

    voices[0]->free = false;
    env.beginBlock();
    // Flags given to produceAll must reach the voice's gain unchanged.
    manager->produceAll(64, wave::cMuteCall);
    EXPECT_EQ(voices[0]->gainFlags.back(), int(wave::cMuteCall));
}

TEST(UnisonMixer, PansEachSourceAndSkipsSilentOnes) {
    wave::Environment env(256);
    ConstantSource left(&env, 1.0f), right(&env, 0.5f), gain(&env, 2.0f), silence(&env, 0.0f),
        unusedGain(&env, 1.0f);
    UnisonMixer mixer(&env, 4);
    env.beginBlock();
    // With no sources the mixer returns the environment's shared silent block itself, so pointers
    // are compared, not samples.
    EXPECT_EQ(mixer.getOutput(0)->pull(64, wave::cNormalPull), env.getSilentBlock());
    env.endBlock(64);

    mixer.addSource(&gain, &left, &right, -0.5f); // full left, half right
    mixer.addSource(&unusedGain, &silence, &silence, 0.0f);
    mixer.addSource(&gain, &left, &right, 0.5f); // half left, full right
    env.beginBlock();
    const float* out0 = mixer.getOutput(0)->pull(64, wave::cNormalPull)->getData();
    const float* out1 = mixer.getOutput(1)->getCurrentBlock()->getData();
    // A pan of -0.5 keeps the left side whole and halves the right, and 0.5 does the reverse. Left
    // is 2 * 1 * 1 + 2 * 1 * 0.5 = 3, right is 0.5 + 1 = 1.5.
    EXPECT_FLOAT_EQ(out0[63], 2.0f * 1.0f * 1.0f + 2.0f * 1.0f * 0.5f);
    EXPECT_FLOAT_EQ(out1[63], 2.0f * 0.5f * 0.5f + 2.0f * 0.5f * 1.0f);
    // A source whose channels are both silent is skipped before its gain is produced, which saves
    // that work.
    EXPECT_EQ(unusedGain.produceCount, 0);
    env.endBlock(64);

    mixer.clearAll();
    mixer.addSource(&unusedGain, &silence, &silence, 0.0f);
    env.beginBlock();
    EXPECT_EQ(mixer.getOutput(1)->pull(64, wave::cNormalPull), env.getSilentBlock());
}

} // namespace

// The MIDI sources take the decoder's scaled values, clamped to their limits.
#include "engine/DuskvalePlugin.h"

#include "dsp/graph/FloatParameterSource.h"
#include "engine/support/DuskvaleRig.h"

#include <gtest/gtest.h>

using engine_test::DuskvaleRig;

namespace {

// One row of the table: the three message bytes, the source to look at afterwards, and the value
// that source must hold. A note-on feeds more than one source, so the same message can appear in
// two rows with different sources.
struct MidiCase {
    uint8_t status;
    uint8_t data1;
    uint8_t data2;
    DuskvalePlugin::Source source;
    float expected;
};

} // namespace

class DuskvaleMidiSource : public ::testing::TestWithParam<MidiCase> {};

// The message is handed over first and takes effect in the next processed block, so the value is
// read only after that block. The check reads the parameter's target, which does not depend on any
// ramp towards it.
TEST_P(DuskvaleMidiSource, ValueFromTheMessage) {
    const MidiCase c = GetParam();
    DuskvaleRig rig;
    rig.silence(256);
    rig->receiveMidiMessage(MidiMessage{c.status, c.data1, c.data2, 0});
    rig.silence(256);
    EXPECT_FLOAT_EQ(rig->getMidiSource(c.source)->parameter.getTarget(), c.expected);
}

// Keyboard track is (note - 48) / 120, so 60 gives 0.1 and 1 gives -47 / 120; note 127 would give
// 0.658 and is held at 0.6. Pitch bend is (data1 + 128 * data2) / 16383 - 0.5, so the centre,
// 8192, lands just above zero.
INSTANTIATE_TEST_SUITE_P(
    Table, DuskvaleMidiSource,
    ::testing::Values(
        MidiCase{0x90, 60, 100, DuskvalePlugin::cSourceVelocity, 0.5f}, // limited to 0.5
        MidiCase{0x90, 60, 64, DuskvalePlugin::cSourceVelocity, 0.5f},
        MidiCase{0x90, 60, 1, DuskvalePlugin::cSourceVelocity, 0.0078740157f},
        MidiCase{0x90, 60, 100, DuskvalePlugin::cSourceKeyboardTrack, 0.1f},
        MidiCase{0x90, 48, 100, DuskvalePlugin::cSourceKeyboardTrack, 0.0f},
        MidiCase{0x90, 1, 100, DuskvalePlugin::cSourceKeyboardTrack, -0.39166668f},
        MidiCase{0x90, 120, 100, DuskvalePlugin::cSourceKeyboardTrack, 0.6f},
        MidiCase{0x90, 127, 100, DuskvalePlugin::cSourceKeyboardTrack, 0.6f},
        MidiCase{0xE0, 0, 0, DuskvalePlugin::cSourcePitchBend, -0.5f},
        MidiCase{0xE0, 127, 127, DuskvalePlugin::cSourcePitchBend, 0.5f},
        MidiCase{0xE0, 0, 64, DuskvalePlugin::cSourcePitchBend, 3.0517578e-05f},
        MidiCase{0xB0, 1, 127, DuskvalePlugin::cSourceModWheel, 1.0f},
        MidiCase{0xB0, 1, 64, DuskvalePlugin::cSourceModWheel, 64.0f / 127.0f},
        MidiCase{0xB0, 2, 64, DuskvalePlugin::cSourceModWheel, 0.0f}, // only controller 1
        MidiCase{0xD0, 64, 0, DuskvalePlugin::cSourceAftertouch, 64.0f / 127.0f},
        MidiCase{0xA0, 60, 127, DuskvalePlugin::cSourceAftertouch, 1.0f}));

TEST(DuskvaleMidiTest, NoteZeroReleasesAllNotesAndLeavesTheSources) {
    DuskvaleRig rig;
    rig->receiveMidiMessage(MidiMessage{0x90, 60, 100, 0});
    rig->receiveMidiMessage(MidiMessage{0x90, 62, 100, 0});
    rig.silence(256);
    EXPECT_EQ(rig->getHeldNoteCount(), 2);
    rig->receiveMidiMessage(MidiMessage{0x90, 0, 10, 0});
    rig.silence(256);
    EXPECT_EQ(rig->getHeldNoteCount(), 0);
    // The last real note, 62, still counts: 62 - 48 is 14 steps of 1/120. Had note 0 been taken as
    // a pitch, the value would be negative.
    EXPECT_FLOAT_EQ(rig->getMidiSource(DuskvalePlugin::cSourceKeyboardTrack)->parameter.getTarget(),
                    14 * 0.008333334f);
}

TEST(DuskvaleMidiTest, ReceiveMidiAtIndexOneDropsMessages) {
    DuskvaleRig rig;
    // Index 1 switches reception off. The block that follows applies the switch before the message
    // arrives.
    rig.set(rig->receiveMidi, 1.0f);
    rig.silence(256);
    rig->receiveMidiMessage(MidiMessage{0xB0, 1, 127, 0});
    rig.silence(256);
    EXPECT_EQ(rig->getMidiSource(DuskvalePlugin::cSourceModWheel)->parameter.getTarget(), 0.0f);
    EXPECT_EQ(rig->receiveMidi.getValueAsString(), "Disabled");
}

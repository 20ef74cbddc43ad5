#pragma once

#include "plugin/MidiMessage.h"

// Classifying a message by its status byte.
inline bool isChannelMessage(const MidiMessage& m) {
    return m.status >= 0x80 && m.status <= 0xEF;
}
inline bool isSystemMessage(const MidiMessage& m) {
    return m.status >= 0xF0;
}
// 8 note off, 9 note on, 10 key pressure, 11 control change, 12 program change, 13 channel
// pressure, 14 pitch wheel.
inline int getChannelMessageType(const MidiMessage& m) {
    return m.status >> 4;
}
inline int getChannel(const MidiMessage& m) { // 1..16
    return (m.status & 0x0F) + 1;
}
inline int getSystemMessageType(const MidiMessage& m) {
    return m.status & 0x0F;
}
inline int getControlChangeType(const MidiMessage& m) { // the controller number
    return m.data1;
}

// The frequency in Hz of a MIDI note number (69 gives 440 Hz), and back; 0 for a frequency
// that is not above 0.
float noteNumToFreq(float note);
float freqToNoteNum(float frequency);

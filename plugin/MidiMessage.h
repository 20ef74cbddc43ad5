#pragma once

#include <cstdint>

// One MIDI message of a host block. A data byte the message lacks is 0.
struct MidiMessage {
    uint8_t status = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;
    int32_t sampleOffset = 0; // the position within the current host block
};

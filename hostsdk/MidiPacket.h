#pragma once

// One MIDI event as the host buffers it for a block: 16 bytes.

#include <cstdint>

struct SMIDIBufferedPacket {
    uint32_t fTime;         // sample offset within the block
    uint32_t fLength;       // valid bytes of fData
    unsigned char fData[8]; // message bytes; only the first three are ever read
};
static_assert(sizeof(SMIDIBufferedPacket) == 16);

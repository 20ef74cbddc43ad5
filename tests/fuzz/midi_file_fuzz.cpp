// libFuzzer target: any bytes as a Standard MIDI File handed to plughost --midi. The reader
// refuses what it cannot read with an error, never reads beyond the bytes, and what it keeps
// lies in time order before the end it was given.

#include "fuzz/support/FuzzHome.h"
#include "tools/plughost/HostError.h"
#include "tools/plughost/readers/MidiFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr long long cEnd = 48000LL * 3600;
    try {
        std::vector<plughost::TimedMidiEvent> events =
            plughost::parseMidiFile(data, size, 48000, cEnd);
        long long last = 0;
        for (const plughost::TimedMidiEvent& event : events) {
            if (event.frame < last || event.frame >= cEnd)
                fuzz::fail("an event out of order or beyond the end");
            if (event.length < 2 || event.length > 3 || !(event.bytes[0] & 0x80) ||
                event.bytes[0] >= 0xF0)
                fuzz::fail("an event that is no channel message");
            last = event.frame;
        }
    } catch (const plughost::HostError&) {
    }
    return 0;
}

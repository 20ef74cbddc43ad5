// libFuzzer target: any bytes as the MIDI a host buffers for a run of blocks, through the
// process's MIDI node and the decoder into the running engine: notes, controllers (and what
// they are mapped to), program changes, pitch bend, system messages, in any mix. The output
// stays finite and bounded and every parameter within its limits.
//
// Layout: one byte for the block size, then per event five bytes: the position in the block,
// the valid length, three message bytes. At most cEventsPerBlock events make a block.

#include "fuzz/support/FuzzHome.h"
#include "fuzz/support/FuzzSession.h"
#include "hostsdk/MidiPacket.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {
constexpr size_t cEventBytes = 5;
constexpr size_t cEventsPerBlock = 48;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    static fuzz::Session session;
    const int frames = 1 + int(data[0]) * 4; // 1 .. 1021
    std::vector<SMIDIBufferedPacket> packets;
    size_t at = 1;
    while (at < size) {
        packets.clear();
        for (; at + cEventBytes <= size && packets.size() < cEventsPerBlock; at += cEventBytes) {
            SMIDIBufferedPacket packet{};
            packet.fTime = uint32_t(data[at]) * uint32_t(frames) / 256u;
            packet.fLength = data[at + 1] % 9u;
            std::memcpy(packet.fData, data + at + 2, 3);
            packets.push_back(packet);
        }
        if (at + cEventBytes > size)
            at = size;
        // The host hands over a block's events in time order.
        std::stable_sort(packets.begin(), packets.end(),
                         [](const SMIDIBufferedPacket& a, const SMIDIBufferedPacket& b) {
                             return a.fTime < b.fTime;
                         });
        session.renderAndCheck(frames, packets.data(), int(packets.size()));
    }
    session.checkParameters();
    return 0;
}

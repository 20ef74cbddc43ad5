/*
 * Builds MIDI files and plughost state files in memory, appending a header and then one chunk
 * after another. Chunk lengths come from the data given, while the MIDI header's track count may
 * disagree with the tracks that follow.
 */
#include "tools/support/SmfBytes.h"

namespace tools_test {
namespace {

// Keeps only the low `bytes` bytes, highest first: 480 in two bytes becomes 01 E0.
void bigEndian(Bytes& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

void littleEndian(Bytes& out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

} // namespace

Bytes smf(int format, int trackCount, int division, const std::vector<Bytes>& tracks) {
    Bytes out{'M', 'T', 'h', 'd'};
    bigEndian(out, 6, 4);
    bigEndian(out, uint32_t(format), 2);
    bigEndian(out, uint32_t(trackCount), 2);
    bigEndian(out, uint32_t(division), 2);
    for (const Bytes& track : tracks) {
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        bigEndian(out, uint32_t(track.size()), 4);
        out.insert(out.end(), track.begin(), track.end());
    }
    return out;
}

Bytes smf(int format, int division, const std::vector<Bytes>& tracks) {
    return smf(format, int(tracks.size()), division, tracks);
}

Bytes stateFile(const std::vector<std::pair<std::string, Bytes>>& chunks) {
    Bytes out{'P', 'H', 's', 't'};
    littleEndian(out, 1);
    littleEndian(out, uint32_t(chunks.size()));
    for (const auto& [id, bytes] : chunks) {
        // Packed with its first character highest, the ID lies reversed in the file: "abcd" is
        // written d, c, b, a. It must have four characters.
        littleEndian(out, uint32_t(uint8_t(id[0])) << 24 | uint32_t(uint8_t(id[1])) << 16 |
                              uint32_t(uint8_t(id[2])) << 8 | uint32_t(uint8_t(id[3])));
        littleEndian(out, uint32_t(bytes.size()));
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

} // namespace tools_test

#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools_test {

using Bytes = std::vector<unsigned char>;

// A Standard MIDI File: the header (format, number of tracks, division) and one MTrk chunk per
// track, each given as its event bytes.
Bytes smf(int format, int division, const std::vector<Bytes>& tracks);
// The same with the header's track count given apart from the chunks that follow.
Bytes smf(int format, int trackCount, int division, const std::vector<Bytes>& tracks);

// A plughost state file of (ID, bytes) chunks.
Bytes stateFile(const std::vector<std::pair<std::string, Bytes>>& chunks);

} // namespace tools_test

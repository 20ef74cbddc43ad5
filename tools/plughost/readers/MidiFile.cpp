/*
 * Turns the bytes of a Standard MIDI File into channel messages stamped with audio frames.
 * parseMidiFile walks the chunks with one Cursor, and readTrack checks each track while adding its
 * tempo changes to a list shared by all tracks. Only then is the TempoMap built, because a tempo
 * change in a later track also governs the earlier ones. A second readTrack pass over the saved
 * cursors turns ticks into seconds and frames, and a last sort merges the tracks. Errors carry a
 * byte offset, to which readMidiFile adds the path.
 */
#include "tools/plughost/readers/MidiFile.h"

#include "tools/plughost/HostError.h"
#include "tools/plughost/readers/FileBytes.h"
#include "tools/plughost/readers/TerminalText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace plughost {
namespace {

constexpr uint32_t cDefaultTempo = 500000; // microseconds per quarter note: 120 bpm
constexpr int cMaxVariableLengthBytes = 4;

std::string hexByte(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof(text), "0x%02X", value & 0xffu);
    return text;
}

// Reads big-endian numbers and variable-length quantities, never past `end`.
class Cursor {
public:
    // `end` and `at` are offsets from `data`, which is the start of the file even for a track's
    // cursor, so errors name positions in the file. `at` must not exceed `end`, or left() would
    // wrap around.
    Cursor(const uint8_t* data, size_t end, size_t at = 0) : data(data), end(end), at(at) {}

    [[noreturn]] void fail(const std::string& what, size_t where) const {
        throw HostError("byte " + std::to_string(where) + ": " + what);
    }
    [[noreturn]] void fail(const std::string& what) const { fail(what, at); }

    size_t position() const { return at; }
    size_t left() const { return end - at; }
    bool atEnd() const { return at >= end; }

    uint8_t peek() const {
        if (at >= end)
            fail("the data ends in the middle of an event");
        return data[at];
    }
    uint8_t byte() {
        uint8_t value = peek();
        ++at;
        return value;
    }
    // The whole number is checked before its first byte is read. Bytes 00 00 01 E0 give 480.
    uint32_t bigEndian(int bytes) {
        if (left() < size_t(bytes))
            fail("the data ends in the middle of a " + std::to_string(bytes) + "-byte number");
        uint32_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value = value << 8 | data[at++];
        return value;
    }
    // Seven bits per byte, highest first; a set top bit means another byte follows. 0x81 0x48
    // gives 1 << 7 | 0x48 = 200. Four bytes hold 28 bits, so the value cannot overflow.
    uint32_t variableLength() {
        size_t start = at;
        uint32_t value = 0;
        for (int i = 0; i < cMaxVariableLengthBytes; ++i) {
            uint8_t b = byte();
            value = value << 7 | (b & 0x7fu);
            if (!(b & 0x80))
                return value;
        }
        fail("a variable-length number longer than four bytes", start);
    }
    // Skips `count` bytes that must lie within the data.
    void skip(uint64_t count, const std::string& what) {
        // Compared with what is left, not added to `at`, so a huge count cannot wrap past the
        // check.
        if (count > left())
            fail(what + " of " + counted(count, "byte") + " runs past the end (" +
                 std::to_string(left()) + " left)");
        at += size_t(count);
    }
    const uint8_t* here() const { return data + at; }

private:
    const uint8_t* data;
    size_t end;
    size_t at;
};

// The tick is absolute, counted from the start of the track, which lets changes from different
// tracks share one list.
struct TempoChange {
    long long tick;
    uint32_t microsecondsPerQuarter;
};

// Program change (0xC0) and channel pressure (0xD0) carry one data byte, the other channel
// messages two. Meant for statuses 0x80 to 0xEF only; readTrack handles the rest before it calls
// this.
int dataBytesOf(uint8_t status) {
    uint8_t kind = status & 0xf0;
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

// One MTrk chunk's events in tick order: each channel message to `onMessage(tick, event)`,
// which returns false to stop; tempo changes to `tempos` when given.
template <typename OnMessage>
void readTrack(Cursor track, int number, std::vector<TempoChange>* tempos, OnMessage onMessage) {
    // The cursor came by value, so the caller's copy still stands at the start of the track and
    // can be read again.
    long long tick = 0;
    // 0 means there is no status to reuse; a real one has its top bit set.
    uint8_t running = 0;
    while (!track.atEnd()) {
        tick += track.variableLength();
        size_t eventStart = track.position();
        // Only peeked at: under running status this is already the first data byte and must stay
        // for the loop below. After 90 3C 40, the bytes 00 3E 40 are a delta of 0 and a second
        // message with status 0x90.
        uint8_t status = track.peek();
        if (status & 0x80)
            track.byte();
        else if (running)
            status = running;
        else
            track.fail("data byte " + hexByte(status) + " without a status");

        if (status == 0xFF) {
            running = 0; // meta and system-exclusive events end running status
            uint8_t type = track.byte();
            uint32_t length = track.variableLength();
            // Taken before the skip, which then proves that `length` bytes from here lie within
            // the track.
            const uint8_t* content = track.here();
            track.skip(length, "a meta event");
            if (type == 0x2F)
                return; // what follows the end of the track is not part of it
            if (type == 0x51) {
                if (length != 3)
                    track.fail("a tempo event of " + counted(length, "byte") + ", not 3",
                               eventStart);
                // Bytes 07 A1 20 give 500000, which is 120 bpm.
                uint32_t tempo =
                    uint32_t(content[0]) << 16 | uint32_t(content[1]) << 8 | uint32_t(content[2]);
                if (tempo == 0)
                    track.fail("a tempo of 0 microseconds per quarter note", eventStart);
                if (tempos)
                    tempos->push_back({tick, tempo});
            } else if (type == 0x58) {
                // Time signatures are checked but not kept, since they have no effect on timing.
                // The second byte is a power of two, so 6 means 64ths.
                if (length != 4)
                    track.fail("a time signature of " + counted(length, "byte") + ", not 4",
                               eventStart);
                if (content[0] == 0 || content[1] > 6)
                    track.fail("a time signature of " + std::to_string(content[0]) + "/2^" +
                                   std::to_string(content[1]),
                               eventStart);
            }
        } else if (status == 0xF0 || status == 0xF7) {
            running = 0;
            track.skip(track.variableLength(), "a system-exclusive event");
        } else if (status >= 0xF0) {
            track.fail("status " + hexByte(status) + " is no event of a MIDI file", eventStart);
        } else {
            running = status;
            TimedMidiEvent event;
            // 2 or 3, so the message fits the three bytes of the event.
            event.length = uint32_t(1 + dataBytesOf(status));
            event.bytes[0] = status;
            for (uint32_t i = 1; i < event.length; ++i) {
                size_t at = track.position();
                uint8_t value = track.byte();
                if (value & 0x80)
                    track.fail("status " + hexByte(value) + " where a data byte of " +
                                   hexByte(status) + " belongs",
                               at);
                event.bytes[i] = value;
            }
            // Stopping here leaves the rest of the track unread. The callback of the first pass
            // always returns true, so that pass checks each track up to its end event.
            if (!onMessage(tick, event))
                return;
        }
    }
    // Reached only when the bytes run out, as the end-of-track event returns from inside the loop.
    track.fail("track " + std::to_string(number) + " ends without an end-of-track event");
}

// Seconds at a tick through the tempo map, which starts at tick 0.
class TempoMap {
public:
    TempoMap(std::vector<TempoChange> changes, uint16_t division) {
        // The top bit selects SMPTE time. For 0xE728 the high byte is -25 as a signed number, so
        // 25 frames per second, and the low byte gives 40 ticks per frame: a tick lasts 1 ms.
        if (division & 0x8000) {
            // SMPTE time: frames per second (29 means 29.97) and ticks per frame; no tempo.
            int fps = -int(int8_t(division >> 8));
            int ticksPerFrame = division & 0xff;
            if ((fps != 24 && fps != 25 && fps != 29 && fps != 30) || ticksPerFrame == 0)
                throw HostError("byte 12: a time division of " + std::to_string(fps) +
                                " frames per second and " + std::to_string(ticksPerFrame) +
                                " ticks per frame");
            double rate = fps == 29 ? 30000.0 / 1001.0 : double(fps);
            segments.push_back({0, 0.0, 1.0 / (rate * ticksPerFrame)});
            return;
        }
        if (division == 0)
            throw HostError("byte 12: a time division of 0 ticks per quarter note");
        double quarter = 1e-6 / division;
        // The changes arrive track by track, so their ticks can go back. The stable sort keeps
        // file order among equal ticks, where the last change wins.
        std::stable_sort(
            changes.begin(), changes.end(),
            [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
        // The default tempo holds until the first change; a change at tick 0 replaces it.
        segments.push_back({0, 0.0, cDefaultTempo * quarter});
        for (const TempoChange& change : changes) {
            Segment& last = segments.back();
            // A segment starts at the time the one before it has reached. At 480 ticks per
            // quarter, a change at tick 960 to 1000000 starts at 1.0 s, and tick 1440 then falls
            // at 2.0 s.
            double start = last.seconds + double(change.tick - last.tick) * last.secondsPerTick;
            double perTick = change.microsecondsPerQuarter * quarter;
            if (change.tick == last.tick)
                last.secondsPerTick = perTick;
            else
                segments.push_back({change.tick, start, perTick});
        }
    }

    // `segment` carries the place from one call to the next; ticks never go back within one
    // track, so a track walks the map once.
    double seconds(long long tick, size_t& segment) const {
        while (segment + 1 < segments.size() && segments[segment + 1].tick <= tick)
            ++segment;
        const Segment& s = segments[segment];
        return s.seconds + double(tick - s.tick) * s.secondsPerTick;
    }

private:
    struct Segment {
        long long tick;
        double seconds;
        double secondsPerTick;
    };
    // Never empty once constructed, starting at tick 0 and with strictly rising ticks; seconds()
    // relies on this.
    std::vector<Segment> segments;
};

} // namespace

std::vector<TimedMidiEvent> parseMidiFile(const uint8_t* data, size_t size, int rate,
                                          long long endFrame) {
    Cursor file(data, size);
    if (size < 4 || std::string(reinterpret_cast<const char*>(data), 4) != "MThd")
        file.fail("not a Standard MIDI File (no MThd header)", 0);
    file.skip(4, "the header tag");
    uint32_t headerLength = file.bigEndian(4);
    if (headerLength < 6)
        file.fail("a header of " + counted(headerLength, "byte") + ", not 6", 4);
    size_t headerEnd = file.position();
    file.skip(headerLength, "the header");
    // Reads just the six known bytes, while `file` has already passed the whole declared header,
    // which may be longer.
    Cursor header(data, headerEnd + 6, headerEnd);
    uint16_t format = uint16_t(header.bigEndian(2));
    uint16_t trackCount = uint16_t(header.bigEndian(2));
    uint16_t division = uint16_t(header.bigEndian(2));
    if (format > 1)
        header.fail("format " + std::to_string(format) + "; only formats 0 and 1 are read", 8);
    if (format == 0 && trackCount != 1)
        header.fail("format 0 with " + std::to_string(trackCount) + " tracks", 10);

    // First every track is checked and the tempo map gathered from all of them; then the
    // messages are timed by it, without holding them twice.
    std::vector<Cursor> tracks;
    std::vector<TempoChange> tempos;
    size_t messages = 0;
    // Counts tracks, not chunks. Each turn consumes at least eight bytes, so a large track count
    // cannot outlast the file.
    while (int(tracks.size()) < trackCount) {
        if (file.left() < 8)
            file.fail("the file ends after " + std::to_string(tracks.size()) + " of " +
                      std::to_string(trackCount) + " tracks");
        bool isTrack = std::string(reinterpret_cast<const char*>(file.here()), 4) == "MTrk";
        file.skip(4, "a chunk tag");
        uint32_t length = file.bigEndian(4);
        size_t start = file.position();
        file.skip(length,
                  isTrack ? "track " + std::to_string(tracks.size()) : std::string("a chunk"));
        if (!isTrack)
            continue; // chunks of other kinds are for other readers
        // This cursor ends with its own chunk, so an event cannot run on into the next one.
        tracks.emplace_back(data, start + length, start);
        readTrack(tracks.back(), int(tracks.size()) - 1, &tempos,
                  [&](long long, const TimedMidiEvent&) { return ++messages, true; });
    }

    TempoMap map(std::move(tempos), division);
    std::vector<TimedMidiEvent> events;
    events.reserve(messages);
    for (size_t track = 0; track < tracks.size(); ++track) {
        // Ticks start from 0 again in each track, so the walk through the map does too.
        size_t segment = 0;
        readTrack(tracks[track], int(track), nullptr,
                  [&](long long tick, const TimedMidiEvent& event) {
                      double frame = std::round(map.seconds(tick, segment) * rate);
                      // Tested before the cast below, so only a frame under endFrame is converted
                      // to an integer. Stopping ends this track alone; the others are still read.
                      if (!(frame < double(endFrame)))
                          return false; // ticks only grow within a track
                      events.push_back(event);
                      events.back().frame = (long long)frame;
                      return true;
                  });
    }
    // Tracks interleave by time; within a frame the file's order stays. One track (format 0)
    // is in order already.
    auto earlier = [](const TimedMidiEvent& a, const TimedMidiEvent& b) {
        return a.frame < b.frame;
    };
    // The sort is skipped when the tracks already follow one another in time.
    if (!std::is_sorted(events.begin(), events.end(), earlier))
        std::stable_sort(events.begin(), events.end(), earlier);
    return events;
}

std::vector<TimedMidiEvent> readMidiFile(const std::string& path, int rate, long long endFrame) {
    // Outside the try block, because readFileBytes already names the path in its own errors.
    std::vector<uint8_t> bytes = readFileBytes(path, "MIDI file", cMaxMidiFileBytes);
    try {
        return parseMidiFile(bytes.data(), bytes.size(), rate, endFrame);
    } catch (const HostError& error) {
        throw HostError("cannot read MIDI file " + path + ": " + error.what());
    }
}

} // namespace plughost

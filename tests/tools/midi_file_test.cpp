#include "tools/plughost/HostError.h"
#include "tools/plughost/readers/MidiFile.h"
#include "tools/support/SmfBytes.h"

#include <gtest/gtest.h>

using namespace tools_test;
using plughost::TimedMidiEvent;

namespace {

constexpr int cRate = 48000;
constexpr long long cEnd = 1LL << 40;

std::vector<TimedMidiEvent> parse(const Bytes& bytes, long long end = cEnd) {
    return plughost::parseMidiFile(bytes.data(), bytes.size(), cRate, end);
}

std::vector<std::vector<int>> messages(const std::vector<TimedMidiEvent>& events) {
    std::vector<std::vector<int>> out;
    for (const TimedMidiEvent& e : events) {
        std::vector<int> m{int(e.frame)};
        for (uint32_t i = 0; i < e.length; ++i)
            m.push_back(e.bytes[i]);
        out.push_back(m);
    }
    return out;
}

// 96 ticks to the quarter note at the default 120 bpm: a tick lasts 250 frames at 48 kHz.
TEST(MidiFile, RunningStatusCarriesThroughDataBytesAndEndsAtAMetaEvent) {
    // A note, one more by running status, a program change (one data byte) and another.
    EXPECT_EQ(messages(parse(smf(0, 96,
                                 {{0x00, 0x90, 60, 100, 0x60, 62, 90, 0x00, 0xC1, 5, 0x00, 7, 0x00,
                                   0xFF, 0x2F, 0x00}}))),
              (std::vector<std::vector<int>>{
                  {0, 0x90, 60, 100}, {24000, 0x90, 62, 90}, {24000, 0xC1, 5}, {24000, 0xC1, 7}}));
    // A meta event ends running status.
    Bytes afterMeta = {0x00, 0x90, 60, 100, 0x00, 0xFF, 0x01, 0x00, 0x00, 61, 100};
    EXPECT_THROW(parse(smf(0, 96, {afterMeta})), plughost::HostError);
}

TEST(MidiFile, TempoChangesInAnyTrackTimeEveryTrack) {
    // Track 0: at tick 96 the tempo halves its quarter note (240 bpm). Track 1: notes at ticks
    // 96 and 192.
    Bytes tempo = {0x60, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90, 0x00, 0xFF, 0x2F, 0x00};
    Bytes notes = {0x60, 0x91, 60, 1, 0x60, 0x81, 60, 0, 0x00, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(messages(parse(smf(1, 96, {tempo, notes}))),
              (std::vector<std::vector<int>>{{24000, 0x91, 60, 1}, {36000, 0x81, 60, 0}}));
}

// Each tempo change counts from the one before: after a second change, events land where the
// tempos between say, not where the last tempo alone from the start would put them.
TEST(MidiFile, EachTempoChangeCountsFromTheChangeBefore) {
    // At tick 96 (0.5 s) 240 bpm, at tick 192 (0.75 s) 60 bpm: tick 288 lies at 1.75 s.
    Bytes track = {0x60, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90, 0x00, 0x90, 60,
                   1,    0x60, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, 0x00, 0x80,
                   60,   0,    0x60, 0x90, 62,   1,    0x00, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(messages(parse(smf(0, 96, {track}))),
              (std::vector<std::vector<int>>{
                  {24000, 0x90, 60, 1}, {36000, 0x80, 60, 0}, {84000, 0x90, 62, 1}}));
}

// Program change and channel pressure carry one data byte, every other channel message two; so
// too by running status.
TEST(MidiFile, EachChannelMessageCarriesItsNumberOfDataBytes) {
    const struct {
        int status;
        int dataBytes;
    } kinds[] = {{0x80, 2}, {0x91, 2}, {0xA2, 2}, {0xB3, 2}, {0xC4, 1}, {0xD5, 1}, {0xE6, 2}};
    Bytes track;
    std::vector<std::vector<int>> expected;
    for (const auto& kind : kinds) {
        for (int running = 0; running < 2; ++running) {
            std::vector<int> message = {0, kind.status, 1 + running, 3};
            message.resize(size_t(2 + kind.dataBytes));
            track.push_back(0x00);
            if (!running)
                track.push_back(uint8_t(kind.status));
            track.insert(track.end(), message.begin() + 2, message.end());
            expected.push_back(message);
        }
    }
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    EXPECT_EQ(messages(parse(smf(0, 96, {track}))), expected);
}

TEST(MidiFile, TracksMergeInTimeAndKeepTheirOrderWithinAFrame) {
    Bytes first = {0x60, 0xB0, 1, 1, 0x00, 0xFF, 0x2F, 0x00};
    Bytes second = {0x00, 0xB0, 2, 2, 0x60, 0xB0, 3, 3, 0x00, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(
        messages(parse(smf(1, 96, {first, second}))),
        (std::vector<std::vector<int>>{{0, 0xB0, 2, 2}, {24000, 0xB0, 1, 1}, {24000, 0xB0, 3, 3}}));
}

TEST(MidiFile, SystemExclusiveAndUnknownChunksArePassedOver) {
    Bytes track = {0x00, 0xF0, 0x03, 0x7E, 0x01, 0xF7, 0x00, 0xF7, 0x01,
                   0x02, 0x00, 0xE0, 0x00, 0x40, 0x00, 0xFF, 0x2F, 0x00};
    Bytes bytes = smf(0, 96, {track});
    Bytes alien = {'X', 'y', 'z', 'w', 0, 0, 0, 2, 9, 9};
    bytes.insert(bytes.begin() + 14, alien.begin(), alien.end());
    EXPECT_EQ(messages(parse(bytes)), (std::vector<std::vector<int>>{{0, 0xE0, 0x00, 0x40}}));
}

// 25 frames per second, 40 ticks per frame: a millisecond a tick.
TEST(MidiFile, SmpteDivisionCountsMillisecondsAndIgnoresTempo) {
    Bytes track = {0x00, 0xFF, 0x51, 0x03, 0x01, 0x00, 0x00, 0x87,
                   0x68, 0x90, 60,   1,    0x00, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(messages(parse(smf(0, 0xE728, {track}))),
              (std::vector<std::vector<int>>{{48000, 0x90, 60, 1}}));
}

TEST(MidiFile, OnlyEventsBeforeTheEndAreKept) {
    Bytes track = {0x00, 0xB0, 7, 1, 0x60, 0xB0, 7, 2, 0x00, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(messages(parse(smf(0, 96, {track}), 24000)),
              (std::vector<std::vector<int>>{{0, 0xB0, 7, 1}}));
}

TEST(MidiFile, ErrorsNameTheByteWhereTheFileStopsMakingSense) {
    Bytes track = {0x00, 0x90, 60, 100, 0x00, 0xF3, 0x01, 0x00, 0xFF, 0x2F, 0x00};
    try {
        parse(smf(0, 96, {track}));
        FAIL() << "no error";
    } catch (const plughost::HostError& error) {
        EXPECT_STREQ(error.what(), "byte 27: status 0xF3 is no event of a MIDI file");
    }
}

// Every cut of a good file is refused cleanly, never read beyond its end.
TEST(MidiFile, EveryPrefixOfAFileIsReadOrRefused) {
    Bytes bytes = smf(1, 96,
                      {{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x58, 0x04, 4, 2, 24,
                        8, 0x00, 0xFF, 0x2F, 0x00},
                       {0x00, 0x90, 60, 100, 0x81, 0x00, 0x80, 60, 0, 0x00, 0xF0, 0x01, 0xF7, 0x00,
                        0xFF, 0x2F, 0x00}});
    for (size_t size = 0; size < bytes.size(); ++size) {
        Bytes cut(bytes.begin(), bytes.begin() + long(size));
        EXPECT_THROW(plughost::parseMidiFile(cut.data(), cut.size(), cRate, cEnd),
                     plughost::HostError)
            << size;
    }
    EXPECT_EQ(parse(bytes).size(), 2u);
}

} // namespace

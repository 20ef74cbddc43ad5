// plughost's Standard MIDI File reader on a 10 MB file of controller messages (one track,
// running status, a delta of one tick each): the reader's work grows with the file alone, so
// the whole file reads in well under a second.

#include "tools/plughost/readers/MidiFile.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

std::vector<uint8_t> controllerFile(size_t bytes) {
    std::vector<uint8_t> track = {0x00, 0xB0, 1, 0};
    while (track.size() + 4 < bytes) {
        uint8_t value = uint8_t(track.size() % 128);
        track.insert(track.end(), {0x01, uint8_t(value % 120), value});
    }
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd',  0,    0,   0,   6,   0,
                                 0,   0,   1,   0x03, 0xC0, 'M', 'T', 'r', 'k'};
    for (int shift = 24; shift >= 0; shift -= 8)
        file.push_back(uint8_t(track.size() >> shift));
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

void midiFile10MBOfControllers(benchmark::State& state) {
    const std::vector<uint8_t> file = controllerFile(10u << 20);
    size_t events = 0;
    for (auto _ : state) {
        // Every event within the render: an hour at 48 kHz.
        std::vector<plughost::TimedMidiEvent> parsed =
            plughost::parseMidiFile(file.data(), file.size(), 48000, 48000LL * 3600);
        events = parsed.size();
        benchmark::DoNotOptimize(parsed.data());
    }
    state.counters["events"] = double(events);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(midiFile10MBOfControllers)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

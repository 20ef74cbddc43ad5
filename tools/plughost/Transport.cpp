/*
 * Converts a frame count to a musical position by way of whole ticks, from which bar, beat and
 * remainder come by integer division.
 */
#include "tools/plughost/Transport.h"

#include <cmath>

namespace plughost {
namespace {
constexpr double cTicksPerWholeNote = 3840000.0;
} // namespace

hostsdk::TransportState transportAt(long long frame, int rate, double tempo, int numerator,
                                    int denominator) {
    // Whole notes elapsed: a quarter note lasts 60 / tempo seconds.
    double wholeNotes = double(frame) / rate * tempo / 60.0 / 4.0;
    // At 48000 Hz, 120 BPM and 4/4, frame 24000 is 0.25 whole notes or 960000 ticks: bar 1, beat
    // 2, tick 0. The small addend keeps rounding error from losing a tick.
    long long ticks = (long long)std::floor(wholeNotes * cTicksPerWholeNote + 1e-6);
    long long ticksPerBeat = (long long)cTicksPerWholeNote / denominator;
    long long beatsElapsed = ticks / ticksPerBeat;
    hostsdk::TransportState state{};
    state.sampleLocation = frame;
    state.tempo = tempo;
    state.meterNumerator = numerator;
    state.meterDenominator = denominator;
    state.bars = int32_t(beatsElapsed / numerator + 1);
    state.beats = int32_t(beatsElapsed % numerator + 1);
    state.ticks = ticks % ticksPerBeat;
    return state;
}

} // namespace plughost

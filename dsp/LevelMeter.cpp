/*
 * Turns audio samples into two dB readings, a level and a peak, that differ in hold time and fall
 * rate. produce folds the absolute samples into one shared amplitude extreme and then adds to a
 * sample count; getLevel takes both and hands them to updateLevels, which moves the two readings
 * together. The mode flips the whole scheme: the extreme is a maximum or a minimum, and the rates
 * and the resting end change sides with it. Without new samples, getLevel converts elapsed time
 * into a sample count and follows the same path.
 */
#include "dsp/LevelMeter.h"

#include "dsp/Curves.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

namespace {

// Half of INT_MAX, so that the sum of two capped counts still fits in an int.
const int cCounterLimit = INT_MAX / 2;

// Zero for a negative or NaN product, and capped at the top before the cast could overflow. For
// example, 2 s at 48000 Hz gives 96000.
int secondsToSamples(float seconds, float sampleRate) {
    double samples = double(seconds) * double(sampleRate);
    if (!(samples >= 0.0))
        return 0;
    return samples < double(cCounterLimit) ? int(samples) : cCounterLimit;
}

// Saturating sum, for b within 0 .. cCounterLimit. The test subtracts rather than adds, so it
// cannot overflow itself.
int addCounts(int a, int b) {
    return a < cCounterLimit - b ? a + b : cCounterLimit;
}

} // namespace

LevelMeter::LevelMeter(wave::Environment* environment)
    : Source(environment, 0), mode(this, 1), clipLatchEnabled(nullptr, true),
      levelHoldTime(nullptr, 0.05f), updateInterval(nullptr, 20.0f), maximum(this, 6.0f),
      minimum(this, -90.0f), peakHoldTime(nullptr, 2.0f), peakFallRate(this, 15.0f),
      levelFallRate(this, 150.0f), timer(createIntervalTimer()) {
    enableResetNotifications();
    enableAutomaticMuteCalls(wave::cMuteCallsLast);
    initialize();
}

LevelMeter::~LevelMeter() = default;

void LevelMeter::propertyChange(const AbstractProperty*) {
    initialize();
}

void LevelMeter::initialize() {
    const float sampleRate = environment->getSampleRate();
    // The rates carry the direction: 15 dB per second at 48000 Hz is -0.0003125 dB per sample in
    // peak mode and the same amount upwards in the inverse one.
    const float sign = isPeakMode() ? -1.0f : 1.0f;
    readings[cLevel].rate = sign * levelFallRate.get() / sampleRate;
    readings[cPeak].rate = sign * peakFallRate.get() / sampleRate;
    readings[cLevel].holdSamples = secondsToSamples(levelHoldTime.get(), sampleRate);
    readings[cPeak].holdSamples = secondsToSamples(peakHoldTime.get(), sampleRate);
    clearReadings();
    runningExtreme.store(dBToAmplitude(restingValue()));
}

void LevelMeter::clearReadings() {
    for (Reading& reading : readings) {
        reading.value = restingValue();
        reading.samplesSinceRise = 0;
    }
}

void LevelMeter::setInput(wave::Producer* newInput) {
    input = newInput;
    if (!newInput)
        resetState();
}

// The audio before the reset is dropped here; the readings, which the GUI thread owns, are
// cleared at its next read. The audio after the reset stays for that read.
void LevelMeter::resetState() {
    runningExtreme.store(dBToAmplitude(restingValue()));
    resetRequested.store(true);
}

void LevelMeter::produce(wave::Block*, int n, int) {
    if (!input)
        return;
    const wave::Block* in = input->pull(n, wave::cNormalPull);
    if (!in)
        return;
    n = std::clamp(n, 0, in->getSize());
    const float* x = in->getData();
    const bool peak = isPeakMode();
    float extreme = runningExtreme.load();
    float blockExtreme = extreme;
    // A NaN sample fails either comparison and so leaves the extreme unchanged.
    for (int i = 0; i < n; ++i) {
        float a = std::fabs(x[i]);
        blockExtreme =
            peak ? (a > blockExtreme ? a : blockExtreme) : (a < blockExtreme ? a : blockExtreme);
    }
    // Merged, not stored: the GUI thread may have taken the extreme in the meantime.
    while (true) {
        // A failed exchange reloads extreme with the present value, so the merge is worked out
        // again from that. When the block adds nothing beyond it, no write is needed.
        float merged = peak ? std::max(extreme, blockExtreme) : std::min(extreme, blockExtreme);
        if (merged == extreme || runningExtreme.compare_exchange_weak(extreme, merged))
            break;
    }
    // Counted after the merge, so a reader that sees these samples also finds their extreme.
    samplesSinceRead.fetch_add(n);
}

// A read uses up the count for both readings, so asking for the other one straight afterwards
// returns it without moving it twice.
float LevelMeter::getLevel(Info info) {
    if (resetRequested.exchange(false))
        clearReadings();
    int count = samplesSinceRead.exchange(0);
    if (count >= 1) {
        for (Reading& reading : readings)
            reading.samplesSinceRise = addCounts(reading.samplesSinceRise, count);
        updateLevels(count);
    } else {
        // No audio: the display goes on falling by the time that passed.
        int64_t elapsed = timer->getElapsed();
        const float rest = restingValue();
        bool resting = readings[cLevel].value == rest && readings[cPeak].value == rest;
        if (float(elapsed) > updateInterval.get() && !resting) {
            // Milliseconds to samples: 100 ms at 48000 Hz makes 4800, which lowers a peak falling
            // at 15 dB per second by 1.5 dB.
            double samples = double(elapsed) * double(environment->getSampleRate()) * 0.001;
            int m = samples < double(cCounterLimit) ? int(samples) : cCounterLimit;
            runningExtreme.store(dBToAmplitude(rest));
            for (Reading& reading : readings)
                reading.samplesSinceRise = addCounts(reading.samplesSinceRise, m);
            updateLevels(m);
        }
    }
    return readings[info == cPeak ? cPeak : cLevel].value;
}

void LevelMeter::updateLevels(int samples) {
    // Taking the extreme also puts the resting amplitude back, so the next interval starts afresh.
    // Both readings must share this one value, as a second exchange would find only the resting
    // one.
    float dB = amplitudeToDB(runningExtreme.exchange(dBToAmplitude(restingValue())));
    updateLevel(cLevel, dB, samples);
    updateLevel(cPeak, dB, samples);
    timer->reset();
}

void LevelMeter::updateLevel(Info info, float dB, int samples) {
    Reading& reading = readings[info == cPeak ? cPeak : cLevel];
    const bool peak = isPeakMode();
    // Rising means moving away from rest, which in the inverse mode is downwards in dB.
    const bool rising = peak ? dB > reading.value : dB < reading.value;
    if (rising) {
        reading.value = dB;
        reading.samplesSinceRise = 0;
        if (info == cPeak && peak && clipLatchEnabled.get() && dB - FLT_EPSILON > 0.0f)
            clipLatched = true;
        return;
    }
    // getLevel has already added this interval to the counter. Once the hold is exceeded, the fall
    // covers the whole interval, not just the part past the hold.
    if (reading.samplesSinceRise <= reading.holdSamples)
        return;
    // A latched peak can still rise, but it no longer falls.
    if (info == cPeak && clipLatched)
        return;
    // The fall stops at the current input: from -10 dB, 480 samples at -0.003125 give -11.5, but
    // an input of -11 dB keeps the reading at -11.
    float next = reading.value + float(samples) * reading.rate;
    next = peak ? std::max(next, dB) : std::min(next, dB);
    // Written out: a minimum set above the maximum must not make the clamp undefined.
    if (next < minimum.get())
        next = minimum.get();
    // Tested last, so the maximum wins if the two limits cross.
    if (next > maximum.get())
        next = maximum.get();
    reading.value = next;
}

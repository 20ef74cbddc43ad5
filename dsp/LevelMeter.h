#pragma once

#include "dsp/graph/WaveProducer.h"
#include "foundation/Property.h"
#include "foundation/System.h"

#include <atomic>
#include <memory>

// A level and peak meter in dB for displays. The audio thread feeds it (produce); the GUI reads
// it (getLevel), which moves the readings on by the samples that arrived since the last read,
// or by the time that passed while no audio arrived. The two threads share only atomics.
class LevelMeter : public wave::Source, public PropertyOwner {
public:
    enum Info { cLevel = 0, cPeak = 1 };

    explicit LevelMeter(wave::Environment* environment);
    ~LevelMeter() override;

    // Audio thread.
    void produce(wave::Block* block, int n, int flags) override;
    void resetState() override;
    // While the engine is built; a null input also resets the readings.
    void setInput(wave::Producer* newInput);

    // GUI thread.
    float getLevel(Info info);
    bool isClipLatched() const { return clipLatched; }

    void initialize();
    void updateLevels(int samples);
    void updateLevel(Info info, float dB, int samples);
    void propertyChange(const AbstractProperty* property) override;

    // 1: peak meter (rises at once, falls slowly); other: inverse meter (falls at once, rises
    // slowly, rests at the maximum).
    Property<int> mode;
    Property<bool> clipLatchEnabled;
    Property<float> levelHoldTime;  // seconds
    Property<float> updateInterval; // milliseconds
    Property<float> maximum;        // dB
    Property<float> minimum;        // dB
    Property<float> peakHoldTime;   // seconds
    Property<float> peakFallRate;   // dB per second
    Property<float> levelFallRate;  // dB per second

private:
    struct Reading {
        float value = 0.0f; // dB
        int samplesSinceRise = 0;
        int holdSamples = 0;
        float rate = 0.0f; // dB per sample
    };

    bool isPeakMode() const { return mode.get() == 1; }
    float restingValue() const { return isPeakMode() ? minimum.get() : maximum.get(); }
    void clearReadings();

    Reading readings[2];
    std::atomic<float> runningExtreme{0.0f}; // an amplitude, merged by the audio thread
    std::atomic<int> samplesSinceRead{0};
    std::atomic<bool> resetRequested{false}; // applied by the GUI thread, which owns the readings
    std::unique_ptr<IntervalTimer> timer;
    bool clipLatched = false;
    wave::Producer* input = nullptr;
};

#pragma once

#include "dsp/graph/FloatParameterSource.h"
#include "dsp/graph/WaveProducer.h"
#include "foundation/NotifyEvent.h"
#include "foundation/Property.h"

#include <cstdint>

// The LFO: a control signal whose cycle is split into two halves, the first taking the symmetry's
// share of the cycle. Runs free at its rate bus or follows the host's tempo and position (sync).
class ModulationGenerator : public wave::Source, public PropertyOwner {
public:
    enum WaveForm { Triangle = 0, Square = 1, Sine = 2, TriangleRandom = 3, SampleHold = 4 };
    enum Polarity { Bipolar = 0, Unipolar = 1 };

    // The shapes produceWave renders; they carry no data.
    struct TriangleWave {};
    struct SquareWave {};
    struct SineWave {};

    // Seeds the random wave forms from rand().
    explicit ModulationGenerator(wave::Environment* environment);
    // Seeds them from randomSeed, brought into the generator's range 1 .. 0xFFFFFF, so that a run
    // can be repeated.
    ModulationGenerator(wave::Environment* environment, int randomSeed);
    ~ModulationGenerator() override = default;

    // Renders n samples. A mute call keeps the phase, the halves and the LED running exactly as
    // a rendering call would, without writing the samples nobody reads.
    void produce(wave::Block* block, int n, int flags) override;
    void propertyChange(const AbstractProperty* property) override;

    // tempo in beats per minute, position in quarter notes, length of one cycle in whole notes.
    void sync(float tempo, float position, float length);
    // Restarts the cycle; later sync positions count from the last song position.
    void reset();
    void resetSyncPositionOffset() { syncOffset = 0.0f; }
    // Stores the phase (a double: a float cannot hold the per-sample step of the slowest rates)
    // and handles a change of half at sampleIndex within the current call.
    void setPhase(double newPhase, int sampleIndex);
    void updateWaveLevelAndRange();

    int getLedState() const { return ledState; }
    double getPhase() const { return phase; }
    bool isSecondHalf() const { return halfFlag != 0; }
    float getLevel() const { return level; }
    float getRange() const { return range; }
    float getLastOutput() const { return lastOutput; }
    int getRandomState() const { return randomState; }

    // A random state inside the generator's range: 1 .. 0xFFFFFF.
    static int seedInRange(int seed);

    LimitedProperty<float> symmetry;
    FloatParameterBus rate;
    Property<Polarity> polarity;
    Property<WaveForm> waveForm;
    // Called with the generator when the LED state changes.
    NotifyEvent onLedChange;

private:
    template <class Shape>
    void produceShape(float* out, const float* rates, int n, bool render, bool constantRate);
    // Render false leaves out the samples and keeps everything else; ConstantRate says that every
    // rate is rates[0]. n > 0.
    template <class Shape, bool Render, bool ConstantRate>
    void produceWave(float* out, const float* rates, int n);
    float drawRandom();
    // The steps and overshoot ratios of the two halves for the current symmetry and sample rate.
    struct HalfSteps {
        double inc1 = 0.0, ratio1 = 1.0, inc2 = 0.0, ratio2 = 1.0;
    };
    const HalfSteps& halfSteps();

    // Four divisions per call otherwise, for values that rarely change: kept with their inputs.
    HalfSteps steps;
    float stepsSymmetry = 0.0f;
    float stepsSampleRate = 0.0f;
    bool stepsKnown = false;
    int ledState = 0;
    int lastHalfChange = 0; // relative to the start of the current call
    float lastOutput = -1.0f;
    double phase = 0.0;
    float lastSongPosition = -1.0f;
    int halfFlag = 0;
    int randomState;
    float syncOffset = 0.0f;
    float level = -1.0f;
    float range = 2.0f;
};

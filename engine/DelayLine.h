#pragma once

#include "dsp/graph/FloatParameterSource.h"
#include "dsp/graph/WaveProducer.h"
#include "foundation/Property.h"
#include "plugin/ProductTypes.h"

#include <cstdint>
#include <vector>

// The delay smoother's recurrence: a critically damped two-pole low-pass (q = 2) over n samples.
// The states are doubles: in single precision they stall short of the target (most of a sample at
// 350 ms, over ten at 5 s), so a settled delay would never be exact.
void filterSimple(const float* in, float* out, float f, float q, double& low, double& band, int n);
// filterSimple for two smoothers at once, each lane giving exactly what filterSimple gives.
void filterSimplePair(const float* const in[2], float* const out[2], const float f[2],
                      const float q[2], double low[2], double band[2], int n);

// Delays one channel's signal by a time in ms that may change every sample, up to five seconds.
// The output is produced when the graph pulls it; the input is written into the ring at the end of
// the block, so a feedback path computed from this block's output adds no block of latency.
class DelayLine : public wave::Producer, public wave::Consumer {
public:
    using ReadType = DelayReadType;

    // Samples above this magnitude are softly limited on their way into the ring, towards
    // cRingCeiling: a loop with more than unity gain then saturates instead of growing to Inf.
    static constexpr float cRingKnee = 16.0f;    // +24 dBFS
    static constexpr float cRingCeiling = 32.0f; // +30 dBFS

    explicit DelayLine(wave::Environment* environment);
    ~DelayLine() override;
    DelayLine(const DelayLine&) = delete;
    DelayLine& operator=(const DelayLine&) = delete;

    // Flags value 2 (end-block call) writes the input; any other call reads.
    void produce(wave::Block* out, int n, int flags) override;
    // Silences the ring and restarts the positions; the smoothed delay time carries on.
    void resetState() override;

    // What is stored for one input sample.
    static float limitRingSample(float x);

    int getRingLength() const { return ringLength; }
    int getWritePosition() const { return writePosition; }
    // The smoothed delay of the last read call, in ms.
    const float* getSmoothedDelay() const { return smoothedDelay->getData(); }
    double getSmoothedState() const { return smootherLow; }
    float getSmootherCoefficient() const { return smootherCoefficient; }
    // Samples of one crossfade between the Stretch heads at the current rate.
    int getCrossfadeLength() const;
    // The delay in samples that a smoothed time of ms gives, bounded to what the ring can serve.
    float delayInSamples(float ms) const;
    // The delay line whose smoother runs in one loop with this one's: the first of the two to
    // read in a slice smooths both where the other's times are produced already (a shared
    // time, as with linked delays). Its delay time must not depend on this line's output.
    void pairSmoother(DelayLine* partner);

    FloatParameterBus delayTime; // ms
    Property<ReadType> readType;

private:
    // Samples per ms and the delay in samples that the ring can serve.
    struct SampleBounds {
        float rate;
        float lo;
        float hi;
        float apply(float ms) const {
            float d = rate * ms;
            if (!(d >= lo))
                return lo;
            return d < hi ? d : hi;
        }
    };
    SampleBounds getSampleBounds() const;
    const float* pullTimes(int n);
    // Fills smoothedDelay from the times, with the partner's smoother when it has not read yet.
    void smoothDelay(const float* times, int n);
    void readTape(float* out, const float* s, int n, const SampleBounds& bounds);
    void readStretch(float* out, const float* s, int n, const SampleBounds& bounds);
    // The gains of crossfade positions 0 .. end - 1 for a crossfade of length samples, exactly as
    // convertGain gives them; null when the table is too short for that length.
    const float* crossfadeGains(int length, int end);
    void write(int n, int flags);
    static void storeLimited(float* to, const float* from, int n);

    double smootherBand = 0.0;
    wave::Block* ring;
    float smootherDamping = 2.0f;
    wave::Block* smoothedDelay;
    float smootherCoefficient;
    double smootherLow = 0.0;
    int crossfadePosition = 0;
    int currentHead = -1;
    int headPositions[2] = {0, 0};
    int writePosition = 0;
    int ringLength;
    DelayLine* smootherPartner = nullptr;
    // A time that held through a whole block, where known.
    struct HeldTime {
        bool known = false;
        float value = 0.0f;
    };
    // What a partner smoothed ahead for this line, for slice `slice`: from its times, or (a guess)
    // from the states fromLow and fromBand for a block that holds guess.value again.
    struct Pending {
        wave::Block* delay = nullptr;
        double low = 0.0;
        double band = 0.0;
        const float* times = nullptr;
        int n = 0;
        int64_t slice = -1;
        HeldTime guess;
        double fromLow = 0.0;
        double fromBand = 0.0;
    } pending;
    // The time this line's last block held, where it smoothed alone and found one.
    HeldTime heldTime;
    // Smooths this line's held time together with a guess for other's next block: that it holds
    // the time other's last block held. False where no guess is worth making.
    bool guessFor(DelayLine& other, float time, int n, int64_t slice);
    // Takes a partner's guess for this block where it came true.
    bool takeGuess(const float* times, int n, int64_t slice);
    // The last smoothing this line did alone: its slice, length, states before and times.
    struct AloneRun {
        int64_t slice = -1;
        int n = 0;
        double low = 0.0;
        double band = 0.0;
        const float* times = nullptr;
    } lastAlone;
    // Whether run, other's smoothing in this slice, is the one this line did alone in it, so
    // that its result and states are other's too.
    bool repeats(const AloneRun& run, const DelayLine& other) const;
    std::vector<float> gainTable;
    int gainTableLength = 0;
    int gainTableFilled = 0;
};

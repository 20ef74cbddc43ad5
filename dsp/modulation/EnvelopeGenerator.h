#pragma once

#include "dsp/FunctionTable.h"
#include "dsp/graph/FloatParameterSource.h"
#include "dsp/graph/WaveProducer.h"
#include "foundation/NotifyEvent.h"
#include "foundation/Property.h"

class Trigger;

// The envelope: delay, attack, decay, sustain and release, each stage along a curve of its Style,
// with a hold time that keeps the stages running after the gate closes. Started by calls (start,
// finish) or by the events of an audio Trigger at their sample offset.
class EnvelopeGenerator : public wave::Source, public PropertyOwner, public wave::MuteController {
public:
    static constexpr float cMaxTime = 100.0f;
    static constexpr float cMinTime = 64.0f / 44100.0f;

    class DefaultUpCurve : public FunctionTableFunction {
    public:
        double operator()(double x) const override { return x; }
    };
    class DefaultDownCurve : public FunctionTableFunction {
    public:
        double operator()(double x) const override { return 1.0 - x; }
    };

    // Four curves over the stage's progress 0 .. 1: attack and decay-up rise from 0 to 1,
    // decay-down and release fall from 1 to 0.
    class Style {
    public:
        static constexpr int cCurveSize = 4096;

        Style();
        Style(const FunctionTableFunction& attack, const FunctionTableFunction& decayDown,
              const FunctionTableFunction& decayUp, const FunctionTableFunction& release);

        void setAttackCurve(const FunctionTableFunction& f) {
            attackCurve.initialize(cCurveSize, f, 0.0f, 1.0f);
        }
        void setDecayDownCurve(const FunctionTableFunction& f) {
            decayDownCurve.initialize(cCurveSize, f, 0.0f, 1.0f);
        }
        void setDecayUpCurve(const FunctionTableFunction& f) {
            decayUpCurve.initialize(cCurveSize, f, 0.0f, 1.0f);
        }
        void setReleaseCurve(const FunctionTableFunction& f) {
            releaseCurve.initialize(cCurveSize, f, 0.0f, 1.0f);
        }

        FunctionTable<float> attackCurve;
        FunctionTable<float> decayDownCurve;
        FunctionTable<float> decayUpCurve;
        FunctionTable<float> releaseCurve;
    };

    enum ParameterHandling {
        cParametersIdleWhenMuted = 0, // inputs not pulled in mute calls; mute calls queued last
        cParametersPulledWhenMuted =
            1, // pulled in mute calls too; mute calls right after the front
    };

    // One block of samples per parameter, read at the same index.
    struct ParameterBuffers {
        const float* hold;
        const float* delay;
        const float* attack;
        const float* decay;
        const float* sustain;
        const float* release;
    };

    enum RunState { cIdle = 0, cRunning = 1, cReleaseFinished = 2 };

    // A null style makes the generator create and own the default one.
    EnvelopeGenerator(wave::Environment* environment, Style* style, ParameterHandling handling);
    ~EnvelopeGenerator() override;
    EnvelopeGenerator(const EnvelopeGenerator&) = delete;
    EnvelopeGenerator& operator=(const EnvelopeGenerator&) = delete;

    void produce(wave::Block* block, int n, int flags) override;
    void resetState() override;
    bool isMute() override { return runState == cIdle && !startRequest; }
    void propertyChange(const AbstractProperty* property) override;

    // The next produce starts the envelope.
    void start() { startRequest = true; }
    // Note-off: closes the gate.
    void finish();
    // The audio trigger whose events open and close the gate while it is enabled; not owned.
    void setTrigger(Trigger* newTrigger) { trigger = newTrigger; }
    void updateSustainLevel();

    void produceBlock(float* out, const ParameterBuffers* buffers, int n, int flags);
    void produceSlice(float* out, int n, int flags);
    void updateParameters(const ParameterBuffers* buffers, int index);
    void startEnvelope();
    void processMute(int delay, int attack, int decay, int release);
    void handleTriggerCalls(int n, bool gateChanged);

    int getRunState() const { return runState; }
    bool isGateOpen() const { return gate; }
    bool isStartRequested() const { return startRequest; }
    float getCurrentOutput() const { return currentOutput; }
    int getRemainingDelay() const { return remainingDelay; }
    int getRemainingAttack() const { return remainingAttack; }
    int getHoldLength() const { return holdLength; }
    Style* getStyle() const { return style; }

    FloatParameterBus delay;   // seconds
    FloatParameterBus attack;  // seconds
    FloatParameterBus decay;   // seconds
    FloatParameterBus release; // seconds
    FloatParameterBus hold;    // seconds
    // The whole envelope shifted down by the sustain level: rests at -sustain, sustains at 0.
    Property<bool> sustainRelative;
    FloatParameterBus sustain; // level
    // Called with the generator when the trigger changed the gate, at most every 0.1 s.
    NotifyEvent onGateChange;

private:
    float restValue() const { return sustainTarget - sustainValue; }
    void closeGate();
    void renderAttack(float* out, int n);
    void renderDecay(float* out, int n);
    void renderRelease(float* out, int n);

    float holdValue;
    float delayValue;
    float attackValue;
    float decayValue;
    float sustainValue;
    float releaseValue;
    int runState = cIdle;
    int samplesSinceGateClosed = 0;
    int holdLength = 0;
    float startValue = 0.0f;
    float releaseStart = 0.0f;
    float decayDepth = 0.0f;
    int remainingDelay = 0;
    int delayLength = 0; // of the delay stage under way: what has run of it is this minus the rest
    int remainingAttack = 0;
    float attackProgress = 0.0f;
    float decayProgress = 0.0f;
    float releaseProgress = 1.0f; // 0: not begun; 1 or more: done
    float currentOutput = 0.0f;
    bool gate = false;
    bool ownsStyle;
    ParameterHandling parameterHandling;
    int gateEventCounter = 0;
    bool startRequest = false;
    Style* style;
    float sustainTarget;
    Trigger* trigger = nullptr;
    int parameterCountdown = 0;
    bool gateEventPending = false;
};

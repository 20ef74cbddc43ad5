/*
 * Renders an envelope of delay, attack, decay to a sustain level, and release, each moving stage
 * following a curve of the style. produce evaluates the trigger, fetches the parameter inputs and
 * cuts the slice at gate events; produceBlock cuts it again where parameters are due; produceSlice
 * shares the samples out among the stages and renders them, or passes the counts to processMute.
 * The stage is found from the remaining counters, the gate and releaseProgress, not from runState.
 * currentOutput carries the level from one slice to the next, and releaseStart keeps the level
 * from which the release sets out.
 */
#include "dsp/modulation/EnvelopeGenerator.h"

#include "dsp/kernels/VectorKernelsTable.h"
#include "dsp/modulation/Trigger.h"
#include "foundation/Helpers.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

namespace {

const float cEpsilon = FLT_EPSILON;
const int cParameterInterval = 64;     // samples between readings of the parameter inputs
const float cGateEventInterval = 0.1f; // seconds between two gate events at the least

// Values outside the limits (and NaN) can arrive through a controller on a bus.
inline float limited(float value, float minimum, float maximum) {
    // Written as a negated comparison so that NaN, which fails every comparison, ends up at the
    // minimum.
    if (!(value >= minimum))
        return minimum;
    return value < maximum ? value : maximum;
}

// In single precision, as the times are given: 0.01 s at 44100 Hz is 441 samples, not 440.99.
inline int timeToSamples(float seconds, float sampleRate) {
    float samples = seconds * sampleRate;
    if (!(samples >= 0.0f))
        return 0;
    // Stopping at half the int range also leaves room for the later rounding up to a multiple of
    // four.
    return samples < float(INT_MAX / 2) ? int(samples) : INT_MAX / 2;
}

// The input's samples. In a slice that does not read them, an input that follows the sample
// clock is not pulled (silence stands in, never read); any other is, since it may move only when
// pulled: an LFO whose rate is another source left to its mute call would read a block its source
// never rendered in this slice.
inline const float* samplesOf(FloatParameterBus& bus, wave::Environment* environment, int n,
                              bool reads) {
    wave::Producer* input = bus.getOutput();
    const wave::Block* block =
        reads || !input->followsSampleClock() ? input->pull(n, wave::cNormalPull) : nullptr;
    return (block ? block : environment->getSilentBlock())->getData();
}

// Plays a stage curve from progress (0 .. 1) at speed (progress per sample). The inverse step is
// taken as last / (maximum - minimum) rather than the table's rounded one, so that progress 1
// lands exactly on the last entry: a finished stage then outputs its end value, not a value a
// rounding error before it.
inline void playCurve(const FunctionTable<float>& curve, float& progress, float speed, float* out,
                      int n, float offset, float scale, bool& ended) {
    const int last = curve.getSize() - 1;
    const float span = curve.getMaximum() - curve.getMinimum();
    // A curve with no span would divide by zero here, so it falls back on the table's own inverse
    // step.
    const float inverseStep = span > 0.0f ? float(last) / span : curve.getInverseStep();
    ended = vectorConvertRangeCpp(curve.getSamples(), curve.getMinimum(), inverseStep, last,
                                  progress, speed, out, n, offset, scale);
}

} // namespace

EnvelopeGenerator::Style::Style() {
    DefaultUpCurve up;
    DefaultDownCurve down;
    setAttackCurve(up);
    setDecayDownCurve(down);
    setDecayUpCurve(up);
    setReleaseCurve(down);
}

EnvelopeGenerator::Style::Style(const FunctionTableFunction& attack,
                                const FunctionTableFunction& decayDown,
                                const FunctionTableFunction& decayUp,
                                const FunctionTableFunction& release) {
    setAttackCurve(attack);
    setDecayDownCurve(decayDown);
    setDecayUpCurve(decayUp);
    setReleaseCurve(release);
}

// A style passed in stays the caller's and must outlive the generator; one created here for a null
// argument is deleted by the destructor.
EnvelopeGenerator::EnvelopeGenerator(wave::Environment* environment, Style* givenStyle,
                                     ParameterHandling handling)
    : Source(environment, 0), delay(environment, 0.0f), attack(environment, cMinTime),
      decay(environment, cMinTime), release(environment, cMinTime), hold(environment, 0.0f),
      sustainRelative(this, false), sustain(environment, 1.0f), ownsStyle(givenStyle == nullptr),
      parameterHandling(handling), style(givenStyle ? givenStyle : new Style()) {
    delay.getParameter().setLimits(0.0f, cMaxTime, 0.0f);
    attack.getParameter().setLimits(cMinTime, cMaxTime, 0.0f);
    decay.getParameter().setLimits(cMinTime, cMaxTime, 0.0f);
    release.getParameter().setLimits(cMinTime, cMaxTime, 0.0f);
    hold.getParameter().setLimits(0.0f, cMaxTime, 0.0f);
    // The targets are read after the limits are set, and they become the values that
    // updateParameters compares new readings with.
    holdValue = hold.getParameter().getTarget();
    delayValue = delay.getParameter().getTarget();
    attackValue = attack.getParameter().getTarget();
    decayValue = decay.getParameter().getTarget();
    sustainValue = sustain.getParameter().getTarget();
    releaseValue = release.getParameter().getTarget();
    sustainTarget = sustainValue;
    // Needed here because updateParameters recomputes the length only when the hold time differs
    // from holdValue.
    holdLength = timeToSamples(holdValue, environment->getSampleRate());
    enableResetNotifications();
    enableAutomaticMuteCalls(handling != cParametersIdleWhenMuted ? wave::cMuteCallsEarly
                                                                  : wave::cMuteCallsLast);
}

EnvelopeGenerator::~EnvelopeGenerator() {
    if (ownsStyle)
        delete style;
}

// A closed gate together with releaseProgress at 1 makes produceSlice give every sample to the
// release, which then stands at the end of its curve.
void EnvelopeGenerator::resetState() {
    runState = cIdle;
    currentOutput = 0.0f;
    samplesSinceGateClosed = 0;
    gate = false;
    startRequest = false;
    releaseProgress = 1.0f;
}

void EnvelopeGenerator::propertyChange(const AbstractProperty* property) {
    if (property == &sustainRelative)
        updateSustainLevel();
}

void EnvelopeGenerator::updateSustainLevel() {
    // In relative mode the decay aims at 0 whatever the sustain input says; sustainValue still
    // sets the depth of the decay after an attack.
    sustainTarget = sustainRelative.get() ? 0.0f : sustainValue;
    if (isMute())
        currentOutput = restValue();
}

// Dropping startRequest cancels a start that produce has not yet served. The zero countdown makes
// the next produceBlock read the parameters at once, so hold and release begin with current times.
void EnvelopeGenerator::closeGate() {
    gate = false;
    startRequest = false;
    parameterCountdown = 0;
}

// Only closes the gate: the hold time and the release still play out in the following slices.
void EnvelopeGenerator::finish() {
    closeGate();
}

void EnvelopeGenerator::produce(wave::Block* block, int n, int flags) {
    if (!block || n <= 0)
        return;
    n = std::min(n, block->getSize());
    // The trigger first: its events tell whether this slice reads the parameter inputs.
    const bool triggered = trigger && trigger->enabled.get();
    if (triggered)
        trigger->evaluate(n, wave::cNormalPull);
    ParameterBuffers buffers{};
    const ParameterBuffers* parameters = nullptr;
    // For a muted generator whose parameters idle, parameters stays null and the last values read
    // remain in use.
    if (!(flags & wave::cMuteCall) || parameterHandling != cParametersIdleWhenMuted) {
        // Read at a start, at the end of the countdown and after a gate event.
        const bool reads =
            startRequest || parameterCountdown < n || (triggered && !trigger->getEvents().empty());
        buffers.hold = samplesOf(hold, environment, n, reads);
        buffers.delay = samplesOf(delay, environment, n, reads);
        buffers.attack = samplesOf(attack, environment, n, reads);
        buffers.decay = samplesOf(decay, environment, n, reads);
        buffers.sustain = samplesOf(sustain, environment, n, reads);
        buffers.release = samplesOf(release, environment, n, reads);
        parameters = &buffers;
    }
    if (startRequest) {
        // The inputs are read before the start because startEnvelope turns delayValue and
        // attackValue into sample counts.
        if (parameters)
            updateParameters(parameters, 0);
        startEnvelope();
        startRequest = false;
    }
    // The finished state thus stays visible from the slice in which the release ended until the
    // next call, unless a new start replaces it first.
    if (runState == cReleaseFinished)
        runState = cIdle;

    float* out = block->getData();
    if (!triggered) {
        produceBlock(out, parameters, n, flags);
        return;
    }

    const bool gateBefore = gate;
    int position = 0;
    // Renders up to end and moves position there. The parameter pointers move along with the
    // output, so index 0 in produceBlock means the same sample in both.
    auto renderTo = [&](int end) {
        if (end <= position)
            return;
        ParameterBuffers shifted{};
        if (parameters)
            shifted = {buffers.hold + position,    buffers.delay + position,
                       buffers.attack + position,  buffers.decay + position,
                       buffers.sustain + position, buffers.release + position};
        produceBlock(out + position, parameters ? &shifted : nullptr, end - position, flags);
        position = end;
    };
    for (const Trigger::TriggerEvent& event : trigger->getEvents()) {
        // Events take effect on multiples of four, and the clamp keeps them from going back behind
        // what is already rendered. Offsets 9 and 11 both act at sample 8, in their order, with
        // nothing rendered between them.
        renderTo(std::clamp(roundDownToMultipleOfFour(event.offset), position, n));
        if (event.state == Trigger::On)
            startEnvelope();
        else
            closeGate();
    }
    renderTo(n);
    // Compares the gate before and after the slice, so one that opens and closes again within it
    // counts as unchanged.
    handleTriggerCalls(n, gate != gateBefore);
}

void EnvelopeGenerator::handleTriggerCalls(int n, bool gateChanged) {
    // Only its reaching the interval matters; it stops counting well before it could overflow.
    if (gateEventCounter < INT_MAX / 2)
        gateEventCounter += n;
    if (!gateChanged && !gateEventPending)
        return;
    // At 44100 Hz the interval is about 4410 samples. A change that comes sooner is left pending
    // and reported by a later slice, so several quick changes merge into one call.
    if (float(gateEventCounter) >= cGateEventInterval * environment->getSampleRate()) {
        onGateChange(this);
        gateEventCounter = 0;
        gateEventPending = false;
    } else {
        gateEventPending = true;
    }
}

void EnvelopeGenerator::produceBlock(float* out, const ParameterBuffers* buffers, int n,
                                     int flags) {
    // Without inputs there is nothing to read, so the slice is rendered in one piece and the
    // countdown stands still.
    if (!buffers) {
        produceSlice(out, n, flags);
        return;
    }
    int done = 0;
    while (done < n) {
        if (parameterCountdown <= 0)
            updateParameters(buffers, done);
        // updateParameters sets the countdown to a positive value, so m is at least 1 and the loop
        // ends.
        int m = std::min(n - done, parameterCountdown);
        produceSlice(out + done, m, flags);
        done += m;
        // Rounding down can bring the next reading forward but not delay it: a countdown of 64
        // after 30 samples leaves 34, kept as 32.
        parameterCountdown = roundDownToMultipleOfFour(parameterCountdown - m);
    }
}

// Takes over the inputs' values at sample index and fits the stages under way to them. Differences
// within cEpsilon are ignored, so a steady input does not restart the decay or release at every
// reading.
void EnvelopeGenerator::updateParameters(const ParameterBuffers* buffers, int index) {
    const float sampleRate = environment->getSampleRate();

    float newDelay = limited(buffers->delay[index], 0.0f, cMaxTime);
    if (std::fabs(newDelay - delayValue) > cEpsilon) {
        delayValue = newDelay;
        // Only a delay under way changes; what of it has run stays run. Once the delay is over,
        // a change waits for the next start.
        if (remainingDelay > 0) {
            int length = roundUpToMultipleOfFour(timeToSamples(newDelay, sampleRate));
            int elapsed = delayLength - remainingDelay;
            // For example, with 100 of 400 samples elapsed, a new length of 200 leaves 100, and a
            // new length of 80 ends the delay at once.
            remainingDelay = std::max(length - elapsed, 0);
            delayLength = length;
        }
    }

    float newAttack = limited(buffers->attack[index], cMinTime, cMaxTime);
    if (std::fabs(newAttack - attackValue) > cEpsilon) {
        attackValue = newAttack;
        if (remainingAttack > 0) {
            // The progress made is kept and only the rest is timed anew: at progress 0.25, a new
            // attack of 1000 samples leaves 750, rounded down to 748. renderAttack takes its speed
            // from the new attackValue.
            float rest = std::max(1.0f - attackProgress, 0.0f);
            remainingAttack =
                roundDownToMultipleOfFour(timeToSamples(newAttack * rest, sampleRate));
        }
    }

    float newDecay = limited(buffers->decay[index], cMinTime, cMaxTime);
    float newSustain = limited(buffers->sustain[index], 0.0f, 1.0f);
    if (std::fabs(newDecay - decayValue) > cEpsilon ||
        std::fabs(newSustain - sustainValue) > cEpsilon) {
        decayValue = newDecay;
        sustainValue = newSustain;
        sustainTarget = sustainRelative.get() ? 0.0f : sustainValue;
        if (isMute())
            currentOutput = restValue();
        // Once the attack is over, the decay starts afresh from the present level, so its depth is
        // the distance to the new target: from 0.8 to 0.3 it is 0.5. Before that, the decay will
        // start from the peak and gets the full depth.
        if (remainingAttack == 0)
            decayDepth = std::max(std::fabs(currentOutput - sustainTarget) - cEpsilon, 0.0f);
        else
            decayDepth = std::max(1.0f - sustainValue - cEpsilon, 0.0f);
        decayProgress = 0.0f;
    }

    float newRelease = limited(buffers->release[index], cMinTime, cMaxTime);
    if (std::fabs(newRelease - releaseValue) > cEpsilon) {
        releaseValue = newRelease;
        // A release under way starts again from the present level with the new time. It does not
        // fall back into an unchanged hold time, as samplesSinceGateClosed has already passed it.
        if (!isMute()) {
            releaseStart = currentOutput;
            releaseProgress = 0.0f;
        }
    }

    float newHold = limited(buffers->hold[index], 0.0f, cMaxTime);
    if (std::fabs(newHold - holdValue) > cEpsilon) {
        holdValue = newHold;
        holdLength = timeToSamples(newHold, sampleRate);
    }

    parameterCountdown = cParameterInterval;
}

// Sets up all stages from the values last read. The attack rises from currentOutput, so a restart
// during a release begins at the level reached and does not jump to rest.
void EnvelopeGenerator::startEnvelope() {
    const float sampleRate = environment->getSampleRate();
    samplesSinceGateClosed = 0;
    startValue = currentOutput;
    decayDepth = std::max(1.0f - sustainValue - cEpsilon, 0.0f);
    remainingDelay = roundUpToMultipleOfFour(timeToSamples(delayValue, sampleRate));
    delayLength = remainingDelay;
    // Rounding up gives the attack curve enough samples to finish: 441 become 444, and the last
    // three hold the end value.
    remainingAttack = roundUpToMultipleOfFour(timeToSamples(attackValue, sampleRate));
    attackProgress = 0.0f;
    decayProgress = 0.0f;
    // Zero marks a release that has not begun, which is what lets produceSlice run the earlier
    // stages on through the hold time after the gate closes.
    releaseProgress = 0.0f;
    runState = cRunning;
    gate = true;
}

// The stage counters count every sample: a slice of one to three samples (slices are cut at MIDI
// offsets) must bring a stage to its end as a longer one does.
void EnvelopeGenerator::produceSlice(float* out, int n, int flags) {
    int d = 0, a = 0, s = 0, r = 0;
    if (gate || releaseProgress <= 0.0f) {
        // Delay first, then attack, and the decay or sustain takes the rest: with 8 delay and 100
        // attack samples remaining, a slice of 64 splits into 8, 56 and 0.
        d = std::min(remainingDelay, n);
        a = std::min(remainingAttack, n - d);
        s = n - d - a;
    }
    if (!gate) {
        if (releaseProgress <= 0.0f) {
            // The stages go on for the rest of the hold time, counted to the sample.
            int h = std::max(holdLength - samplesSinceGateClosed, 0);
            // The remaining hold is spent in stage order, each line relying on the counts already
            // cut above it. With 10 samples of hold left, an attack of 4 and a decay of 60 become
            // 4 and 6, and the release gets the other 54 of 64.
            d = std::min(h, d);
            a = std::min(std::max(h - d, 0), a);
            s = std::min(std::max(h - d - a, 0), s);
            if (samplesSinceGateClosed < INT_MAX / 2)
                samplesSinceGateClosed += n;
        }
        // Once the release has begun, the other three counts are 0 and it takes the whole slice.
        r = n - d - a - s;
    }
    if (flags & wave::cMuteCall) {
        processMute(d, a, s, r);
        return;
    }

    if (d > 0) {
        // The delay holds the level found at the start, which need not be the rest level after a
        // restart.
        std::fill(out, out + d, currentOutput);
        remainingDelay -= d;
        releaseStart = currentOutput;
        out += d;
    }
    if (a > 0) {
        renderAttack(out, a);
        remainingAttack -= a;
        // The last sample written becomes the current level, and also the release's starting point
        // in case the gate closes next.
        currentOutput = releaseStart = out[a - 1];
        out += a;
    }
    if (s > 0) {
        renderDecay(out, s);
        currentOutput = releaseStart = out[s - 1];
        out += s;
    }
    if (r > 0) {
        renderRelease(out, r);
        // releaseStart is left alone here: renderRelease scales the whole curve by it, so moving
        // it in mid-release would change the curve's shape.
        currentOutput = out[r - 1];
    }
}

void EnvelopeGenerator::renderAttack(float* out, int n) {
    const float peak = restValue() + 1.0f - cEpsilon;
    // Progress per sample, so that the curve takes attackValue seconds: 0.01 s at 44100 Hz gives
    // 1/441.
    const float speed = float(1.0 / (double(environment->getSampleRate()) * double(attackValue)));
    bool ended = false;
    // Curve value 0 gives startValue and 1 gives the peak, so a higher start only makes the rise
    // smaller.
    playCurve(style->attackCurve, attackProgress, speed, out, n, startValue, peak - startValue,
              ended);
}

void EnvelopeGenerator::renderDecay(float* out, int n) {
    const float target = sustainTarget;
    const float speed = float(1.0 / (double(environment->getSampleRate()) * double(decayValue)));
    bool ended = false;
    // The direction is chosen anew for each slice from the level last output. Falling, curve value
    // 0 lies on the target; rising, 1 does, hence the offset lowered by decayDepth. Within
    // cEpsilon of the target the output is the flat sustain level.
    if (currentOutput > target + cEpsilon)
        playCurve(style->decayDownCurve, decayProgress, speed, out, n, target, decayDepth, ended);
    else if (currentOutput < target - cEpsilon)
        playCurve(style->decayUpCurve, decayProgress, speed, out, n, target - decayDepth,
                  decayDepth, ended);
    else
        std::fill(out, out + n, target);
}

void EnvelopeGenerator::renderRelease(float* out, int n) {
    const float rest = restValue();
    const float speed = float(1.0 / (double(environment->getSampleRate()) * double(releaseValue)));
    bool ended = false;
    playCurve(style->releaseCurve, releaseProgress, speed, out, n, rest, releaseStart - rest,
              ended);
    // The curve also reports its end in later slices; the check on cRunning keeps an idle
    // generator from being marked finished again.
    if (ended && runState == cRunning)
        runState = cReleaseFinished;
}

// Moves the stages on by the given counts without writing samples, so that an envelope heard again
// later continues at about the right place.
void EnvelopeGenerator::processMute(int delaySamples, int attackSamples, int decaySamples,
                                    int releaseSamples) {
    if (runState != cRunning) {
        currentOutput = restValue();
        return;
    }
    const double sampleRate = environment->getSampleRate();
    remainingDelay -= delaySamples;
    if (attackSamples > 0) {
        attackProgress += float(attackSamples / (sampleRate * attackValue));
        remainingAttack -= attackSamples;
    }
    // The decay is not followed while muted: the level goes straight to the target, and
    // renderDecay then finds it there and outputs the flat sustain.
    if (decaySamples > 0)
        currentOutput = sustainTarget;
    if (releaseSamples > 0) {
        // Tested before the progress is advanced, so the generator goes idle on the muted slice
        // after the one in which the progress reaches 1.
        if (releaseProgress >= 1.0f) {
            currentOutput = restValue();
            runState = cIdle;
        } else {
            // No level was rendered while muted, so the sustain target serves as the point from
            // which the release falls.
            releaseStart = sustainTarget;
            releaseProgress += float(releaseSamples / (sampleRate * releaseValue));
        }
    }
}

#include "dsp/modulation/ModulationGenerator.h"

#include "dsp/modulation/CycleCosine.h"
#include "dsp/modulation/CycleCosineLanes.h"
#include "dsp/modulation/PhaseAdvance.h"
#include "foundation/Helpers.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <type_traits>

namespace {

const float cLedHoldTime = 0.0625f; // seconds a half must last for the LED to follow it
const double cEpsilon = FLT_EPSILON;
const double cTwoPi = 6.283185307179586;
// Past this a phase has skipped whole cycles within one sample; only its fraction matters.
const double cPhaseSettleLimit = 2.0;
// The position of the last half change stops falling here, so a stalled LFO never overflows it.
const int cLongAgo = -(1 << 30);

// A rate that is not a number, or below 0, holds the phase where it is: it must neither run the
// phase backwards out of its range nor make it NaN, which no comparison would ever end.
inline double usableRate(float rate) {
    return rate >= 0.0f ? double(rate) : 0.0;
}

inline float firstHalf(ModulationGenerator::TriangleWave, double p, float level, float range) {
    return float(level + 2.0 * p * range);
}
inline float secondHalf(ModulationGenerator::TriangleWave, double p, float level, float range) {
    return float(level - 2.0 * (p - 0.5) * range);
}
inline float firstHalf(ModulationGenerator::SquareWave, double, float level, float) {
    return level;
}
inline float secondHalf(ModulationGenerator::SquareWave, double, float level, float) {
    return level;
}
inline float firstHalf(ModulationGenerator::SineWave, double p, float level, float range) {
    return float(level - range * cycleCosine(cTwoPi * p));
}
inline float secondHalf(ModulationGenerator::SineWave, double p, float level, float range) {
    return float(level - range * cycleCosine(cTwoPi * p));
}

// Renders the sine while p < end, stepping inc x rate: the phases of a batch first (the serial
// chain), then their cosines two at a time.
template <class RateAt>
void renderSineRun(float* out, double& p, int& i, int n, double inc, double end, float level,
                   float range, RateAt rateAt) {
    constexpr int cBatch = 32;
    double phases[cBatch];
    while (p < end && i < n) {
        const int start = i;
        const int stop = n - i < cBatch ? n : i + cBatch;
        while (p < end && i < stop) {
            phases[i - start] = p;
            p += inc * rateAt(i);
            ++i;
        }
        renderCosineSamples(phases, level, range, out + start, i - start);
    }
}

} // namespace

ModulationGenerator::ModulationGenerator(wave::Environment* environment)
    : ModulationGenerator(environment, std::rand()) {}

ModulationGenerator::ModulationGenerator(wave::Environment* environment, int randomSeed)
    : Source(environment, 0), symmetry(this, 0.0f, 1.0f, 0.5f), rate(environment, 0.1f),
      polarity(this, Bipolar), waveForm(this, Triangle), randomState(seedInRange(randomSeed)) {
    rate.getParameter().setLimits(0.001f, 1000.0f, 0.0f);
    enableAutomaticMuteCalls(wave::cMuteCallsEarly);
}

int ModulationGenerator::seedInRange(int seed) {
    // 0 would stay 0 for ever, and 0x1000000 doubles until it overflows.
    if (seed >= 1 && seed <= 0xFFFFFF)
        return seed;
    return int(unsigned(seed) % 0xFFFFFFu) + 1;
}

float ModulationGenerator::drawRandom() {
    return randomFloat(randomState);
}

void ModulationGenerator::produce(wave::Block* block, int n, int flags) {
    const wave::Block* rates = rate.getOutput()->pull(n, wave::cNormalPull);
    if (!rates)
        rates = environment->getSilentBlock();
    if (block && n > 0) {
        float* out = block->getData();
        const float* r = rates->getData();
        // A mute call runs the phase, the halves and the LED as a rendering call does; only the
        // samples, which nobody reads, are left out.
        const bool render = !(flags & wave::cMuteCall);
        const bool constantRate = rate.getOutput()->isConstant();
        switch (waveForm.get()) {
        case Square:
        case SampleHold:
            produceShape<SquareWave>(out, r, n, render, constantRate);
            break;
        case Sine:
            produceShape<SineWave>(out, r, n, render, constantRate);
            break;
        default:
            produceShape<TriangleWave>(out, r, n, render, constantRate);
            break;
        }
    }
    lastHalfChange = lastHalfChange > cLongAgo ? lastHalfChange - n : cLongAgo;
}

template <class Shape>
void ModulationGenerator::produceShape(float* out, const float* rates, int n, bool render,
                                       bool constantRate) {
    if (render)
        constantRate ? produceWave<Shape, true, true>(out, rates, n)
                     : produceWave<Shape, true, false>(out, rates, n);
    else
        constantRate ? produceWave<Shape, false, true>(out, rates, n)
                     : produceWave<Shape, false, false>(out, rates, n);
}

const ModulationGenerator::HalfSteps& ModulationGenerator::halfSteps() {
    const float symmetryNow = symmetry.get();
    const float rateNow = environment->getSampleRate();
    // Bit for bit: -0 and 0 give zeros of different sign.
    if (stepsKnown &&
        std::bit_cast<uint32_t>(symmetryNow) == std::bit_cast<uint32_t>(stepsSymmetry) &&
        std::bit_cast<uint32_t>(rateNow) == std::bit_cast<uint32_t>(stepsSampleRate))
        return steps;
    const double s = symmetryNow;
    const double sampleRate = rateNow;
    // Without a first (or second) half the overshoot passes through the empty half unscaled
    // (ratio 1), so that the cycle keeps its length instead of growing to whole samples.
    steps = HalfSteps{};
    if (std::fabs(s) > cEpsilon) {
        steps.inc1 = 0.5 / (s * sampleRate);
        steps.ratio1 = (1.0 - s) / s;
    }
    if (std::fabs(s - 1.0) > cEpsilon) {
        steps.inc2 = 0.5 / ((1.0 - s) * sampleRate);
        steps.ratio2 = s / (1.0 - s);
    }
    stepsSymmetry = symmetryNow;
    stepsSampleRate = rateNow;
    stepsKnown = true;
    return steps;
}

// The overshoot of a half is carried into the next half at that half's speed (the ratios).
template <class Shape, bool Render, bool ConstantRate>
void ModulationGenerator::produceWave(float* out, const float* rates, int n) {
    const HalfSteps& h = halfSteps();
    const double inc1 = h.inc1, ratio1 = h.ratio1, inc2 = h.inc2, ratio2 = h.ratio2;
    const Shape shape{};
    // With a constant rate every sample takes the same step, the product of the same two numbers.
    const double rate0 = usableRate(rates[0]);
    auto rateAt = [&](int i) { return ConstantRate ? rate0 : usableRate(rates[i]); };
    // Without rendering, what the last sample would have been made of, to give it on demand.
    struct Sample {
        double phase = 0.0;
        float level = 0.0f;
        float range = 0.0f;
        bool first = true;
    } last;
    // The last sample written; at i = 0 the previous call's, which lastOutput already holds.
    auto keepLastOutput = [&](int i) {
        if (i <= 0)
            return;
        if (Render)
            lastOutput = out[i - 1];
        else
            lastOutput = last.first ? firstHalf(shape, last.phase, last.level, last.range)
                                    : secondHalf(shape, last.phase, last.level, last.range);
    };

    // A call that renders nothing takes the steps of a half at once where it can.
    auto jump = [&](double& p, int& i, double& lastPhase, double inc, double end) {
        if constexpr (!Render && ConstantRate)
            if (n - i >= cPhaseJumpSamples) {
                const PhaseRun run = advancePhase({p, i, lastPhase}, n, inc * rate0, end);
                p = run.p;
                i = run.i;
                lastPhase = run.lastPhase;
            }
    };

    double p = phase;
    int i = 0;
    while (i < n) {
        if (p < 0.5) {
            if (inc1 == 0.0) {
                setPhase(p + 0.5, i);
                p = phase;
            } else {
                const int from = i;
                double lastPhase = p;
                // The sine leaves the loop below nothing to do.
                if constexpr (Render && std::is_same_v<Shape, SineWave>)
                    renderSineRun(out, p, i, n, inc1, 0.5, level, range, rateAt);
                jump(p, i, lastPhase, inc1, 0.5);
                while (p < 0.5 && i < n) {
                    if (Render)
                        out[i] = firstHalf(shape, p, level, range);
                    else
                        lastPhase = p;
                    p += inc1 * rateAt(i);
                    ++i;
                }
                if (!Render && i > from)
                    last = {lastPhase, level, range, true};
                if (p > 0.5 - cEpsilon) {
                    p = (p - 0.5) * ratio2 + 0.5;
                    if (p > 1.0 - cEpsilon)
                        p = (p - 1.0) * ratio1;
                }
                // Before the half changes: the random shapes start the next half from it.
                keepLastOutput(i);
                setPhase(p, i);
                p = phase;
                if (p < 0.5)
                    continue;
            }
        }
        if (inc2 == 0.0) {
            keepLastOutput(i);
            setPhase(p - 0.5, i);
            p = phase;
        } else {
            const int from = i;
            double lastPhase = p;
            // The sine leaves the loop below nothing to do.
            if constexpr (Render && std::is_same_v<Shape, SineWave>)
                renderSineRun(out, p, i, n, inc2, 1.0, level, range, rateAt);
            jump(p, i, lastPhase, inc2, 1.0);
            while (p < 1.0 && i < n) {
                if (Render)
                    out[i] = secondHalf(shape, p, level, range);
                else
                    lastPhase = p;
                p += inc2 * rateAt(i);
                ++i;
            }
            if (!Render && i > from)
                last = {lastPhase, level, range, false};
            if (p > 1.0 - cEpsilon) {
                p = (p - 1.0) * ratio1;
                if (p > 0.5 - cEpsilon)
                    p = (p - 0.5) * ratio2 + 0.5;
            }
            keepLastOutput(i);
            setPhase(p, i);
            p = phase;
        }
    }
}

void ModulationGenerator::setPhase(double newPhase, int sampleIndex) {
    double p = newPhase > 0.0 ? newPhase : 0.0; // NaN too
    if (!(p < cPhaseSettleLimit))
        p = std::isfinite(p) ? p - std::floor(p) : 0.0;
    phase = p;
    int half = p >= 0.5 ? 1 : 0;
    if (half == halfFlag)
        return;
    halfFlag = half;
    updateWaveLevelAndRange();

    float ledHold = environment->getSampleRate() * cLedHoldTime;
    int led = float(sampleIndex - lastHalfChange) > ledHold ? halfFlag : 0;
    if (led != ledState) {
        ledState = led;
        onLedChange(this);
    }
    lastHalfChange = sampleIndex;
}

void ModulationGenerator::updateWaveLevelAndRange() {
    const bool second = halfFlag != 0;
    const bool unipolar = polarity.get() == Unipolar;
    switch (waveForm.get()) {
    case Square:
        level = second ? 1.0f : 0.0f;
        break;
    case Sine:
        level = unipolar ? 0.5f : 0.0f;
        range = unipolar ? 0.5f : 1.0f;
        break;
    case TriangleRandom:
        if (!unipolar) {
            float target = (drawRandom() - 0.5f) * 1.8f + 0.1f;
            level = lastOutput;
            range = second ? target + level : target - level;
        } else if (!second) {
            level = 0.0f;
            range = drawRandom() * 0.9f + 0.1f;
        } else {
            level = lastOutput;
            range = lastOutput;
        }
        break;
    case SampleHold: {
        float r = drawRandom();
        float next = unipolar ? r : (r - 0.5f) * 2.0f;
        if (std::fabs(next - lastOutput) < 0.2f)
            next = lastOutput >= 0.5f ? lastOutput - 0.2f : lastOutput + 0.2f;
        level = next;
        break;
    }
    default: // Triangle
        if (unipolar) {
            level = second ? 1.0f : 0.0f;
            range = 1.0f;
        } else {
            level = second ? 1.0f : -1.0f;
            range = 2.0f;
        }
        break;
    }
}

void ModulationGenerator::propertyChange(const AbstractProperty* property) {
    if (property != &polarity && property != &waveForm)
        return;
    if (waveForm.get() == TriangleRandom)
        lastOutput = level;
    if (polarity.get() == Unipolar) {
        lastOutput = std::fabs(lastOutput);
        level = std::fabs(level);
    }
    updateWaveLevelAndRange();
}

void ModulationGenerator::sync(float tempo, float position, float length) {
    // A cycle without length has neither a rate nor a position in it.
    if (!(length > 0.0f) || !std::isfinite(length))
        return;
    rate.getParameter() = tempo / (length * 240.0f);
    // A position that is not a number would also block every later one.
    if (!std::isfinite(position))
        return;
    if (std::fabs(double(position) - double(lastSongPosition)) > cEpsilon) {
        double c = std::fmod((double(position) - double(syncOffset)) * 0.25 / double(length), 1.0);
        // Before the sync offset the cycle is counted back from its end, so the phase stays in
        // 0 .. 1 and the output in the wave's range.
        if (c < 0.0)
            c += 1.0;
        if (c >= 1.0)
            c = 0.0;
        const double s = symmetry.get();
        double p;
        if (c > s && std::fabs(s - 1.0) > cEpsilon)
            p = 0.5 + 0.5 * (c - s) / (1.0 - s);
        else if (c <= s && std::fabs(s) > cEpsilon)
            p = 0.5 * c / s;
        else
            p = c;
        phase = p;
        int half = p >= 0.5 ? 1 : 0;
        if (half != halfFlag) {
            halfFlag = half;
            updateWaveLevelAndRange();
        }
    }
    lastSongPosition = position;
}

void ModulationGenerator::reset() {
    phase = 0.0;
    syncOffset = lastSongPosition;
    if (halfFlag) {
        halfFlag = 0;
        updateWaveLevelAndRange();
    }
}

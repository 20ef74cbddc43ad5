#pragma once

// The engine settings that the benchmarks time and the real-time tests check, applied through the
// parameters as a host would (they reach the engine at the next process call):
//   a  defaults;
//   b  heaviest static: both filters at 48 dB in parallel, Stretch, feedback and cross feedback on
//      both sides, auto mute on, links separate;
//   c  b with all 24 slots in use: fast sine LFOs on both filters' frequency, pan and peak, the
//      envelope on both delay times, slots on other slots' levels, dry and wet pan modulated;
//   d  defaults with pitch bend and mod wheel routed, for a dense MIDI stream (queueMidiStream).

#include "dsp/filters/GenericFilter.h"
#include "dsp/modulation/ModulationGenerator.h"
#include "engine/DuskvalePlugin.h"
#include "plugin/MidiMessage.h"
#include "plugin/modmatrix/ModulationSlotParameterSet.h"

#include <cstdint>
#include <vector>

namespace engine_bench {

inline void set(AbstractPluginParameter& parameter, float value) {
    parameter.setValue(value, 0);
}

// Target parameters take the slot's source and target index + 1.
inline void assignSlot(DuskvalePlugin& plugin, int slot, int source, int target, float level) {
    ModulationSlotParameterSet* s = plugin.slotParameters.at(slot);
    set(s->source, float(source + 1));
    set(s->target, float(target + 1));
    set(s->level, level);
}

inline int slotLevelTarget(int slot) {
    return DuskvalePlugin::cFirstSlotLevelTarget + slot;
}

inline void applyHeavyStatic(DuskvalePlugin& p) {
    for (FilterParameterSet* f : {&p.filter1, &p.filter2}) {
        set(f->slope, float(GenericFilter::cSlope48dB));
        set(f->freq, 0.6f);
        set(f->peak, 0.5f);
    }
    set(p.filter2.response, float(GenericFilter::cHighPass));
    set(p.filterRouting, float(FilterRouting::Parallel));
    set(p.delayReadStyle, float(DelayReadType::Stretch));
    set(p.delayRight.delayTime, 0.5f);
    for (DelayParameterSet* d : {&p.delayLeft, &p.delayRight}) {
        set(d->feedback, 0.6f);
        set(d->crossFeedback, 0.4f);
    }
    set(p.autoMuteSelfOsc, 1.0f);
    set(p.delayLink, float(DelayLink::Separate));
    set(p.feedbackLink, float(DelayLink::Separate));
}

inline void applyAllSlots(DuskvalePlugin& p) {
    applyHeavyStatic(p);
    for (LFOParameterSet* lfo : {&p.lfo1Parameters, &p.lfo2Parameters}) {
        set(lfo->waveForm, float(ModulationGenerator::Sine));
        set(lfo->frequency, 0.95f); // a few hundred Hz
    }
    set(p.lfo2Parameters.frequency, 0.9f);
    using P = DuskvalePlugin;
    constexpr int lfo1 = P::cSourceLFO1, lfo2 = P::cSourceLFO2, eg = P::cSourceEG;
    const int slots[24][2] = {
        {lfo1, P::cTargetFilter1Freq},  {lfo2, P::cTargetFilter2Freq},
        {lfo1, P::cTargetFilter1Pan},   {lfo2, P::cTargetFilter2Pan},
        {lfo2, P::cTargetFilter1Peak},  {lfo1, P::cTargetFilter2Peak},
        {eg, P::cTargetDelayTimeLeft},  {eg, P::cTargetDelayTimeRight},
        {lfo1, P::cTargetDryPan},       {lfo2, P::cTargetWetPan},
        {lfo2, slotLevelTarget(0)},     {lfo1, slotLevelTarget(1)},
        {lfo2, slotLevelTarget(2)},     {lfo1, slotLevelTarget(3)},
        {lfo1, slotLevelTarget(4)},     {lfo2, slotLevelTarget(5)},
        {lfo1, slotLevelTarget(8)},     {lfo2, slotLevelTarget(9)},
        {eg, slotLevelTarget(10)},      {lfo1, P::cTargetPanningLeft},
        {lfo2, P::cTargetPanningRight}, {lfo1, P::cTargetDelayOffsetLeft},
        {lfo2, P::cTargetWetLevel},     {eg, P::cTargetFeedbackLeft},
    };
    for (int i = 0; i < 24; ++i)
        assignSlot(p, i, slots[i][0], slots[i][1], 0.3f);
}

inline void applyDenseMidi(DuskvalePlugin& p) {
    assignSlot(p, 0, DuskvalePlugin::cSourcePitchBend, DuskvalePlugin::cTargetDelayTimeLeft, 0.2f);
    assignSlot(p, 1, DuskvalePlugin::cSourceModWheel, DuskvalePlugin::cTargetFilter1Freq, 0.5f);
}

// The feedback position whose amount (the loop gain with the filters off) is gain.
inline float feedbackPosition(DuskvalePlugin& plugin, float gain) {
    float lo = 0.0f, hi = 1.0f;
    for (int i = 0; i < 40; ++i) {
        float mid = 0.5f * (lo + hi);
        (plugin.delayLeft.feedback.transform.transform(mid) < gain ? lo : hi) = mid;
    }
    return 0.5f * (lo + hi);
}

// setting is 'a' .. 'd'.
inline void applySetting(DuskvalePlugin& plugin, char setting) {
    switch (setting) {
    case 'b':
        applyHeavyStatic(plugin);
        break;
    case 'c':
        applyAllSlots(plugin);
        break;
    case 'd':
        applyDenseMidi(plugin);
        break;
    default:
        break;
    }
}

// The engine at its limits, for long runs: maximum feedback and cross feedback on both sides,
// every slot modulating (the eight sources in turn on targets spread across the slots), both
// filters on or off.
inline void applyLimits(DuskvalePlugin& p, bool filtersOn) {
    for (DelayParameterSet* d : {&p.delayLeft, &p.delayRight}) {
        set(d->feedback, d->feedback.getMax());
        set(d->crossFeedback, d->crossFeedback.getMax());
    }
    for (int slot = 0; slot < DuskvalePlugin::cNumSlots; ++slot) {
        ModulationSlotParameterSet& s = *p.slotParameters.at(size_t(slot));
        set(s.source, float(slot % DuskvalePlugin::cNumSources + 1));
        set(s.target, float((slot * 2) % DuskvalePlugin::cNumTargets + 1));
        set(s.level, s.level.getMin() + 0.8f * (s.level.getMax() - s.level.getMin()));
    }
    set(p.filter1.enabled, filtersOn ? 1.0f : 0.0f);
    set(p.filter2.enabled, filtersOn ? 1.0f : 0.0f);
}

// The input of a long run, one host block at a time: a quarter second of noise at the start of
// every ten seconds, silence between, the right channel the left inverted.
class LongRunInput {
public:
    LongRunInput(float sampleRate, int blockSize)
        : blockSize(blockSize), blocksPerSecond(long(sampleRate) / blockSize),
          left(size_t(blockSize)), right(size_t(blockSize)) {}

    void next() {
        const bool burst = block % (10 * blocksPerSecond) < blocksPerSecond / 4;
        for (size_t i = 0; i < size_t(blockSize); ++i) {
            state = state * 1664525u + 1013904223u;
            const float v = burst ? (float(state >> 8) / float(1 << 24) - 0.5f) : 0.0f;
            left[i] = v;
            right[i] = -v;
        }
        ++block;
    }
    float** channels() {
        pointers[0] = left.data();
        pointers[1] = right.data();
        return pointers;
    }

    const int blockSize;
    const long blocksPerSecond;

private:
    std::vector<float> left, right;
    float* pointers[2] = {};
    uint32_t state = 12345;
    long block = 0;
};

// count messages for the next host block of n samples, evenly spread, mod wheel and pitch bend
// in turn with values that keep moving; step carries the sweep from block to block.
inline void queueMidiStream(DuskvalePlugin& plugin, int n, int count, uint32_t& step) {
    for (int i = 0; i < count; ++i, ++step) {
        int offset = int(int64_t(i) * n / count);
        uint8_t value = uint8_t((step * 5) & 0x7F);
        MidiMessage m = (step & 1) ? MidiMessage{0xE0, uint8_t(step & 0x7F), value, offset}
                                   : MidiMessage{0xB0, 1, value, offset};
        plugin.receiveMidiMessage(m);
    }
}

// Deterministic white noise at about -10 dBFS.
inline std::vector<float> noise(size_t frames, uint32_t seed) {
    std::vector<float> out(frames);
    uint32_t state = seed ? seed : 1;
    for (float& x : out) {
        state = state * 1664525u + 1013904223u;
        x = (float(state >> 8) * (1.0f / 16777216.0f) - 0.5f) * 0.6f;
    }
    return out;
}

} // namespace engine_bench

// Targets without slots hand their resting values on without running the matrix chain. A slot
// with a target but no source is not valid and adds nothing, but keeps that chain running: an
// instance with such slots on the automated targets is the reference, and every sample must
// match it while host automation, MIDI slices and a program change move the values.
#include "engine/DuskvalePlugin.h"

#include "engine/support/DuskvaleRig.h"
#include "plugin/MidiMessage.h"
#include "plugin/modmatrix/ModulationSlotParameterSet.h"
#include "support/EngineBenchSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using engine_test::DuskvaleRig;
using engine_test::StereoBuffer;
using P = DuskvalePlugin;

namespace {

constexpr int cWheelSlot = 23;

// The automated parameters with their targets: Dry Level, Wet Level, Filter 1 Freq and Peak,
// Feedback Left, Delay Time Right, LFO 1 Freq, Attack, the mod wheel slot's level.
struct Automated {
    AbstractPluginParameter* parameter;
    int target;
};

std::vector<Automated> automated(DuskvalePlugin& p) {
    return {
        {&p.dryLevel, P::cTargetDryLevel},
        {&p.wetLevel, P::cTargetWetLevel},
        {&p.filter1.freq, P::cTargetFilter1Freq},
        {&p.filter1.peak, P::cTargetFilter1Peak},
        {&p.delayLeft.feedback, P::cTargetFeedbackLeft},
        {&p.delayRight.delayTime, P::cTargetDelayTimeRight},
        {&p.lfo1Parameters.frequency, P::cTargetLFO1Freq},
        {&p.egParameters.attack, P::cTargetAttack},
        // The level of the mod wheel's slot, read by the chain of Filter 2 Freq.
        {&p.slotParameters.at(cWheelSlot)->level, engine_bench::slotLevelTarget(cWheelSlot)},
    };
}

// Runs the same script on an instance: noise in host blocks of changing size, a parameter moved
// (or set to its own value) before most blocks, mod wheel and pitch bend messages inside them,
// and a program change near the end. slotsOnDryLevel counts Dry Level's slots just before it.
StereoBuffer play(DuskvaleRig& rig, int& slotsOnDryLevel) {
    DuskvalePlugin& p = *rig;
    // Mod wheel on Filter 2 Freq in both: the MIDI messages have a slot to move.
    engine_bench::assignSlot(p, cWheelSlot, P::cSourceModWheel, P::cTargetFilter2Freq, 0.4f);
    const std::vector<Automated> moved = automated(p);
    const std::vector<float> input = engine_bench::noise(44100, 7);
    const int blocks[] = {256, 7, 64, 1, 333, 128, 256, 19};
    StereoBuffer out;
    out.left.resize(input.size());
    out.right.resize(input.size());
    std::vector<float> in(input);
    uint32_t step = 0;
    size_t done = 0;
    for (int b = 0; done < input.size(); ++b) {
        int n = int(std::min<size_t>(size_t(blocks[b % 8]), input.size() - done));
        if (b % 3 != 2) {
            const Automated& a = moved[size_t(b) % moved.size()];
            float normalized =
                b % 5 == 4 ? a.parameter->getNormalizedValue() : float((b * 37) % 100) * 0.01f;
            a.parameter->setNormalizedValue(normalized, 1);
        }
        if (b % 4 == 1 && n > 4)
            engine_bench::queueMidiStream(p, n, 3, step);
        if (b == 150) {
            slotsOnDryLevel =
                p.getModulationMatrix()->getTarget(P::cTargetDryLevel)->getNumAssignedSlots();
            p.receiveMidiMessage(MidiMessage{0xC0, 2, 0, n / 2});
        }
        float* inputs[2] = {in.data() + done, in.data() + done};
        float* outputs[2] = {out.left.data() + done, out.right.data() + done};
        p.process(inputs, 2, outputs, 2, n);
        done += size_t(n);
    }
    return out;
}

long firstDifference(const std::vector<float>& a, const std::vector<float>& b) {
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return long(i);
    return -1;
}

TEST(DuskvaleRestingTargets, SoundAsWithTheFullChainUnderAutomationMidiAndProgramChange) {
    DuskvaleRig skipping, chained;
    std::vector<Automated> watched = automated(*chained);
    for (size_t i = 0; i < watched.size(); ++i)
        engine_bench::assignSlot(*chained, int(i), -1, watched[i].target, 0.5f);

    int plainSlots = -1, chainedSlots = -1;
    StereoBuffer a = play(skipping, plainSlots);
    StereoBuffer b = play(chained, chainedSlots);
    EXPECT_EQ(0, plainSlots);
    EXPECT_EQ(1, chainedSlots) << "the reference keeps its chain running";
    EXPECT_EQ(-1, firstDifference(a.left, b.left)) << "left";
    EXPECT_EQ(-1, firstDifference(a.right, b.right)) << "right";
    float peak = 0.0f;
    for (float x : a.left)
        peak = std::max(peak, std::abs(x));
    EXPECT_GT(peak, 0.01f) << "the script makes sound";
}

} // namespace

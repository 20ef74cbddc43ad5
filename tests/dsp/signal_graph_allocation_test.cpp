/*
 * Wires the signal nodes into one connected graph, then pulls its ends through 600 slices and
 * expects no memory allocation on the way. Sources, modulators, mixers and stereo stages share
 * producers, so one slice reaches the same node along several paths. Counting covers just the
 * loop, after construction and wiring. Between slices the loop also changes parameters, plays
 * notes and resets the environment, since those calls fall under the same rule.
 */
#include "dsp/GainAdjuster.h"
#include "dsp/LevelMeter.h"
#include "dsp/SignalSmoother.h"
#include "dsp/StereoUtilities.h"
#include "dsp/UnisonMixer.h"
#include "dsp/VoiceManager.h"
#include "dsp/modulation/EnvelopeGenerator.h"
#include "dsp/modulation/Mixer.h"
#include "dsp/modulation/ModulationGenerator.h"
#include "dsp/modulation/ParameterController.h"
#include "dsp/modulation/Trigger.h"
#include "dsp/modulation/VolumeFilter.h"
#include "dsp/support/signal_test_nodes.h"
#include "foundation/Helpers.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using signal_test::TableSource;

namespace {

// A voice reduced to its key state: it counts as free the moment the key is up, with no release
// phase. Its gain block is made along with the voice, so produceGain has nothing to create while
// audio runs. The signal is borrowed and must outlive the voice.
class QuietVoice : public NoteVoice {
public:
    QuietVoice(wave::Environment* env, wave::Producer* signal) : gain(env), signal(signal) {}
    bool isFree() override { return !down; }
    wave::Producer* getAmplitude() override { return signal; }
    const float* produceGain(int, int) override { return gain.getData(); }
    wave::Producer* getOutput(int) override { return signal; }
    bool isKeyDown() override { return down; }
    void noteOn(float, int, float) override { down = true; }
    void noteOff(float) override { down = false; }
    wave::Block gain;
    wave::Producer* signal;
    bool down = false;
};

// The nodes of this folder wired as an engine would, run through slices of every length with
// calls and parameter changes between them: the audio path allocates nothing.
TEST(SignalGraphAllocation, ProduceCallsNeverAllocate) {
    wave::Environment env(256);
    std::vector<float> noise;
    int state = 1;
    for (int i = 0; i < 8192; ++i)
        noise.push_back(randomFloat(state) * 2.0f - 1.0f);
    TableSource input(&env, noise);
    TableSource second(&env, noise);

    // Control path: the larger magnitude of the two inputs drives the trigger, and the trigger
    // drives the envelope.
    Mixer level(&env, 2);
    level.mode = Mixer::cAbsMaximum;
    level.getInput(0)->input = &input;
    level.getInput(1)->input = &second;
    Trigger trigger(&env);
    trigger.setInput(&level);
    trigger.threshold = 0.95f;
    trigger.holdTime = 1.0f;
    EnvelopeGenerator envelope(&env, nullptr, EnvelopeGenerator::cParametersPulledWhenMuted);
    envelope.setTrigger(&trigger);
    envelope.attack.getParameter() = 0.01f;
    envelope.sustain.getParameter() = 0.5f;

    // One LFO serves the volume controller, a mixer gain, the effect mix and the pan, so it is
    // asked for several times in a slice.
    ModulationGenerator lfo(&env, 7);
    lfo.rate.getParameter() = 30.0f;
    ParameterController controller(&env);
    controller.baseValue = 0.5f;
    controller.addModulationSource(&lfo, -1.0f, 1.0f, -1.0f, 1.0f);
    controller.getModulationSource(&lfo)->depth = 0.3f;

    // The envelope has two roles here: it shapes the volume and, as mute controller, decides
    // whether the input is pulled at all.
    VolumeFilter volume(&env);
    volume.setInput(&input);
    volume.volume.setController(&controller);
    volume.setEnvelopeModulator(&envelope);
    volume.setMuteController(&envelope);

    Mixer sum(&env, 3);
    sum.getInput(0)->input = &volume;
    sum.getInput(1)->input = &second;
    sum.getInput(1)->gain.setController(&lfo);
    sum.getInput(2)->input = &input;
    EffectMixer effect(&env, &sum, &input);
    effect.mix.setController(&lfo);
    StaticMixer parallel(&env, 2);
    parallel.setInput(0, &effect, 0.5f);
    parallel.setInput(1, &second, 0.5f);

    // The two smoothers supply the levels whose ratio scales the adjuster's input, so the same
    // signal feeds both the audio and the control side.
    SignalSmoother smoother(&env);
    smoother.setInput(&parallel);
    smoother.rectify = 1;
    SignalSmoother other(&env);
    other.setInput(&input);
    GainAdjuster adjuster(&env);
    adjuster.setInput(&parallel);
    adjuster.setGainInputs(&smoother, &other);
    LevelMeter meter(&env);
    meter.setInput(&adjuster);

    StereoSpread spread(&env);
    spread.setInputs(&adjuster, &second);
    spread.spread.setController(&envelope);
    MidSideConverter midSide(&env);
    midSide.mode = 1;
    midSide.firstInput = spread.getOutput(0);
    midSide.secondInput = spread.getOutput(1);
    LevelPanConverter pan(&env);
    pan.pan.setController(&lfo);

    QuietVoice voiceA(&env, &input), voiceB(&env, &second);
    VoiceManager voices(&env, 2);
    voices.registerNoteVoice(&voiceA);
    voices.registerNoteVoice(&voiceB);
    UnisonMixer unison(&env, 2);
    unison.addSource(pan.getOutput(0), midSide.getOutput(0), midSide.getOutput(1), -0.3f);
    unison.addSource(pan.getOutput(1), voices.getOutput(0), voices.getOutput(1), 0.6f);

    // The meter is listed on its own because no other node takes it as an input.
    wave::Producer* outputs[] = {unison.getOutput(0), unison.getOutput(1), &meter};
    const ModulationGenerator::WaveForm forms[] = {
        ModulationGenerator::TriangleRandom, ModulationGenerator::SampleHold,
        ModulationGenerator::Sine, ModulationGenerator::Square};
    double checksum = 0.0;
    // Starts only now, because building and connecting the nodes may allocate.
    allocation_counter::start();
    for (int call = 0; call < 600; ++call) {
        // 37 is odd and so shares no factor with 256: any 256 calls in a row produce every length
        // from 1 to 256 once. The first ones are 1, 38 and 75.
        int n = 1 + (call * 37) % 256;
        // Rewinds both tables together before a slice that would run past the end of the noise.
        if (input.position + size_t(n) > noise.size())
            input.position = second.position = 0;
        // The form changes every 50 calls, so each of the four gets three turns in 600.
        if (call % 50 == 0)
            lfo.waveForm = forms[(call / 50) % 4];
        if (call % 7 == 0)
            lfo.sync(120.0f, float(call) * 0.01f, 0.25f);
        if (call % 31 == 0)
            lfo.reset();
        // Periods 13 and 17 share no factor, so start and finish mostly fall on different slices.
        // They meet at calls 0, 221 and 442, where finish follows start directly.
        if (call % 13 == 0)
            envelope.start();
        if (call % 17 == 0)
            envelope.finish();
        // Steps the release through five values from 0.01 to 0.014.
        if (call % 19 == 0)
            envelope.release.getParameter() = 0.01f + 0.001f * float(call % 5);
        // Notes range from 60 to 71 with only two voices registered, so a key may arrive while
        // both are taken.
        if (call % 23 == 0)
            voices.keyDown(60 + call % 12, 1.0f);
        if (call % 29 == 0)
            voices.keyUp(0, 1.0f);
        // One reset halfway, between two slices, so the graph has to start again without
        // allocating.
        if (call == 300)
            env.reset();
        env.beginBlock();
        for (wave::Producer* output : outputs) {
            // A pull may return no block, hence the check; n - 1 is the last sample of this slice.
            const wave::Block* block = output->pull(n, wave::cNormalPull);
            if (block)
                checksum += block->getData()[n - 1];
        }
        env.endBlock(n);
        // Reading the meter is part of the counted work too.
        meter.getLevel(LevelMeter::cPeak);
    }
    // Stops before the expectations, which may allocate themselves.
    const long allocations = allocation_counter::stop();
    EXPECT_EQ(allocations, 0);
    // A NaN or infinity in any added sample would stay in the sum, so this single check covers all
    // of them.
    EXPECT_TRUE(std::isfinite(checksum));
}

} // namespace

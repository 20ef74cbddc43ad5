// Output-hash configurations in which paths that rest (a feedback or cross feedback at 0, a
// filter switched off, the dry or wet signal off) wake mid-run and rest again: whatever a resting
// node skipped must not show when it wakes.
#include "engine/DuskvalePlugin.h"
#include "engine/support/OutputHashes.h"
#include "support/EngineBenchSettings.h"

#include <algorithm>
#include <random>
#include <string>

namespace engine_test {

namespace {

using P = DuskvalePlugin;
using engine_bench::assignSlot;
using engine_bench::set;

// Short delays, so the echoes of a short run come round several times; every feedback rests.
void resting(DuskvalePlugin& p) {
    set(p.delayLeft.delayTime, 0.25f);
    set(p.delayRight.delayTime, 0.3f);
    set(p.filter1.freq, 0.5f);
    set(p.filter1.peak, 0.6f);
    set(p.filter2.response, float(GenericFilter::cHighPass));
    set(p.filter2.freq, 0.3f);
}

// The values of a program with feedback everywhere and resonant filters.
void echoingProgram(DuskvalePlugin& p) {
    // Starting from resting keeps the delay times and filter settings of the running scenario, so
    // the program change swaps in only the five values set below and the echoes already in the
    // lines keep their spacing.
    resting(p);
    set(p.delayLeft.feedback, 0.6f);
    set(p.delayRight.feedback, 0.5f);
    set(p.delayLeft.crossFeedback, 0.3f);
    set(p.delayRight.crossFeedback, 0.4f);
    set(p.filter2.peak, 0.8f);
}

// Builds a case that applies resting first and the scenario's own setup after it, so setup may
// override a resting value, as wake_alike_lines does with the right delay time. The times in
// changes and messages are fractions of the run, not seconds. The changes must be listed in
// ascending order, because the renderer walks them with one cursor that stops at the first change
// not yet due.
OutputHashCase scenario(const std::string& name, std::function<void(DuskvalePlugin&)> setup,
                        std::vector<TimedChange> changes, std::vector<TimedMidi> messages = {}) {
    OutputHashCase c;
    c.name = name;
    // The lambda runs long after this function has returned, when the case is rendered, so it
    // holds its own copy of setup.
    c.setup = [setup](DuskvalePlugin& p) {
        resting(p);
        // Some scenarios pass {} as setup, and calling an empty std::function throws.
        if (setup)
            setup(p);
    };
    c.changes = std::move(changes);
    c.messages = std::move(messages);
    c.seconds = 0.5f; // at one-sample blocks; every other block size runs a second
    return c;
}

// Feedback and cross feedback are first heard in a line's second echo, past half a second: a
// scenario that wakes them alone runs its one-sample blocks a full second too.
void untilSecondEcho(OutputHashCase& c) {
    // Change times scale with the run: a wake at 0.25 comes 0.25 s into a full second, but only
    // 0.125 s into the half second that scenario gives.
    c.seconds = 1.0f;
}

// The name of a scenario becomes the configuration that its block sizes share in addWakeCases.
// Names are also the first field of a whitespace-separated line in the hash file, so they must be
// unique and hold no spaces.
std::vector<OutputHashCase> scenarios() {
    std::vector<OutputHashCase> out;
    // The left feedback goes through the whole cycle here: awake at 0.25, at rest from 0.6, awake
    // again at 0.8 with another value and together with the right one.
    out.push_back(scenario("wake_feedback", {},
                           {{0.25, [](P& p) { set(p.delayLeft.feedback, 0.6f); }},
                            {0.45, [](P& p) { set(p.delayRight.crossFeedback, 0.5f); }},
                            {0.6, [](P& p) { set(p.delayLeft.feedback, 0.0f); }},
                            {0.8, [](P& p) {
                                 set(p.delayLeft.feedback, 0.4f);
                                 set(p.delayRight.feedback, 0.5f);
                             }}}));
    // This refers to the scenario pushed just above, so it has to stand before the next push_back.
    untilSecondEcho(out.back());
    // The right line feeds back from the start, so its echoes are already going round when the
    // cross paths wake. The left cross feedback is set at 0.65 while the feedback link is on, and
    // the link is parted only at 0.8, after that value has moved.
    out.push_back(scenario("wake_cross_feedback", [](P& p) { set(p.delayRight.feedback, 0.4f); },
                           {{0.3, [](P& p) { set(p.delayRight.crossFeedback, 0.6f); }},
                            {0.5, [](P& p) { set(p.feedbackLink, float(DelayLink::Linked)); }},
                            {0.65, [](P& p) { set(p.delayLeft.crossFeedback, 0.5f); }},
                            {0.8, [](P& p) { set(p.feedbackLink, float(DelayLink::Separate)); }}}));
    untilSecondEcho(out.back());
    // Both feedback paths run from the start while the dry signal, the wet signal and both filters
    // are off. Filter 1 is switched on at 0.2, before the wet level rises at 0.35, so what it did
    // in between can show only in what is heard afterwards.
    out.push_back(scenario("wake_filters_dry_wet",
                           [](P& p) {
                               set(p.delayLeft.feedback, 0.5f);
                               set(p.delayRight.crossFeedback, 0.4f);
                               set(p.dryEnabled, 0.0f);
                               set(p.wetLevel, 0.0f);
                               set(p.filter1.enabled, 0.0f);
                               set(p.filter2.enabled, 0.0f);
                           },
                           {{0.2, [](P& p) { set(p.filter1.enabled, 1.0f); }},
                            {0.35, [](P& p) { set(p.wetLevel, 0.8f); }},
                            {0.5, [](P& p) { set(p.dryEnabled, 1.0f); }},
                            {0.6, [](P& p) { set(p.filter2.enabled, 1.0f); }},
                            {0.75, [](P& p) { set(p.filter1.enabled, 0.0f); }},
                            {0.85, [](P& p) { set(p.wetLevel, 0.0f); }}}));
    // Goes from per channel to serial to parallel and back to per channel. The left feedback wakes
    // at 0.4 under serial routing and rests at 0.75 under parallel, so the path does not wake and
    // rest under the same routing.
    out.push_back(
        scenario("wake_routing",
                 [](P& p) {
                     set(p.delayRight.feedback, 0.4f);
                     set(p.filterRouting, float(FilterRouting::PerChannel));
                 },
                 {{0.3, [](P& p) { set(p.filterRouting, float(FilterRouting::Serial)); }},
                  {0.4, [](P& p) { set(p.delayLeft.feedback, 0.5f); }},
                  {0.6, [](P& p) { set(p.filterRouting, float(FilterRouting::Parallel)); }},
                  {0.75, [](P& p) { set(p.delayLeft.feedback, 0.0f); }},
                  {0.85, [](P& p) { set(p.filterRouting, float(FilterRouting::PerChannel)); }}}));
    // The one message is a program change to program 0 at 0.4 of the run; the case has no timed
    // changes, so nothing else moves a parameter.
    OutputHashCase program = scenario("wake_program_change", {}, {}, {{0.4, 0xC0, 0, 0}});
    // The renderer stores these values as program 0 of a preset folder made for this run, before
    // the first block is processed.
    program.program = echoingProgram;
    out.push_back(program);
    // The first controller after each learn call takes the parameter; then it sweeps.
    std::vector<TimedMidi> sweep;
    // Controller 20 rises from 0 to 96 in steps of 12 between 0.2 and 0.44 of the run.
    for (int k = 0; k <= 8; ++k)
        sweep.push_back({0.2 + 0.03 * k, 0xB0, 20, uint8_t(k * 12)});
    // Returns controller 20 to its lowest value before the second learn call at 0.55.
    sweep.push_back({0.5, 0xB0, 20, 0});
    // Controller 21 falls 127, 106, 85, 64, 43, 22, 1 between 0.6 and 0.78, so it ends just above
    // 0 and not on it.
    for (int k = 0; k <= 6; ++k)
        sweep.push_back({0.6 + 0.03 * k, 0xB0, 21, uint8_t(127 - k * 21)});
    // The second learn call must lie after the last message of controller 20 at 0.5 and before the
    // first of controller 21 at 0.6, or the wrong controller would be taken. Changes wait for a
    // block start: in one second at 44100 Hz, 0.55 to 0.6 is 2205 frames, more than the longest
    // random block of 1500, so the learn call still comes first.
    out.push_back(scenario(
        "wake_learned_controllers", [](P& p) { p.learnMidi(p.delayLeft.feedback.getIndex()); },
        {{0.55, [](P& p) { p.learnMidi(p.delayRight.crossFeedback.getIndex()); }}}, sweep));
    untilSecondEcho(out.back());
    // Both random shapes run from the start and are read at once by slots 0 and 1; slots 2 and 3
    // later use the same LFOs to wake a feedback path. The drawn values repeat from run to run
    // only because renderOutputHash fixes the seed before it makes the instance.
    out.push_back(scenario(
        "wake_random_lfo",
        [](P& p) {
            set(p.lfo1Parameters.waveForm, float(ModulationGenerator::TriangleRandom));
            set(p.lfo2Parameters.waveForm, float(ModulationGenerator::SampleHold));
            set(p.lfo1Parameters.frequency, 0.7f);
            set(p.lfo2Parameters.frequency, 0.75f);
            assignSlot(p, 0, P::cSourceLFO2, P::cTargetFilter1Freq, 0.6f);
            assignSlot(p, 1, P::cSourceLFO1, P::cTargetDelayOffsetRight, 0.3f);
        },
        {{0.3, [](P& p) { assignSlot(p, 2, P::cSourceLFO1, P::cTargetFeedbackLeft, 0.7f); }},
         {0.5,
          [](P& p) { set(p.lfo1Parameters.waveForm, float(ModulationGenerator::SampleHold)); }},
         {0.7,
          [](P& p) { assignSlot(p, 3, P::cSourceLFO2, P::cTargetCrossFeedbackRight, 0.5f); }}}));
    // LFOs that nobody reads for a while, then read, left, and read again.
    out.push_back(scenario(
        "wake_unread_lfo",
        [](P& p) {
            set(p.delayLeft.feedback, 0.3f);
            set(p.lfo1Parameters.waveForm, float(ModulationGenerator::Sine));
            set(p.lfo2Parameters.waveForm, float(ModulationGenerator::Triangle));
            set(p.lfo1Parameters.frequency, 0.6f);
            set(p.lfo2Parameters.balance, 0.7f);
        },
        {{0.3, [](P& p) { assignSlot(p, 0, P::cSourceLFO1, P::cTargetFilter1Freq, 0.7f); }},
         {0.45, [](P& p) { set(p.slotParameters.at(0)->bypassed, 1.0f); }},
         {0.6, [](P& p) { assignSlot(p, 1, P::cSourceLFO2, P::cTargetCrossFeedbackLeft, 0.6f); }},
         {0.75, [](P& p) { set(p.slotParameters.at(0)->bypassed, 0.0f); }}}));
    // The envelope's inputs, modulated and moved, while the envelope wakes the feedback.
    out.push_back(scenario(
        "wake_envelope",
        [](P& p) {
            set(p.egParameters.threshold, 0.3f);
            // The left feedback parameter itself is not set in this scenario, so only the envelope
            // lifts that path.
            assignSlot(p, 0, P::cSourceEG, P::cTargetFeedbackLeft, 0.8f);
            // Slots 1 and 2 move attack and release while the changes at 0.3 and 0.45 move the
            // base values of the same two parameters, so modulation and parameter moves overlap.
            assignSlot(p, 1, P::cSourceLFO1, P::cTargetAttack, 0.5f);
            assignSlot(p, 2, P::cSourceLFO2, P::cTargetRelease, 0.5f);
        },
        {{0.3, [](P& p) { set(p.egParameters.attack, 0.1f); }},
         {0.45, [](P& p) { set(p.egParameters.release, 0.8f); }},
         {0.6, [](P& p) { assignSlot(p, 3, P::cSourceEG, P::cTargetCrossFeedbackRight, 0.6f); }},
         {0.7, [](P& p) { set(p.egParameters.sustain, 0.2f); }}}));
    // Lines set alike, then linked and parted, with pans and times that rest and move.
    out.push_back(scenario("wake_alike_lines",
                           [](P& p) {
                               set(p.delayRight.delayTime, 0.25f);
                               set(p.delayRight.feedback, 0.4f);
                           },
                           {{0.25, [](P& p) { set(p.delayLeft.panning, 0.2f); }},
                            {0.35, [](P& p) { set(p.delayLeft.feedback, 0.5f); }},
                            {0.45, [](P& p) { set(p.delayLink, float(DelayLink::Linked)); }},
                            {0.55, [](P& p) { set(p.delayLeft.delayTime, 0.35f); }},
                            {0.65, [](P& p) { set(p.delayLink, float(DelayLink::Separate)); }},
                            {0.75, [](P& p) {
                                 set(p.delayRight.panning, 0.0f);
                                 set(p.filter1.freq, 0.7f);
                             }}}));
    return out;
}

// A session of seed: a rate, a block size, a start and a dozen changes in time, each waking or
// resting one path.
OutputHashCase randomSession(int seed) {
    // The standard fixes the sequence of mt19937 but not that of its distributions, so the draws
    // below use plain remainders and a seed gives the same session with every library. Seed 0
    // starts the generator at 3, seed 1 at 7922.
    std::mt19937 random(uint32_t(seed) * 7919u + 3u);
    // Gives 0 to count - 1; count must not be 0.
    auto pick = [&](uint32_t count) { return int(random() % count); };
    // About a third of the amounts are exactly 0, the value at which a path rests; the others lie
    // between 0 and 0.999 in steps of a thousandth.
    auto amount = [&] { return pick(3) == 0 ? 0.0f : float(pick(1000)) / 1000.0f; };
    using Change = std::function<void(P&)>;
    std::vector<float> wetLevels; // each wet level the session sets, in order
    // Draws one change and returns it as a function that holds the drawn values, so applying it
    // draws nothing and a case can be rendered again with the same result. Adding a draw or a
    // case, or moving one, shifts what follows in the sequence and so alters the sessions and
    // their hashes.
    auto change = [&]() -> Change {
        const float value = amount();
        // Gives 0 to 17: the numbered cases take 0 to 16, and default takes 17.
        const int which = pick(18);
        switch (which) {
        case 0:
            return [value](P& p) { set(p.delayLeft.feedback, value); };
        case 1:
            return [value](P& p) { set(p.delayRight.feedback, value); };
        case 2:
            return [value](P& p) { set(p.delayLeft.crossFeedback, value); };
        case 3:
            return [value](P& p) { set(p.delayRight.crossFeedback, value); };
        case 4:
            // Because a third of the amounts are 0, a threshold of 0.5 switches on in about one
            // case of three; the 0.3 used for filter 2 gives nearly one in two.
            return [on = value > 0.5f](P& p) { set(p.filter1.enabled, on ? 1.0f : 0.0f); };
        case 5:
            return [on = value > 0.3f](P& p) { set(p.filter2.enabled, on ? 1.0f : 0.0f); };
        case 6:
            // pick runs when the lambda is made, not when it is applied, so the routing is fixed
            // with the session.
            return [r = pick(3)](P& p) { set(p.filterRouting, float(r)); };
        case 7:
            return [on = value > 0.5f](P& p) { set(p.dryEnabled, on ? 1.0f : 0.0f); };
        case 8:
            // Notes only levels set directly; a slot that modulates the wet level in case 13 is
            // not counted.
            wetLevels.push_back(value);
            return [value](P& p) { set(p.wetLevel, value); };
        case 9:
            return [value](P& p) { set(p.filter1.freq, value); };
        case 10:
            // Spreads the amount over -1 to 0.998, so the frequent 0 lands on -1 and not on the
            // centre.
            return [value](P& p) { set(p.delayRight.panning, value * 2.0f - 1.0f); };
        case 11:
            return [on = value > 0.5f](P& p) {
                set(p.delayLink, float(on ? DelayLink::Linked : DelayLink::Separate));
            };
        case 12:
            // Stays between 0.1 and 0.4, so an amount of 0 still leaves a short delay.
            return [value](P& p) { set(p.delayLeft.delayTime, 0.1f + 0.3f * value); };
        case 13: {
            // The mod wheel and the pitch bend move only in sessions with midi set, since makeMidi
            // is what sends them.
            const int sources[5] = {P::cSourceLFO1, P::cSourceLFO2, P::cSourceEG,
                                    P::cSourceModWheel, P::cSourcePitchBend};
            const int targets[8] = {P::cTargetFeedbackLeft, P::cTargetCrossFeedbackRight,
                                    P::cTargetFilter1Freq,  P::cTargetDelayTimeRight,
                                    P::cTargetPanningLeft,  P::cTargetWetLevel,
                                    P::cTargetFilter2Peak,  P::cTargetAttack};
            return [slot = pick(4), source = sources[pick(5)], target = targets[pick(8)],
                    value](P& p) { assignSlot(p, slot, source, target, value); };
        }
        case 14:
            // Draws from the same slots 0 to 3 as case 13, so it may bypass a slot that an earlier
            // change filled or one that is still unassigned.
            return [slot = pick(4), on = value > 0.5f](P& p) {
                set(p.slotParameters.at(slot)->bypassed, on ? 1.0f : 0.0f);
            };
        case 15:
            return [shape = pick(5), second = value > 0.5f](P& p) {
                set((second ? p.lfo2Parameters : p.lfo1Parameters).waveForm, float(shape));
            };
        case 16:
            return [on = value > 0.5f](P& p) { set(p.feedbackLeftInvert, on ? 1.0f : 0.0f); };
        default:
            return [on = value > 0.5f](P& p) {
                set(p.feedbackLink, float(on ? DelayLink::Linked : DelayLink::Separate));
            };
        }
    };
    const float rates[3] = {44100.0f, 48000.0f, 96000.0f};
    const int blocks[6] = {1, 7, 64, 256, 1000, 0};
    OutputHashCase c;
    c.name = "wake_session_" + std::to_string(seed);
    c.sampleRate = rates[pick(3)];
    // A block size of 0 makes the renderer draw a new size for each block.
    c.blockSize = blocks[pick(6)];
    // One-sample blocks cost one process call a frame: a quarter second at 44100 Hz is already
    // 11025 calls, against 3150 for half a second of 7-sample blocks.
    c.seconds = c.blockSize == 1 ? 0.25f : 0.5f;
    c.midi = pick(2) == 1;
    std::vector<Change> start;
    // These four are applied in order on top of resting, so a later one may undo an earlier one.
    for (int k = 0; k < 4; ++k)
        start.push_back(change());
    c.setup = [start](P& p) {
        resting(p);
        for (const Change& s : start)
            s(p);
    };
    // Must be read before the loop below, whose changes add to the same list. If no start change
    // sets the wet level, the session begins with the level of a fresh instance and needs no raise
    // at the end.
    const bool startSetsWet = !wetLevels.empty();
    double at = 0.0;
    for (int k = 0; k < 12; ++k) {
        // Each step is 0.0005 to 0.075 of the run, so the times ascend as the renderer needs, and
        // twelve steps end at 0.9 at the latest. The closing raise 0.05 later therefore still
        // falls inside the run.
        at += double(1 + pick(150)) / 2000.0;
        c.changes.push_back({at, change()});
    }
    // A session that starts with the wet level at 0 and never raises it would play the dry input
    // alone: after its last change it raises it, so that what the changes did to the lines is
    // heard.
    if (startSetsWet &&
        std::all_of(wetLevels.begin(), wetLevels.end(), [](float v) { return v == 0.0f; }))
        c.changes.push_back({at + 0.05, [](P& p) { set(p.wetLevel, 0.7f); }});
    return c;
}

} // namespace

// Adds each scenario at five block sizes, then thirty random sessions that each draw their own
// rate and block size.
void addWakeCases(std::vector<OutputHashCase>& cases) {
    const int blocks[5] = {1, 7, 64, 256, 0};
    for (const OutputHashCase& s : scenarios())
        for (int block : blocks) {
            OutputHashCase c = s;
            // The plain scenario name ties the five block sizes together, while the case name gets
            // the size added, as in wake_routing_64 or wake_routing_random.
            c.configuration = s.name;
            c.name += "_" + (block ? std::to_string(block) : std::string("random"));
            c.blockSize = block;
            // Change times are fractions, so where the one-sample run lasts half a second its
            // changes come at half the time they have in the other runs.
            c.seconds = block == 1 ? s.seconds : 1.0f;
            cases.push_back(c);
        }
    // The seed is part of the name, so a session can be made again from its name alone.
    for (int seed = 0; seed < 30; ++seed)
        cases.push_back(randomSession(seed));
}

} // namespace engine_test

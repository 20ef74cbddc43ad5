// Output-hash configurations in which modulation feeds modulation: an LFO on the other LFO's
// rate, LFOs on the envelope's stages, the envelope on an LFO's rate, sources on other slots'
// levels, chained as deep as the matrix allows, while overlapping notes start and end the
// envelope (or the input starts it and the notes end it). A node whose input is itself modulated
// must never be read as if that input followed the sample clock alone.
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
using engine_bench::slotLevelTarget;

// Times in seconds here; a run takes them as fractions of its length.
struct Note {
    double on, off;
    uint8_t key;
};

// Two notes, the second starting while the first is held: the envelope ends only at the last
// note-off.
const std::vector<Note> cTwoNotes = {{0.1, 0.5, 60}, {0.2, 0.8, 62}};

// Notes overlapping in threes, one pressed again while others are held.
const std::vector<Note> cManyNotes = {{0.08, 0.3, 60},  {0.15, 0.38, 64}, {0.22, 0.55, 67},
                                      {0.45, 0.62, 60}, {0.7, 0.82, 62},  {0.74, 0.9, 65}};

constexpr float cChainSeconds = 1.0f;

// A slot of the matrix: source on target at level.
struct Route {
    int slot, source, target;
    float level;
};

// Filter 1's frequency and the wet level rest at their maximum, where what a slot adds is
// clamped away: routes that end on one start it mid-range.
void assignRoutes(DuskvalePlugin& p, const std::vector<Route>& routes) {
    for (const Route& r : routes) {
        assignSlot(p, r.slot, r.source, r.target, r.level);
        if (r.target == P::cTargetFilter1Freq)
            set(p.filter1.freq, 0.5f);
        if (r.target == P::cTargetWetLevel)
            set(p.wetLevel, 0.6f);
    }
}

struct Chain {
    std::string name;
    float sampleRate = 44100.0f;
    float tempo = 0.0f;
    bool midi = false; // the standard MIDI stream as well
    std::vector<Note> notes;
    std::function<void(DuskvalePlugin&)> setup; // before the routes
    std::vector<Route> routes;
    std::vector<TimedChange> changes; // at seconds
};

void egByNotes(DuskvalePlugin& p) {
    set(p.egParameters.midiTriggering, float(MidiTriggering::On));
}

// The smallest chain once found to sound different: LFO 2 on LFO 1's rate, LFO 1 on the
// sustain, the envelope on the left delay time, under two overlapping notes.
const std::vector<Route> cMinimalChain = {{9, P::cSourceEG, P::cTargetDelayTimeLeft, 0.226057f},
                                          {15, P::cSourceLFO1, P::cTargetSustain, 0.593664f},
                                          {11, P::cSourceLFO2, P::cTargetLFO1Freq, 1.0f}};

Chain chain(std::string name, float sampleRate, const std::vector<Note>& notes,
            std::vector<Route> routes, std::function<void(DuskvalePlugin&)> setup = {}) {
    Chain c;
    c.name = std::move(name);
    c.sampleRate = sampleRate;
    c.notes = notes;
    c.routes = std::move(routes);
    c.setup = std::move(setup);
    return c;
}

std::vector<Chain> chains() {
    std::vector<Chain> out;
    out.push_back(chain("chain_minimal_eg_by_input", 44100.0f, cTwoNotes, cMinimalChain));
    out.push_back(
        chain("chain_minimal_eg_by_notes", 44100.0f, cTwoNotes, cMinimalChain, egByNotes));
    out.push_back(chain("chain_lfo_on_attack", 48000.0f, cManyNotes,
                        {{0, P::cSourceLFO2, P::cTargetLFO1Freq, 0.8f},
                         {1, P::cSourceLFO1, P::cTargetAttack, 0.7f},
                         {2, P::cSourceEG, P::cTargetFilter1Freq, 0.8f},
                         {3, P::cSourceEG, P::cTargetDelayTimeRight, 0.3f}},
                        [](P& p) {
                            egByNotes(p);
                            set(p.egParameters.attack, 0.4f);
                            set(p.lfo1Parameters.waveForm, float(ModulationGenerator::Sine));
                            set(p.lfo2Parameters.frequency, 0.55f);
                        }));
    out.push_back(chain("chain_lfo_on_decay_release", 48000.0f, cManyNotes,
                        {{0, P::cSourceLFO1, P::cTargetLFO2Freq, 0.9f},
                         {1, P::cSourceLFO2, P::cTargetDecay, 0.6f},
                         {2, P::cSourceLFO2, P::cTargetRelease, 0.8f},
                         {3, P::cSourceEG, P::cTargetFeedbackLeft, 0.7f},
                         {4, P::cSourceEG, P::cTargetWetLevel, 0.6f}},
                        [](P& p) {
                            set(p.egParameters.threshold, 0.2f);
                            set(p.egParameters.sustain, 0.4f);
                            set(p.lfo2Parameters.waveForm, float(ModulationGenerator::Sine));
                        }));
    // The envelope drives both LFOs' rates, and they drive a delay time, a slot level, a filter
    // and a pan; the last slot would close a loop back into the envelope, so the matrix leaves it
    // out.
    out.push_back(chain("chain_eg_on_lfo_rate", 44100.0f, cManyNotes,
                        {{0, P::cSourceEG, P::cTargetLFO1Freq, 0.9f},
                         {1, P::cSourceLFO1, P::cTargetDelayTimeLeft, 0.4f},
                         {2, P::cSourceLFO1, slotLevelTarget(4), 0.6f},
                         {3, P::cSourceEG, P::cTargetLFO2Freq, 0.7f},
                         {4, P::cSourceLFO2, P::cTargetFilter2Freq, 0.8f},
                         {5, P::cSourceLFO2, P::cTargetPanningLeft, 0.5f},
                         {6, P::cSourceLFO1, P::cTargetSustain, 0.6f}},
                        [](P& p) {
                            egByNotes(p);
                            set(p.egParameters.attack, 0.2f);
                        }));
    Chain levels = chain("chain_slot_levels", 48000.0f, cTwoNotes,
                         {{0, P::cSourceEG, P::cTargetDelayTimeLeft, 0.5f},
                          {1, P::cSourceLFO1, slotLevelTarget(0), 0.8f},
                          {2, P::cSourceLFO2, P::cTargetLFO1Freq, 0.9f},
                          {3, P::cSourceEG, slotLevelTarget(4), 0.7f},
                          {4, P::cSourceLFO2, P::cTargetPanningRight, 0.6f},
                          {5, P::cSourceModWheel, slotLevelTarget(6), 0.9f},
                          {6, P::cSourceLFO1, P::cTargetSustain, 0.7f},
                          {7, P::cSourceAftertouch, slotLevelTarget(2), 0.5f}},
                         egByNotes);
    levels.midi = true;
    out.push_back(levels);
    // The longest chain the matrix allows: the mod wheel on LFO 2's rate, LFO 2 on LFO 1's (at a
    // level the velocity moves), LFO 1 on a slot level that carries LFO 2 to the sustain, the
    // envelope on a slot level that carries LFO 1 to the level of the envelope's slot on the
    // right delay time; the triggering, a bypass and an invert switch mid-run.
    Chain deep = chain("chain_deep", 48000.0f, cManyNotes,
                       {{0, P::cSourceLFO2, P::cTargetLFO1Freq, 0.8f},
                        {1, P::cSourceLFO1, P::cTargetAttack, 0.5f},
                        {2, P::cSourceLFO1, slotLevelTarget(3), 0.7f},
                        {3, P::cSourceLFO2, P::cTargetSustain, 0.8f},
                        {4, P::cSourceEG, slotLevelTarget(5), 0.9f},
                        {5, P::cSourceLFO1, slotLevelTarget(6), 0.6f},
                        {6, P::cSourceEG, P::cTargetDelayTimeRight, 0.4f},
                        {7, P::cSourceEG, P::cTargetFilter1Freq, 0.7f},
                        {8, P::cSourceVelocity, slotLevelTarget(0), 0.7f},
                        {9, P::cSourceModWheel, P::cTargetLFO2Freq, 0.6f},
                        {10, P::cSourceLFO2, P::cTargetDecay, 0.6f},
                        {11, P::cSourceKeyboardTrack, P::cTargetRelease, 0.5f}},
                       [](P& p) {
                           egByNotes(p);
                           set(p.lfo2Parameters.waveForm, float(ModulationGenerator::Sine));
                       });
    deep.midi = true;
    deep.changes = {{0.35, [](P& p) { set(p.egParameters.midiTriggering, 0.0f); }},
                    {0.45, [](P& p) { set(p.slotParameters.at(2)->bypassed, 1.0f); }},
                    {0.55, [](P& p) { set(p.slotParameters.at(5)->inverted, 1.0f); }},
                    {0.65, egByNotes},
                    {0.75, [](P& p) { set(p.slotParameters.at(2)->bypassed, 0.0f); }}};
    out.push_back(deep);
    out.push_back(chain("chain_random_shapes", 44100.0f, cManyNotes,
                        {{0, P::cSourceLFO2, P::cTargetLFO1Freq, 0.9f},
                         {1, P::cSourceLFO1, P::cTargetSustain, 0.7f},
                         {2, P::cSourceEG, P::cTargetDelayTimeLeft, 0.3f},
                         {3, P::cSourceLFO2, slotLevelTarget(2), 0.8f}},
                        [](P& p) {
                            set(p.lfo1Parameters.waveForm,
                                float(ModulationGenerator::TriangleRandom));
                            set(p.lfo2Parameters.waveForm, float(ModulationGenerator::SampleHold));
                            set(p.lfo2Parameters.frequency, 0.7f);
                        }));
    // Notes restart both LFOs as well as the envelope.
    out.push_back(chain("chain_notes_reset_lfos", 48000.0f, cManyNotes,
                        {{0, P::cSourceLFO2, P::cTargetLFO1Freq, 1.0f},
                         {1, P::cSourceLFO1, P::cTargetSustain, 0.6f},
                         {2, P::cSourceLFO1, P::cTargetAttack, 0.4f},
                         {3, P::cSourceEG, P::cTargetFilter1Freq, 0.8f}},
                        [](P& p) {
                            egByNotes(p);
                            set(p.lfo1Parameters.midiTrigger, float(MidiTriggering::On));
                            set(p.lfo2Parameters.midiTrigger, float(MidiTriggering::On));
                        }));
    Chain synced = chain("chain_synced_lfo", 44100.0f, cTwoNotes,
                         {{0, P::cSourceLFO2, P::cTargetLFO1Freq, 0.9f},
                          {1, P::cSourceLFO1, P::cTargetAttack, 0.6f},
                          {2, P::cSourceLFO1, P::cTargetSustain, 0.5f},
                          {3, P::cSourceEG, P::cTargetDelayTimeLeft, 0.4f}},
                         [](P& p) {
                             set(p.lfo2Parameters.syncMode, float(SyncMode::Synchronized));
                             set(p.lfo2Parameters.syncFreq, float(SyncFreq::Bar1_64));
                         });
    synced.tempo = 120.0f;
    out.push_back(synced);
    return out;
}

std::vector<TimedMidi> noteMessages(const std::vector<Note>& notes, double seconds) {
    std::vector<TimedMidi> out;
    for (const Note& n : notes) {
        out.push_back({n.on / seconds, 0x90, n.key, 100});
        out.push_back({n.off / seconds, 0x80, n.key, 0});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const TimedMidi& a, const TimedMidi& b) { return a.at < b.at; });
    return out;
}

OutputHashCase chainCase(const Chain& chain, int block) {
    OutputHashCase c;
    c.name = chain.name + "_" + (block ? std::to_string(block) : std::string("random"));
    c.configuration = chain.name;
    c.sampleRate = chain.sampleRate;
    c.blockSize = block;
    c.seconds = cChainSeconds;
    c.tempo = chain.tempo;
    c.midi = chain.midi;
    c.setup = [setup = chain.setup, routes = chain.routes](P& p) {
        if (setup)
            setup(p);
        assignRoutes(p, routes);
    };
    for (const TimedChange& change : chain.changes)
        c.changes.push_back({change.at / double(cChainSeconds), change.apply});
    c.messages = noteMessages(chain.notes, cChainSeconds);
    return c;
}

// A session of seed: a rate, a block size, a handful of slots in a row on sources' rates, envelope
// stages, other slots' levels and audible targets (those closing a loop the matrix leaves out),
// overlapping notes, and changes of levels, bypasses and the triggering in time.
OutputHashCase randomChainSession(int seed) {
    std::mt19937 random(uint32_t(seed) * 104729u + 17u);
    auto pick = [&](uint32_t count) { return int(random() % count); };
    auto amount = [&] { return float(1 + pick(1000)) / 1000.0f; };
    const int chainTargets[6] = {P::cTargetLFO1Freq, P::cTargetLFO2Freq, P::cTargetAttack,
                                 P::cTargetDecay,    P::cTargetSustain,  P::cTargetRelease};
    const int endTargets[6] = {P::cTargetDelayTimeLeft, P::cTargetDelayTimeRight,
                               P::cTargetFeedbackLeft,  P::cTargetFilter1Freq,
                               P::cTargetWetLevel,      P::cTargetPanningLeft};
    const int sources[5] = {P::cSourceLFO1, P::cSourceLFO2, P::cSourceEG, P::cSourceVelocity,
                            P::cSourceModWheel};
    // Every session holds a chain: one LFO on the other's rate (LFO 2 on LFO 1's more often),
    // that LFO on an envelope stage (the sustain and the attack more often), the envelope on a
    // target; up to four more slots read or feed its links.
    const int lfo = pick(3) == 0 ? 1 : 0;
    const int stageTargets[6] = {P::cTargetSustain, P::cTargetAttack, P::cTargetSustain,
                                 P::cTargetAttack,  P::cTargetDecay,  P::cTargetRelease};
    std::vector<Route> routes{
        {0, lfo == 0 ? P::cSourceLFO2 : P::cSourceLFO1,
         lfo == 0 ? P::cTargetLFO1Freq : P::cTargetLFO2Freq, 0.5f + 0.5f * amount()},
        {1, lfo == 0 ? P::cSourceLFO1 : P::cSourceLFO2, stageTargets[pick(6)], amount()},
        {2, P::cSourceEG, endTargets[pick(6)], amount()}};
    const int slots = 3 + pick(5);
    const int first = pick(uint32_t(P::cNumSlots - slots + 1));
    for (int slot = 3; slot < slots; ++slot) {
        const int kind = pick(3);
        const int target =
            kind == 0   ? chainTargets[pick(6)]
            : kind == 1 ? endTargets[pick(6)]
                        : slotLevelTarget(first + (slot + 1 + pick(uint32_t(slots - 1))) % slots);
        routes.push_back({slot, sources[pick(5)], target, amount()});
    }
    for (Route& r : routes)
        r.slot += first;
    const int shapes[2] = {pick(5), pick(5)};
    // Slow to middling LFO rates, short to middling envelope stages.
    const float rates[2] = {0.2f + 0.5f * amount(), 0.2f + 0.5f * amount()};
    const bool lfoReset[2] = {pick(3) == 0, pick(3) == 0};
    const float stages[4] = {0.5f * amount(), 0.5f * amount(), amount(), 0.5f * amount()};
    const bool byNotes = pick(3) != 0;

    const float sampleRates[3] = {44100.0f, 48000.0f, 96000.0f};
    // Mostly blocks shorter than the envelope's parameter interval, where it reads its inputs
    // in some slices only.
    const int blocks[7] = {1, 7, 20, 33, 64, 256, 0};
    OutputHashCase c;
    c.name = "chain_session_" + std::to_string(seed);
    c.sampleRate = sampleRates[pick(3)];
    c.blockSize = blocks[pick(7)];
    c.seconds = c.blockSize == 1 ? 0.5f : 1.0f;
    c.setup = [=](P& p) {
        // Short delays: the echoes, and so the wet level and the feedback, sound from early in
        // the run (before a change may bypass the slot on them), the left line's second echo
        // within the shortest run.
        set(p.delayLeft.delayTime, 0.2f);
        set(p.delayRight.delayTime, 0.25f);
        assignRoutes(p, routes);
        LFOParameterSet* lfos[2] = {&p.lfo1Parameters, &p.lfo2Parameters};
        for (int i = 0; i < 2; ++i) {
            set(lfos[i]->waveForm, float(shapes[i]));
            set(lfos[i]->frequency, rates[i]);
            set(lfos[i]->midiTrigger,
                float(lfoReset[i] ? MidiTriggering::On : MidiTriggering::Off));
        }
        set(p.egParameters.attack, stages[0]);
        set(p.egParameters.decay, stages[1]);
        set(p.egParameters.sustain, stages[2]);
        set(p.egParameters.release, stages[3]);
        set(p.egParameters.midiTriggering,
            float(byNotes ? MidiTriggering::On : MidiTriggering::Off));
    };
    // Notes from 5% to 95% of the run, each held over the next one's start now and then.
    double at = 0.0;
    for (int k = 0; k < 6; ++k) {
        at += double(1 + pick(150)) / 1000.0;
        const double off = std::min(0.95, at + double(1 + pick(300)) / 1000.0);
        const uint8_t key = uint8_t(48 + pick(25));
        c.messages.push_back({at, 0x90, key, uint8_t(1 + pick(127))});
        c.messages.push_back({off, 0x80, key, 0});
    }
    std::stable_sort(c.messages.begin(), c.messages.end(),
                     [](const TimedMidi& a, const TimedMidi& b) { return a.at < b.at; });
    double when = 0.0;
    for (int k = 0; k < 4; ++k) {
        when += double(1 + pick(220)) / 1000.0;
        const int slot = first + pick(uint32_t(slots));
        const float value = amount();
        switch (pick(3)) {
        case 0:
            c.changes.push_back(
                {when, [slot, value](P& p) { set(p.slotParameters.at(slot)->level, value); }});
            break;
        case 1:
            c.changes.push_back({when, [slot, on = value > 0.5f](P& p) {
                                     set(p.slotParameters.at(slot)->bypassed, on ? 1.0f : 0.0f);
                                 }});
            break;
        default:
            c.changes.push_back({when, [on = value > 0.5f](P& p) {
                                     set(p.egParameters.midiTriggering,
                                         float(on ? MidiTriggering::On : MidiTriggering::Off));
                                 }});
            break;
        }
    }
    return c;
}

} // namespace

void addChainCases(std::vector<OutputHashCase>& cases) {
    const int blocks[5] = {1, 7, 64, 256, 0};
    for (const Chain& chain : chains())
        for (int block : blocks)
            cases.push_back(chainCase(chain, block));
    for (int seed = 0; seed < 30; ++seed)
        cases.push_back(randomChainSession(seed));
}

} // namespace engine_test

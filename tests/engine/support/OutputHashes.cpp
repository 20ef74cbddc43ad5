/*
 * Renders the plugin under many named settings and reduces each run to one 64-bit hash, so that a
 * change in the sound shows as a changed number. The cases are data plus callbacks, gathered by
 * outputHashCases; renderOutputHash later makes an instance for one case, applies its setup, feeds
 * it a synthetic input and MIDI block by block, and hashes the left output, then the right. A run
 * leans on process-wide state (a seed in the environment, the controller map, the preset folder),
 * which scope objects set and put back, so runs in one process must follow one another. The hashes
 * are kept as text lines of a name and a hex number.
 */
#include "engine/support/OutputHashes.h"

#include "dsp/graph/WaveEnvironment.h"
#include "engine/DuskvalePlugin.h"
#include "engine/support/EngineTestHome.h"
#include "plugin/MidiMessage.h"
#include "plugin/midi/ControllerMapping.h"
#include "plugin/presets/ParameterCollection.h"
#include "plugin/presets/Preset.h"
#include "plugin/presets/PresetManager.h"
#include "resources/characteristics/CharacteristicDescriptions.h"
#include "resources/factory/FactorySource.h"
#include "support/EngineBenchSettings.h"
#include "support/FileContents.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace engine_test {

namespace {

using P = DuskvalePlugin;
using engine_bench::assignSlot;
using engine_bench::set;

// Start value and multiplier of 64-bit FNV-1a; another value for either would change every hash.
constexpr uint64_t cFnvOffset = 14695981039346656037ull;
constexpr uint64_t cFnvPrime = 1099511628211ull;
// The longest random block, reached inclusively: 1 + next() % 1500 gives 1 to 1500, more than the
// largest fixed size of 1024.
constexpr int cMaxRandomBlock = 1500;

// Takes the hash so far and returns it carried on, so that calls can be chained over several
// buffers. It works on the bits of the floats and not on their values: a difference in the last
// bit counts, and 0.0 and -0.0 hash differently.
uint64_t hashSamples(uint64_t hash, const std::vector<float>& samples) {
    for (float x : samples) {
        uint32_t bits;
        // Copying the bytes is the defined way to read a float's bits; a pointer cast would break
        // the aliasing rules.
        std::memcpy(&bits, &x, sizeof bits);
        // Takes the bytes by shifting, lowest first, so the result does not depend on the
        // machine's byte order. FNV-1a needs the xor before the multiplication.
        for (int i = 0; i < 4; ++i) {
            hash ^= (bits >> (8 * i)) & 0xFFu;
            hash *= cFnvPrime;
        }
    }
    return hash;
}

// A fixed-seed LCG: the same sequence with every standard library.
struct Lcg {
    // Wraps modulo 2^32 through unsigned arithmetic, which the sequence relies on.
    uint32_t state;
    uint32_t next() {
        state = state * 1664525u + 1013904223u;
        // Drops the low eight bits, which repeat after short periods in a generator of this kind.
        // The remaining 24 bits, 0 to 16777215, fit a float exactly.
        return state >> 8;
    }
};

// Noise bursts and clicks on the left, a sine and other noise on the right, then silence for
// the tail: every quarter second a 30 ms burst and, 100 ms later, a click.
void makeInput(size_t frames, float sampleRate, std::vector<float>& left,
               std::vector<float>& right) {
    left.assign(frames, 0.0f);
    right.assign(frames, 0.0f);
    // Only the first 60 percent gets a signal; the rest keeps the zeros assigned above, so the end
    // of the run holds nothing but echoes and decay.
    const size_t loud = frames * 6 / 10;
    // At 44100 Hz the period is 11025 frames, the burst 1323, and the click falls on frame 4410 of
    // each period.
    const size_t period = size_t(sampleRate * 0.25f);
    const size_t burst = size_t(sampleRate * 0.03f);
    const size_t click = size_t(sampleRate * 0.1f);
    // Two seeds, so that the channels carry different noise.
    Lcg l{1}, r{2};
    for (size_t i = 0; i < loud; ++i) {
        size_t phase = i % period;
        // Both generators advance on every loud frame, used or not, so the noise at a frame
        // depends on its index alone and not on where the bursts lie. The scaling gives -0.5 up to
        // just under 0.5.
        float nl = float(l.next()) * (1.0f / 16777216.0f) - 0.5f;
        float nr = float(r.next()) * (1.0f / 16777216.0f) - 0.5f;
        if (phase < burst)
            left[i] = 0.6f * nl;
        if (phase == click)
            left[i] = 0.8f;
        right[i] = 0.2f * std::sin(2.0f * 3.14159265f * 220.0f * float(i) / sampleRate);
        // The bursts on the right come half a period after those on the left, so the two channels
        // never burst together and a mix-up of left and right changes the output.
        if (phase >= period / 2 && phase < period / 2 + burst)
            right[i] += 0.4f * nr;
    }
}

// A message with its frame counted from the start of the run; the offset inside the block is
// filled in only when the renderer knows the block.
struct TimedMessage {
    size_t frame;
    MidiMessage message;
};

// Notes on, over and off; a mod-wheel sweep, pitch bend and aftertouch through the run; two
// program changes.
std::vector<TimedMessage> makeMidi(size_t frames) {
    // Positions are given as fractions of the run and turned into frames, so the same script fits
    // every length and sample rate.
    std::vector<TimedMessage> out;
    auto at = [&](double fraction, uint8_t status, uint8_t d1, uint8_t d2) {
        out.push_back({size_t(fraction * double(frames)), MidiMessage{status, d1, d2, 0}});
    };
    at(0.05, 0x90, 60, 100);
    // Starts while note 60 is still held, so two notes overlap until 0.45.
    at(0.30, 0x90, 67, 64);
    at(0.45, 0x80, 60, 0);
    // The run's own preset store holds at most program 0, so program 2 has nothing stored behind
    // it.
    at(0.50, 0xC0, 2, 0);
    // A note-on with velocity 0 counts as a note-off in MIDI, so both ways of ending a note occur
    // in the script.
    at(0.55, 0x90, 67, 0);
    at(0.65, 0xC0, 0, 0);
    at(0.80, 0x90, 48, 127);
    at(0.95, 0x80, 48, 40);
    // Runs from 0.1 to 0.9 of the run. The masks keep the data bytes within seven bits, as MIDI
    // requires, and make the values jump: the mod wheel climbs in nines to 126 at k = 14 and falls
    // to 7 at k = 15.
    for (int k = 0; k < 27; ++k) {
        double f = 0.1 + 0.03 * k;
        at(f, 0xB0, 1, uint8_t((k * 9) & 0x7F));
        at(f + 0.01, 0xE0, uint8_t((k * 37) & 0x7F), uint8_t((k * 5 + 40) & 0x7F));
        at(f + 0.02, 0xD0, uint8_t((k * 11) & 0x7F), 0);
    }
    // The renderer walks the list with one cursor and needs it ordered by frame. A stable sort
    // keeps messages that fall on the same frame in the order they were added, with every library.
    std::stable_sort(out.begin(), out.end(), [](const TimedMessage& a, const TimedMessage& b) {
        return a.frame < b.frame;
    });
    return out;
}

// Each instance seeds its random LFO shapes from the clock, so that their output differs from
// run to run: the check plays them as the fixed shape of the same kind.
float fixedShape(DuskvalePlugin& p, const factory::Assignment& a) {
    // Compares addresses, so the assignment must point into this very instance; other parameters
    // pass through unchanged.
    if (a.parameter != &p.lfo1Parameters.waveForm && a.parameter != &p.lfo2Parameters.waveForm)
        return a.value;
    if (int(a.value) == ModulationGenerator::TriangleRandom)
        return float(ModulationGenerator::Triangle);
    if (int(a.value) == ModulationGenerator::SampleHold)
        return float(ModulationGenerator::Square);
    return a.value;
}

// Resolves the preset text against the parameters of the given instance and sets them in the order
// the assignments come. It reads the file when a case is set up, not when the case is listed.
void applyPresetSource(DuskvalePlugin& plugin, const fs::path& source) {
    const ParameterCollection& all = plugin.getParameters();
    std::vector<AbstractPluginParameter*> parameters;
    for (int i = 0; i < all.getNumParameters(); ++i)
        parameters.push_back(all.getParameter(i));
    for (const factory::Assignment& a :
         factory::readPresetSource(readTextFile(source.string()), source.string(), parameters))
        a.parameter->setValue(fixedShape(plugin, a), 0);
}

// Common base of most cases: both lines feed back and the left one also has cross feedback, so a
// difference in the lines keeps coming round. Cases call it first and then override what they
// need.
void wet(DuskvalePlugin& p) {
    set(p.delayLeft.feedback, 0.5f);
    set(p.delayRight.feedback, 0.4f);
    set(p.delayLeft.crossFeedback, 0.2f);
    set(p.delayRight.delayTime, 0.45f);
}

// Fields not set here keep the defaults of OutputHashCase; callers change them on the returned
// value.
OutputHashCase make(std::string name, std::function<void(DuskvalePlugin&)> setup = {}) {
    OutputHashCase c;
    c.name = std::move(name);
    c.setup = std::move(setup);
    return c;
}

// Covers the delay lines and the mix: time moves, tempo sync, links, inversion, full feedback,
// levels and pans.
void addDelayCases(std::vector<OutputHashCase>& cases) {
    cases.push_back(make("defaults"));
    cases.push_back(make("feedback", wet));
    // Each read style is tried with a sudden time jump and with times that an LFO moves all along.
    // The number passed to the parameter also picks the label, so the two must stay in step.
    for (int style = 0; style < 2; ++style) {
        const char* name = style == 0 ? "tape" : "stretch";
        OutputHashCase c = make(std::string(name) + "_time_moves", [style](DuskvalePlugin& p) {
            wet(p);
            set(p.delayReadStyle, float(style));
        });
        // Runs once, at the first block start at or past the middle, while the lines are full; the
        // right delay time jumps from 0.45 to 0.7.
        c.halfway = [](DuskvalePlugin& p) {
            set(p.delayLeft.delayTime, 0.2f);
            set(p.delayRight.delayTime, 0.7f);
        };
        cases.push_back(c);
        OutputHashCase lfo = make(std::string(name) + "_lfo_on_time", [style](DuskvalePlugin& p) {
            wet(p);
            set(p.delayReadStyle, float(style));
            assignSlot(p, 0, P::cSourceLFO1, P::cTargetDelayTimeLeft, 0.4f);
            assignSlot(p, 1, P::cSourceLFO2, P::cTargetDelayOffsetRight, 0.6f);
            set(p.lfo1Parameters.frequency, 0.6f);
        });
        cases.push_back(lfo);
    }
    // The right line gets 5 - sync, so the pairs are 1 and 4, 2 and 3, 3 and 2, 4 and 1: the lines
    // never share a setting, and each setting is heard on both sides.
    for (int sync = 1; sync <= 4; ++sync) {
        OutputHashCase c = make("sync_" + std::to_string(sync), [sync](DuskvalePlugin& p) {
            wet(p);
            set(p.delayLeft.sync, float(sync));
            set(p.delayRight.sync, float(5 - sync));
            set(p.delayRight.delayOffset, 0.7f);
        });
        c.tempo = 120.0f;
        cases.push_back(c);
    }
    OutputHashCase ramp = make("sync_tempo_ramp", [](DuskvalePlugin& p) {
        wet(p);
        set(p.delayLeft.sync, float(DelaySync::QuarterNote));
        set(p.delayRight.sync, float(DelaySync::HalfNote));
    });
    // The renderer moves the tempo in a straight line and takes it at each block start: 90 at
    // first, 125 in the middle, and just short of 160 in the last block.
    ramp.tempo = 90.0f;
    ramp.tempoEnd = 160.0f;
    cases.push_back(ramp);
    // The tempo is sent from the start while the sync parameters are left alone; the left line is
    // switched to a synced time halfway, with a tempo already known.
    OutputHashCase off = make("sync_off_with_tempo", wet);
    off.tempo = 133.0f;
    off.halfway = [](DuskvalePlugin& p) { set(p.delayLeft.sync, float(DelaySync::Note)); };
    cases.push_back(off);
    cases.push_back(make("delay_link", [](DuskvalePlugin& p) {
        wet(p);
        set(p.delayLink, float(DelayLink::Linked));
    }));
    cases.push_back(make("feedback_link", [](DuskvalePlugin& p) {
        wet(p);
        set(p.feedbackLink, float(DelayLink::Linked));
    }));
    OutputHashCase invert = make("feedback_invert", wet);
    invert.halfway = [](DuskvalePlugin& p) {
        set(p.feedbackLeftInvert, 1.0f);
        set(p.feedbackRightInvert, 1.0f);
    };
    cases.push_back(invert);
    cases.push_back(make("feedback_maximum", [](DuskvalePlugin& p) {
        // The same values go to both lines, so each is at full feedback and full cross feedback at
        // once.
        for (DelayParameterSet* d : {&p.delayLeft, &p.delayRight}) {
            set(d->feedback, 1.0f);
            set(d->crossFeedback, 1.0f);
            set(d->panning, 0.0f);
        }
        set(p.inputLevel, 12.0f);
    }));
    OutputHashCase dry = make("dry_disabled_halfway", wet);
    dry.halfway = [](DuskvalePlugin& p) { set(p.dryEnabled, 0.0f); };
    cases.push_back(dry);
    cases.push_back(make("mix_levels_and_pans", [](DuskvalePlugin& p) {
        wet(p);
        set(p.dryLevel, 0.4f);
        set(p.dryPan, -0.6f);
        set(p.wetLevel, 0.8f);
        set(p.wetPan, 0.5f);
        set(p.inputLevel, -6.0f);
        set(p.delayLeft.panning, 0.3f);
        set(p.delayRight.panning, -0.2f);
    }));
}

// Crosses six characteristics with three responses, then tries the routings and the
// self-oscillating settings. Slope, peak and the second filter vary along with the two indices,
// which covers more combinations without more cases.
void addFilterCases(std::vector<OutputHashCase>& cases) {
    const char* responses[3] = {"lp", "hp", "bp"};
    for (int characteristic = 0; characteristic < 6; ++characteristic)
        for (int response = 0; response < 3; ++response) {
            std::string name =
                "filter_char" + std::to_string(characteristic) + "_" + responses[response];
            // For characteristic 2 and response 1, filter 1 gets slope 1 and peak 0.69, and filter
            // 2 gets characteristic 3 and response 2. The peak of filter 1 stays between 0.3 and
            // 0.82, and since 5 - characteristic never equals characteristic, the filters always
            // differ.
            cases.push_back(make(name, [characteristic, response](DuskvalePlugin& p) {
                wet(p);
                set(p.filter1.characteristic, float(characteristic));
                set(p.filter1.response, float(response));
                set(p.filter1.slope, float(1 + (characteristic + response) % 3));
                set(p.filter1.freq, 0.55f);
                set(p.filter1.peak, 0.3f + 0.13f * float(response + characteristic % 3));
                set(p.filter1.pan, 0.5f);
                set(p.filter2.characteristic, float(5 - characteristic));
                set(p.filter2.response, float((response + 1) % 3));
                set(p.filter2.peak, 0.95f);
            }));
        }
    // The position of a label is the value given to the routing parameter, so the order matters.
    const char* routings[3] = {"serial", "parallel", "per_channel"};
    for (int routing = 0; routing < 3; ++routing) {
        OutputHashCase c =
            make(std::string("filter_routing_") + routings[routing], [routing](DuskvalePlugin& p) {
                wet(p);
                set(p.filter1.response, float(GenericFilter::cHighPass));
                set(p.filter2.freq, 0.4f);
                set(p.filterRouting, float(routing));
            });
        // Moves on to the next routing and wraps round, so each of the three changes between
        // routings in this direction is played once under signal.
        c.halfway = [routing](DuskvalePlugin& p) {
            set(p.filterRouting, float((routing + 1) % 3));
        };
        cases.push_back(c);
    }
    cases.push_back(make("filter_self_oscillation_auto_mute", [](DuskvalePlugin& p) {
        wet(p);
        set(p.filter1.peak, 1.0f);
        set(p.filter2.peak, 1.0f);
        set(p.autoMuteSelfOsc, 1.0f);
    }));
    cases.push_back(make("filter_self_oscillation", [](DuskvalePlugin& p) {
        wet(p);
        set(p.filter1.peak, 1.0f);
        set(p.filter2.enabled, 0.0f);
    }));
}

void addModulationCases(std::vector<OutputHashCase>& cases) {
    // One source per case, each on a target it moves audibly; MIDI drives the MIDI sources.
    const int pairs[8][2] = {
        {P::cSourceLFO1, P::cTargetFilter1Freq},
        {P::cSourceLFO2, P::cTargetPanningLeft},
        {P::cSourceEG, P::cTargetWetLevel},
        {P::cSourcePitchBend, P::cTargetDelayTimeLeft},
        {P::cSourceModWheel, P::cTargetFeedbackLeft},
        {P::cSourceVelocity, P::cTargetFilter1Peak},
        {P::cSourceAftertouch, P::cTargetDryPan},
        {P::cSourceKeyboardTrack, P::cTargetFilter2Freq},
    };
    for (int i = 0; i < 8; ++i) {
        // The array elements are copied into the lambda as source and target, because pairs is a
        // local array that is gone when the case is rendered.
        OutputHashCase c = make("mod_source" + std::to_string(i),
                                [i, source = pairs[i][0], target = pairs[i][1]](DuskvalePlugin& p) {
                                    wet(p);
                                    // Mid-range, so that the modulation is not clamped away.
                                    set(p.filter1.freq, 0.5f);
                                    set(p.filter2.freq, 0.5f);
                                    set(p.filter1.peak, 0.4f);
                                    set(p.wetLevel, 0.6f);
                                    // Uses slots 3 to 10, one for each case, so that the cases try
                                    // slots as well as sources.
                                    assignSlot(p, 3 + i, source, target, 0.7f);
                                    set(p.lfo1Parameters.waveForm, float(i % 3));
                                    set(p.lfo2Parameters.waveForm, float((i + 1) % 3));
                                    set(p.lfo2Parameters.balance, 0.8f);
                                });
        // Set for the LFO and envelope cases too, so all eight get the same notes, controllers and
        // program changes.
        c.midi = true;
        cases.push_back(c);
    }
    OutputHashCase slots = make("mod_slot_invert_bypass", [](DuskvalePlugin& p) {
        wet(p);
        assignSlot(p, 0, P::cSourceLFO1, P::cTargetFilter1Freq, 0.5f);
        assignSlot(p, 1, P::cSourceLFO1, P::cTargetFilter2Freq, 0.5f);
        set(p.slotParameters.at(0)->inverted, 1.0f);
        // Slot 2 modulates the level of slot 0, so LFO 2 changes how strongly LFO 1 moves the
        // filter: one modulation feeds another.
        assignSlot(p, 2, P::cSourceLFO2, engine_bench::slotLevelTarget(0), 0.9f);
    });
    // Slot 0 loses its inversion and slot 1 goes silent in the same block, so both switches are
    // also tested in mid-run.
    slots.halfway = [](DuskvalePlugin& p) {
        set(p.slotParameters.at(1)->bypassed, 1.0f);
        set(p.slotParameters.at(0)->inverted, 0.0f);
    };
    cases.push_back(slots);
    OutputHashCase lfoSync = make("mod_lfo_sync", [](DuskvalePlugin& p) {
        wet(p);
        assignSlot(p, 0, P::cSourceLFO1, P::cTargetFilter1Freq, 0.6f);
        assignSlot(p, 1, P::cSourceLFO2, P::cTargetWetPan, 0.6f);
        set(p.lfo1Parameters.syncMode, float(SyncMode::Synchronized));
        set(p.lfo1Parameters.syncFreq, 6.0f);
        set(p.lfo2Parameters.syncMode, float(SyncMode::SyncTriplets));
        set(p.lfo2Parameters.syncFreq, 8.0f);
    });
    lfoSync.tempo = 128.0f;
    // Only LFO 2 changes its sync mode; LFO 1 goes on as before beside it.
    lfoSync.halfway = [](DuskvalePlugin& p) {
        set(p.lfo2Parameters.syncMode, float(SyncMode::SyncDotted));
    };
    cases.push_back(lfoSync);
    OutputHashCase notes = make("midi_notes_trigger_eg_and_lfos", [](DuskvalePlugin& p) {
        wet(p);
        set(p.egParameters.midiTriggering, float(MidiTriggering::On));
        set(p.lfo1Parameters.midiTrigger, float(MidiTriggering::On));
        set(p.lfo2Parameters.midiTrigger, float(MidiTriggering::On));
        // With full depth on the wet level, the timing of the envelope that the notes trigger is
        // plain in the output.
        assignSlot(p, 0, P::cSourceEG, P::cTargetWetLevel, 1.0f);
        assignSlot(p, 1, P::cSourceLFO1, P::cTargetFilter1Freq, 0.5f);
        assignSlot(p, 2, P::cSourceVelocity, P::cTargetDelayTimeRight, 0.3f);
    });
    notes.midi = true;
    cases.push_back(notes);
    OutputHashCase blocked = make("midi_received_disabled", [](DuskvalePlugin& p) {
        wet(p);
        assignSlot(p, 0, P::cSourceModWheel, P::cTargetFilter1Freq, 0.8f);
        set(p.receiveMidi, 1.0f);
    });
    blocked.midi = true;
    cases.push_back(blocked);
    OutputHashCase eg = make("eg_from_input_level", [](DuskvalePlugin& p) {
        wet(p);
        set(p.egParameters.threshold, 0.3f);
        assignSlot(p, 0, P::cSourceEG, P::cTargetFilter1Freq, 0.8f);
        set(p.slotParameters.at(0)->inverted, 1.0f);
    });
    cases.push_back(eg);
}

// The heaviest settings over every rate and host block size.
void addGridCases(std::vector<OutputHashCase>& cases) {
    // Three settings, three rates and six block sizes give 54 cases; block size 0 stands for
    // random sizes.
    const float rates[3] = {44100.0f, 48000.0f, 96000.0f};
    const int blocks[6] = {1, 7, 64, 256, 1024, 0};
    for (char setting : {'b', 'c', 'd'})
        for (float rate : rates)
            for (int block : blocks) {
                // Leaves the block size out, so the six sizes of one setting and rate share a
                // configuration such as grid_b_48000.
                const std::string configuration =
                    std::string("grid_") + setting + "_" + std::to_string(int(rate));
                OutputHashCase c =
                    make(configuration + "_" + (block ? std::to_string(block) : "random"),
                         [setting](DuskvalePlugin& p) { engine_bench::applySetting(p, setting); });
                c.configuration = configuration;
                c.sampleRate = rate;
                c.blockSize = block;
                c.seconds = block == 1 ? 0.5f : 1.0f;
                // Only setting d gets MIDI and only setting c a tempo, so the script's program
                // changes do not touch the other two.
                c.midi = setting == 'd';
                c.tempo = setting == 'c' ? 110.0f : 0.0f;
                cases.push_back(c);
            }
}

void addPresetCases(std::vector<OutputHashCase>& cases, const std::string& presetSources) {
    std::vector<fs::path> sources;
    // A folder that does not exist adds no cases and is not an error.
    if (fs::is_directory(presetSources))
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(presetSources))
            if (entry.is_regular_file() && entry.path().extension() == ".txt")
                sources.push_back(entry.path());
    // Directory iteration comes in no set order; sorting gives the same list on every machine.
    std::sort(sources.begin(), sources.end());
    for (const fs::path& source : sources) {
        // Only the file's stem enters the name, so stems must be unique across all subfolders.
        std::string name = "preset_" + source.stem().string();
        // The hash file is read field by field at whitespace, so a space in a name would cut it in
        // two: "a b.txt" becomes preset_a_b.
        std::replace(name.begin(), name.end(), ' ', '_');
        OutputHashCase c =
            make(name, [source](DuskvalePlugin& p) { applyPresetSource(p, source); });
        c.sampleRate = 44100.0f;
        c.blockSize = 256;
        c.seconds = 2.0f;
        c.tempo = 120.0f;
        c.midi = true;
        cases.push_back(c);
    }
}

// Every instance made during a run takes the seed 1.
class SeedForRun {
public:
    // Must be constructed before the plugin instance, which takes its seed as it is made. The old
    // value is copied into a string, since setenv may invalidate the pointer that getenv returned.
    SeedForRun() {
        if (const char* value = std::getenv(cName))
            previous = value;
        setenv(cName, "1", 1);
    }
    // Tells a variable that was unset from one that was empty: the first is removed again, the
    // second set back to empty.
    ~SeedForRun() {
        if (previous)
            setenv(cName, previous->c_str(), 1);
        else
            unsetenv(cName);
    }
    // A copy would restore the environment a second time, possibly in the middle of another run.
    SeedForRun(const SeedForRun&) = delete;
    SeedForRun& operator=(const SeedForRun&) = delete;

private:
    static constexpr const char* cName = "DUSKVALE_RANDOM_SEED";
    std::optional<std::string> previous;
};

// The process-wide learn map as it was before a run, whatever the run learns. The run starts
// with no controller connected, as an instance finds the map in a fresh home of the test bundle
// (which holds no factory map), whatever map another test left.
class KeptControllerMap {
public:
    // Needs a live plugin instance, since it goes through the shared map that exists only while
    // one does.
    KeptControllerMap() {
        for (int k = 0; k < ControllerMapping::cNumControllers; ++k)
            kept[size_t(k)] = map().getParameterIndex(k);
        map().reset();
    }
    ~KeptControllerMap() {
        // Clears first, because a connection learned in the run on a controller that was free
        // before would otherwise remain.
        map().reset();
        for (int k = 0; k < ControllerMapping::cNumControllers; ++k)
            if (kept[size_t(k)] >= 0)
                map().setConnection(k, kept[size_t(k)]);
    }
    KeptControllerMap(const KeptControllerMap&) = delete;
    KeptControllerMap& operator=(const KeptControllerMap&) = delete;

private:
    static ControllerMapping& map() { return *GenericPlugin::sControllerMapping; }
    std::array<int, ControllerMapping::cNumControllers> kept{};
};

// A preset store of the run's own, so that its program changes load nothing another test left
// in the shared preset folder: empty, or with one program, 0, holding the values program gives
// a fresh instance. The store the process had comes back, and the folder goes, when it goes.
class ProgramStore {
public:
    ProgramStore(const std::string& name, const std::function<void(DuskvalePlugin&)>& program)
        : folder(temporaryRoot() + "/programs/" + name + "/") {
        // The old path is taken first, because initialize below replaces it.
        previous = GenericPlugin::sPresetManager->getPath();
        fs::create_directories(folder);
        if (program) {
            // A second instance holds the program's values, so the one under test keeps its own
            // until the program change arrives. Like any instance it reseeds rand() as it is made,
            // which does no harm because no block has been processed yet.
            DuskvalePlugin values;
            program(values);
            Preset preset(folder + "Program.qmp");
            // A throw from here leaves the manager on its previous folder, as it is switched only
            // at the end.
            if (!values.getParameters().savePreset(&preset, 2))
                throw std::runtime_error("cannot write a program");
        }
        // Comes last, so the program file is already in the folder when the manager is pointed at
        // it.
        GenericPlugin::sPresetManager->initialize(folder);
    }
    ~ProgramStore() {
        // The manager leaves the folder before the folder is deleted.
        GenericPlugin::sPresetManager->initialize(previous);
        std::error_code ignored;
        // The overload with an error code does not throw over a failed removal, which in a
        // destructor would end the process.
        fs::remove_all(folder, ignored);
    }
    ProgramStore(const ProgramStore&) = delete;
    ProgramStore& operator=(const ProgramStore&) = delete;

private:
    std::string folder;
    std::string previous;
};

} // namespace

// Lists the cases; their setups run only when a case is rendered. Names must be unique across all
// the lists, because a hash is stored under its name.
std::vector<OutputHashCase> outputHashCases(const std::string& presetSources) {
    std::vector<OutputHashCase> cases;
    addDelayCases(cases);
    addFilterCases(cases);
    addModulationCases(cases);
    addGridCases(cases);
    addPresetCases(cases, presetSources);
    addWakeCases(cases);
    addChainCases(cases);
    return cases;
}

// Returns the same hash for the same case and the same engine: seed, input, MIDI and even the
// random block sizes are fixed. The order of the locals matters, as they are destroyed in reverse:
// the preset store first, then the controller map, the instance, and the seed last.
uint64_t renderOutputHash(const OutputHashCase& c) {
    // The random LFO wave forms draw from rand(), which every instance seeds as it is made.
    SeedForRun seed;
    auto plugin = std::make_unique<DuskvalePlugin>();
    // The shared objects live while an instance does; both go before it.
    KeptControllerMap keptMap;
    ProgramStore store(c.name, c.program);
    // Comes before setup, so the case's values are applied to an instance that already runs at the
    // case's rate.
    plugin->getEnvironment()->setSampleRate(c.sampleRate);
    if (c.setup)
        c.setup(*plugin);

    const size_t frames = size_t(c.seconds * c.sampleRate);
    std::vector<float> inL, inR;
    makeInput(frames, c.sampleRate, inL, inR);
    std::vector<TimedMessage> midi = c.midi ? makeMidi(frames) : std::vector<TimedMessage>{};
    // The case's own messages join the general script if both are present. The merged list must be
    // sorted again for the cursor below; at equal frames the script's messages go first.
    if (!c.messages.empty()) {
        for (const TimedMidi& m : c.messages)
            midi.push_back(
                {size_t(m.at * double(frames)), MidiMessage{m.status, m.data1, m.data2, 0}});
        std::stable_sort(
            midi.begin(), midi.end(),
            [](const TimedMessage& a, const TimedMessage& b) { return a.frame < b.frame; });
    }
    std::vector<float> outL(frames), outR(frames);

    // A fixed seed, so the random sizes are the same sequence in every run.
    Lcg blocks{0xb10c};
    size_t nextMessage = 0;
    size_t nextChange = 0;
    // Counts as done from the start when the case has no halfway callback, so an empty function is
    // never called.
    bool halfwayDone = !c.halfway;
    double beats = 0.0;
    for (size_t done = 0; done < frames;) {
        int want = c.blockSize > 0 ? c.blockSize : int(1 + blocks.next() % cMaxRandomBlock);
        // Cuts the last block so that it ends exactly at the end of the run.
        int n = int(std::min<size_t>(size_t(want), frames - done));
        // Takes effect at a block start only: with 44100 frames and blocks of 1024, the middle is
        // 22050 but the callback runs at frame 22528.
        if (!halfwayDone && done >= frames / 2) {
            c.halfway(*plugin);
            halfwayDone = true;
        }
        // Applies every change due by the start of this block, so several may land together when
        // blocks are long. In a run of 44100 frames, a change at 0.25 is due at 11025 and with
        // blocks of 256 is applied at 11264.
        for (; nextChange < c.changes.size() &&
               size_t(c.changes[nextChange].at * double(frames)) <= done;
             ++nextChange)
            c.changes[nextChange].apply(*plugin);
        // Messages, unlike changes, are placed to the sample: those that fall inside the coming
        // block are handed over before it is processed, with their distance from its start. Frame
        // 11025 with blocks of 256 arrives in the block at 11008 with offset 17.
        for (; nextMessage < midi.size() && midi[nextMessage].frame < done + size_t(n);
             ++nextMessage) {
            MidiMessage m = midi[nextMessage].message;
            m.sampleOffset = int32_t(midi[nextMessage].frame - done);
            plugin->receiveMidiMessage(m);
        }
        float tempo = c.tempo;
        // An end tempo of 0 means no ramp, and the tempo stays constant.
        if (c.tempoEnd > 0.0f)
            tempo += (c.tempoEnd - c.tempo) * float(double(done) / double(frames));
        // At tempo 0 sync is not called at all, so the plugin runs as in a host that reports no
        // tempo.
        if (tempo > 0.0f)
            plugin->sync(tempo, float(beats));
        // The blocks are windows into the buffers of the whole run, so nothing is copied and the
        // output ends up in one piece for hashing.
        float* inputs[2] = {inL.data() + done, inR.data() + done};
        float* outputs[2] = {outL.data() + done, outR.data() + done};
        plugin->process(inputs, 2, outputs, 2, n);
        // Added after process, so that sync is given the position of a block's first frame. A
        // block of 256 at 44100 Hz and 120 beats a minute adds about 0.0116 beats; the sum is kept
        // in double so that many tiny steps do not drift.
        beats += double(n) / double(c.sampleRate) * double(tempo) / 60.0;
        done += size_t(n);
    }
    // The inner call hashes the left channel and its result starts the right one, so swapped
    // channels give another hash.
    return hashSamples(hashSamples(cFnvOffset, outL), outR);
}

// A file that cannot be opened gives an empty result, as the first getline fails.
OutputHashes readOutputHashes(const std::string& path) {
    OutputHashes hashes;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string name, hex;
        // The number is hex without a prefix. Lines lacking either field are passed over, and if a
        // name occurs twice the later line wins.
        if (fields >> name >> hex)
            hashes[name] = std::strtoull(hex.c_str(), nullptr, 16);
    }
    return hashes;
}

// Replaces the whole file, so hashes must hold every entry that is to remain. The header lines
// start with #, which readOutputHashes skips.
bool writeOutputHashes(const std::string& path, const OutputHashes& hashes) {
    std::ofstream out(path, std::ios::trunc);
    out << "# The engine's output, hashed per configuration (FNV-1a of the float bits, left then\n"
           "# right) by tests/engine/engine_output_hashes_test.cpp. A change that alters the "
           "sound\n"
           "# on purpose records them again with:\n"
           "#   DUSKVALE_RECORD_OUTPUT_HASHES=1 ctest --test-dir build -R EngineOutputHashes\n";
    for (const auto& [name, hash] : hashes) {
        // Sixteen hex digits and the closing zero byte; the format pads with leading zeros, so
        // every hash has the same width.
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016" PRIx64, hash);
        out << name << ' ' << hex << '\n';
    }
    return bool(out);
}

// Builds each characteristic from its description, starting from a style with that description's
// input gain, and saves it in the bundle's resources folder under its name. A failed save throws,
// so no run goes on with only part of the set written.
ShippedCharacteristics::ShippedCharacteristics() {
    for (const characteristics::Description& description :
         characteristics::shippedCharacteristics()) {
        DesignFilter::Style style("", description.inputGain);
        characteristics::build(description, style);
        if (!style.saveToFile(bundleResourcesPath() + "/" + description.name + ".fil"))
            throw std::runtime_error("cannot write a characteristic file");
    }
}

ShippedCharacteristics::~ShippedCharacteristics() {
    writeCharacteristicFiles();
}

} // namespace engine_test

/*
 * Sets up the envelope generator's controls and offers them to a parameter collection. The
 * constructor gives names and modulation target numbers; initialize must follow before the limits,
 * value curves and hints are in place. loadBeta1Preset writes the defaults set here into converted
 * presets, so changing one changes how those presets sound.
 */
#include "engine/EGParameterSet.h"

#include "dsp/Curves.h"
#include "engine/EngineConstants.h"
#include "engine/ParameterHints.h"
#include "plugin/modmatrix/ModulationMatrixPlugin.h"
#include "plugin/presets/ParameterCollection.h"

namespace {
// The control runs from 0 to 1 and starts at 0; EGTimeCurve shapes it and setRange gives the ends
// in seconds, so attack covers 0 to 3 s, decay and release 0 to 5 s.
void initializeTime(ModulationTargetParameter& p, float min, float max, const char* hint) {
    p.setLimits(0.0f, 1.0f, 0.0f);
    p.transform.setFunction(EGTimeCurve, nullptr);
    p.transform.setRange(min, max);
    p.transform.setDisplayUnit("sec");
    p.setHint(hint);
}
} // namespace

EGParameterSet::EGParameterSet(ModulationMatrixPlugin* plugin, const std::string& name,
                               int attackTarget, int decayTarget, int sustainTarget,
                               int releaseTarget)
    : threshold(plugin, name + " Threshold"), midiTriggering(plugin, name + " Midi Triggering"),
      attack(plugin, name + " Attack", attackTarget), decay(plugin, name + " Decay", decayTarget),
      sustain(plugin, name + " Sustain", sustainTarget),
      release(plugin, name + " Release", releaseTarget) {}

void EGParameterSet::initialize() {
    threshold.setLimits(0.0f, 1.0f, 0.3f);
    threshold.transform.setFunction(potMeterCurve, nullptr);
    threshold.setHint(cHintEGTrigger);

    midiTriggering.setLimits(MidiTriggering::Off, MidiTriggering::On, MidiTriggering::Off);
    midiTriggering.setValueNames(cMidiTriggeringNames);
    midiTriggering.setHint(cHintEGMidiTrigger);

    initializeTime(attack, cMinAttackTime, cMaxAttackTime, cHintEGAttack);
    initializeTime(decay, cMinDecayTime, cMaxDecayTime, cHintEGDecay);

    // The value stays an amplitude; the conversion to decibels is for display, so the default of 1
    // reads as 0 dB.
    sustain.setLimits(0.0f, 1.0f, 1.0f);
    sustain.transform.setDisplayFunction(amplitudeToDB, nullptr);
    sustain.transform.setDisplayUnit("dB");
    sustain.transform.setFloatToStrFunction(dBToStr);
    sustain.setHint(cHintEGSustain);

    initializeTime(release, cMinReleaseTime, cMaxReleaseTime, cHintEGRelease);
}

void EGParameterSet::addToCollection(ParameterCollection* collection) {
    collection->registerParameter(&threshold);
    collection->registerParameter(&midiTriggering);
    collection->registerParameter(&attack);
    collection->registerParameter(&decay);
    collection->registerParameter(&sustain);
    collection->registerParameter(&release);
}

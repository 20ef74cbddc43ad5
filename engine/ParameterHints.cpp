/*
 * Holds the help texts shown to the user, which the parameter sets hand to setHint while they
 * initialize. They are plain constant strings with no link to the limits, defaults and option
 * lists they describe, so a change to one of those has to be repeated here by hand. The compiler
 * joins neighbouring literals without adding anything, so a line that continues a sentence must
 * end in its own space, and a blank line before a tip or note is written as two newlines.
 */
#include "engine/ParameterHints.h"

// A const object at namespace scope is private to its file unless it is first declared extern, so
// a new hint also needs an extern declaration in the included header.
const char* const cHintDelayTimeKnob =
    "The Delay Time knob sets the delay time for the left or right delay line. The curved "
    "slider on the right can be used to synchronize the time to the host. You can also set "
    "the time by clicking or dragging the time label above or below the knob. Delay Time is "
    "a modulation target.\n\nTip: You can adjust both delay time knobs at the same time by "
    "holding down the Alt key. Also, you can permanently synchronize the two knobs with the "
    "small lock switch between them.";

// The values 1.333 and 1.5 are factors, not stored offsets. By delayFactorToOffset they correspond
// to offsets of about 0.415 and 0.585, and an offset of 0 is the factor 1.
const char* const cHintDelayOffset =
    "The Delay Offset knob appears when the delay time is synchronized to the host tempo "
    "using the curved slider on the right. It sets the relative delay time for the left or "
    "right delay line. Delay Offset is a modulation target.\n\nClick the small dots around "
    "the knob to choose from various standard offset values, for example 1.333 and "
    "1.5.\n\nTip: You can adjust both delay offset knobs at the same time by holding down "
    "the Alt key. Also, you can permanently synchronize the two knobs with the small lock "
    "switch between them.";

// Describes the same exchange of knobs as cHintDelayOffset, seen from the slider, so the two texts
// have to change together.
const char* const cHintDelayTimeSync =
    "The curved Delay Time Sync slider synchronizes the time with the host tempo with "
    "different settings. When the delay time is synchronized, you can adjust the time offset "
    "with the large Delay Offset knobs that appear instead of the normal Delay Time knobs.";

// The two sides have separate levels. An earlier preset has one level and a balance, which
// loadBeta1Preset splits: level 0.8 with balance 0.5 gives 0.8 * (1 - 0.5) = 0.4 on the left and
// 0.8 on the right.
const char* const cHintDelayFeedback =
    "The Feedback knob sets the feedback for the left or right delay line. The feedback "
    "signal is taken from the output of the filter section.\n\nTip: You can adjust both "
    "feedback knobs at the same time by holding down the Alt key. Also, you can permanently "
    "synchronize the two knobs with the small lock switch in the feedback section.";

// Split from an earlier preset in the same way as the feedback. A negative balance lowers the
// right side: level 0.4 with balance -0.25 gives 0.4 on the left and 0.4 * 0.75 = 0.3 on the
// right.
const char* const cHintDelayCrossFeedback =
    "The Cross-Feedback knob sets cross-feedback for the left or right delay line. Like the "
    "normal feedback signal, the cross-feedback signal is taken from the output of the "
    "filter section, but the left and right audio channels are reversed, which allows for "
    "nice stereo effects.\n\nTip: You can adjust both cross-feedback knobs at the same time "
    "by holding down the Alt key. Also, you can permanently synchronize the two knobs with "
    "the small lock switch in the feedback section.";

// The default described here also applies to a converted earlier preset, because that format had
// no delay panning and loadBeta1Preset fills in the default.
const char* const cHintDelayPan =
    "The Delay Pan knob divides the output of the delay line between the left and right "
    "audio channels. By default, the left delay line is panned all the way to the left, and "
    "the right delay line to the right, but you can easily change that to reverse the "
    "channels or make them less stereo, for example.";

// FilterParameterSet gives this text to whichever filter it is set up for, so the wording must not
// name a particular one.
const char* const cHintFilterCutOff =
    "With the Filter Frequency knob, you can control the cut-off frequency of the filter. "
    "Depending on the low-, high-, or bandpass setting, frequencies above and/or below this "
    "value will pass through.\n\nTip: You can adjust both filter frequency knobs at the same "
    "time by holding down the Alt key.";

// The parameter is a shift of up to 3.5 octaves either way, displayed as -1 to 1. The text speaks
// of direction alone, so a different range would not make it wrong.
const char* const cHintFilterPan =
    "With the outer Filter Panning ring, you can set the panning of the filter. For example, "
    "when turning this knob left, a slighly lower cut-off is used for the left audio channel "
    "and a higher cut-off for the right channel.\n\nTip: You can adjust both filter panning "
    "knobs at the same time by holding down the Alt key.";

const char* const cHintFilterPeak =
    "The Filter Peak knob controls the peak (or resonance) of the filter. Higher peak values "
    "will attenuate frequencies around the cut-off frequency.\n\nTip: You can adjust both "
    "filter peak knobs at the same time by holding down the Alt key.";

// The tip refers to a preset by its name, so renaming or removing that preset means changing this
// text too.
const char* const cHintFilterCharacteristic =
    "Using the Filter Characteristic select button, you can select different filter "
    "characteristics. This way you can make the filter sound either very smooth but also "
    "very aggressive.\n\nTip: Try to load the Clean preset and try every filter "
    "characteristic to get a good idea of the differences in sound.";

// Lists the modes in the order of the option names LP, HP and BP.
const char* const cHintFilterResponse =
    "The Filter Response switch controls whether the filter passes through frequencies below "
    "the cut-off (Low Pass) mode, higher than the cut-off (High Pass) or around the cut-off "
    "frequency (Band Pass).";

// Gives no figures; the user reads 12, 24 or 48 dB from the option names of the slope parameter.
const char* const cHintFilterSlope =
    "This Filter Slope switch sets the steepness of the filter; it controls how aggressively "
    "the frequencies around the center frequency are filtered.";

// The parameter behind this is called enabled, so the sense is reversed: bypassed is the value
// false, shown as Disabled. Its registered mixes glide to the new value, so the change is a
// crossfade and not a hard switch.
const char* const cHintFilterByPass =
    "With the Filter Bypass button, you can bypass the filtering process. All sound will "
    "pass through unaltered if the filter is bypassed.";

// Shared by the frequency and syncFreq parameters of an LFO, which is why it explains both the
// free and the synchronized case. The span from 16 bars to 1/64 bar repeats the limits of
// syncFreq.
const char* const cHintLFOFrequency =
    "The Frequency knob sets the speed of the wave form that is produced by the LFO. When "
    "synchronized to the host's tempo and position (with the sync switch at one of the note "
    "symbols), you can choose a 'frequency' in bars, between 16 bars and 1/64 bar. "
    "Otherwise, you can set an arbitrary frequency.\n\nTip: The LFO frequency setting is a "
    "modulation target.";

// Names the five wave forms in the order of the waveForm options, so a new shape has to be added
// in both places.
const char* const cHintLFOWaveForm =
    "The Wave Form switch selects a triangle, square, sine, random triangle or "
    "sample-and-hold wave, which can be used for modulation purposes.";

// The knob starts at its centre, 0.5, and counter-clockwise is towards 0.
const char* const cHintLFOBalance =
    "The Balance knob adjusts the balance between rising and falling ramps in the wave form. "
    "For example, when you have selected a triangle wave, and you turn the Balance knob "
    "counter-clockwise, the wave form will become more sawtooth-like.\n\nTip: To reset the "
    "wave form, hold down the Ctrl key (Windows) or Command key (Mac) and click the knob "
    "once.";

const char* const cHintLFOSyncMode =
    "The Sync switch chooses between arbitrary frequency settings and synchronizing with the "
    "tempo and song position of the plug-in host. You can either synchronize in straight "
    "mode, dotted mode (resulting in a frequency that is one and a half times that of "
    "straight synchronization) or triplets mode (resulting in two/thirds of the straight "
    "frequency).";

// Describes the enabled state, while the midiTrigger parameter starts at Off.
const char* const cHintLFOTrigger =
    "The MIDI Trigger toggle button is used to enable the triggering of the LFO by MIDI "
    "note-on messages. When triggered, the LFO will start a new phase.\n\nNote: If MIDI "
    "triggering is combined with frequency synchronization, the LFO will still synchronize "
    "the frequency and song position with the host, but the relative position is changed "
    "when triggered.";

// "By default" holds for a new parameter set and for a converted earlier preset, since both take
// the default polarity, Bipolar.
const char* const cHintLFOPolarity =
    "The Mono-Polarity toggle button affects the range of the LFO signal. By default, the "
    "LFO generates bi-polar wave forms between -1 and 1. This means that when you use an LFO "
    "to modulate, for example, the filter cut-off frequency, the LFO will move that "
    "frequency to either side of the selected cut-off value. When the mono-polarity toggle "
    "button is enabled, the LFO will generate positive-only signals between 0 and 1.";

// Audio triggering is the starting state, because midiTriggering defaults to Off; the threshold
// control then begins at position 0.3, which potMeterCurve turns into the level.
const char* const cHintEGTrigger =
    "The Trigger knob determines the audio threshold level at which the Envelope Generator "
    "will start a new envelope. You need to adjust the threshold level depending on the type "
    "of the incoming signal. The trigger light next to the Trigger knob lights up while the "
    "envelope generator is in the triggered (attack-decay-sustain) state.\n\nNote: When the "
    "MIDI toggle button for the envelope generator is enabled, the envelope generator is "
    "triggered by MIDI note-on messages instead, and audio triggering is disabled.";

// Repeats the rule from the note that ends cHintEGTrigger, so a change in how the two trigger
// sources exclude each other affects both texts.
const char* const cHintEGMidiTrigger =
    "When the MIDI toggle button for the envelope generator is enabled, the envelope "
    "generator is triggered by MIDI note-on messages, and audio triggering is disabled.";

// Mentions no times, so cMinAttackTime and cMaxAttackTime can change without an edit here.
const char* const cHintEGAttack =
    "The Attack knob sets the attack time, which controls how long it takes for the signal "
    "to increase when you press a key. The signal always increases from zero to the maximum "
    "value.";

// The last case described is the one a new parameter set starts in: sustain defaults to 1, its
// maximum, so turning Decay changes nothing until Sustain is lowered.
const char* const cHintEGDecay =
    "The Decay knob controls how long it takes for the signal to decrease tot sustain level, "
    "after the maximum value has been reached at the end of the attack stage.\n\nThe effect "
    "of the decay setting depends on the sustain level. With a low sustain level and short "
    "attack and decay times, the envelope generator produces a sharp tick whenever you press "
    "a key. With the sustain level at its maximum, the volume does not decrease at all, so "
    "the decay setting has no effect.";

// The level is relative to the peak reached by the attack. It is held as an amplitude from 0 to 1
// and displayed in decibels, so half the peak reads as about -6 dB.
const char* const cHintEGSustain =
    "The Sustain knob sets the level that is produced when both the attack and decay stages "
    "are over, but the key is still held down.";

const char* const cHintEGRelease =
    "The Release knob controls how long it takes for the signal to decrease from the current "
    "level to zero when you release a key and the hold time has elapsed.";

// The switch is new compared with the earlier preset format, so loadBeta1Preset puts it at its
// default and fills in the left and right levels separately.
const char* const cHintFeedbackLink =
    "When active, the Feedback Link switch synchronizes the left and right feedback and "
    "cross-feedback settings. In this case, the feedback controls for the right delay line "
    "are dimmed and the controls for the left delay line are used for both delay lines.";

// Unlike the feedback link, this switch exists in the earlier format, and buildBeta1Loader
// registers it to be read from there.
const char* const cHintDelayLink =
    "When active, the Delay Link switch synchronizes the delay time of the left and right "
    "delay lines. In this case, the right delay line controls are dimmed and the controls "
    "for the left delay line are used for both delay lines.";

// The product name is written out in this and several other hints, so a change of name means
// editing the strings themselves.
const char* const cHintDelayReadType =
    "The Delay Style switch toggles between classic tape delay behavior, and time-stretching "
    "behavior. In Tape mode, the pitch changes when you change the delay time, for example "
    "enabling scratch effects. In Stretch mode, the pitch is kept constant and Duskvale will "
    "slow down or speed up the delayed sound instead.";

// An earlier preset supplies this setting too, and loadBeta1Preset does not adjust it after the
// loader has applied it, unlike the delay times and the modulation targets.
const char* const cHintFilterRouting =
    "The Filter Routing switch sets the internal routing of the two filters. They can be "
    "routed in serial mode (one after another), parallel (input signal to both filters and "
    "then added), or per channel (left delay line to filter 1 and right delay line to filter "
    "2).";

// Quotes a concrete limit, +36 dB, and the name of the Raw characteristic. Both are plain text
// here, so they must be kept in step with the input level's range and the characteristic option
// list.
const char* const cHintGeneralInput =
    "The Input Gain knob controls the level of the incoming signal before it is fed to the "
    "left and right delay lines. Because the filters in Quellmark Duskvale have a clipping "
    "level (depending on the characteristic), this controls the amount of distortion. For "
    "example, to get maximum distortion, select the Raw filter characteristic, set Input "
    "Gain to +36 dB and adjust the Wet Level knob accordingly.";

// The switch it mentions is kept out of presets, so a newly loaded preset can change the dry level
// and panning while the dry signal stays silent.
const char* const cHintDryMix =
    "The combined Dry Level/Pan knobs are used to adjust the amount of the dry signal that "
    "passes through. The outer ring sets the panning, the inner knob the overall level. Both "
    "are modulation targets.\n\nThe dry signal is only passed through while the Dry Enabled "
    "switch is active.";

// Worded like cHintDryMix but without the closing paragraph, since it describes no on/off switch
// for the wet signal.
const char* const cHintWetMix =
    "The combined Wet Level/Pan knobs are used to adjust the amount of the delayed (wet) "
    "signal that passes through. The outer ring sets the panning, the inner knob the overall "
    "level. Both are modulation targets.";

const char* const cHintMidiState =
    "Using the Midi State button, you can enable or disable MIDI for the plug-in.";

const char* const cHintDelayPhaseInvert =
    "The Feedback Phase Invert switch can invert the phase of the feedback signal that is "
    "coming back from the filter section. By inverting the phase on one of the channels, you "
    "can create very spacey effects. The effect of this is most noticeable with a short "
    "delay time.";

// Concerns extreme peak settings; the peak parameter of a filter starts at 0, the bottom of its
// range.
const char* const cHintAutoMuteSelfOsc =
    "The Auto Mute Self-Oscillation switch controls if self-oscillation is muted when there "
    "is no input signal. Depending on the selected filter characteristic, the filters can "
    "self-oscillate with extreme peak settings, even when there is no input signal. If Auto "
    "Mute Self-Oscillation is set to On, the self-oscillation is muted in that case, to make "
    "sure Duskvale only produces sound when there is an input signal.";

// DuskvalePlugin::doLoadPreset keeps this promise: it reads the switch before loading and sets it
// back afterwards, whether the load succeeded or not. If that step changes, this text has to
// change with it.
const char* const cHintDryEnabled =
    "The Dry Enabled switch enables or disables the dry signal altogether. Disabling the dry "
    "signal is useful when you use Duskvale as a send effect. Because the Dry Enabled switch "
    "is not saved or loaded with presets, you can then try different presets (each with "
    "their own dry settings) while still hearing only the wet signal.";

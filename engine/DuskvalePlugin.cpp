/*
 * Builds the plug-in: its parameters, the modulation matrix, the signal graph and the links
 * between them. The constructor runs the stages in a fixed order, because later ones use raw
 * pointers into what earlier ones made: environment, graph, parameter limits, property bindings,
 * preset converter, then the first push of values and the default preset. After that a parameter
 * change travels through its bound property, either straight into a graph object or to
 * propertyChange. The graph objects are owned by members whose declaration order in the header
 * decides the teardown.
 */
#include "engine/DuskvalePlugin.h"

#include "dsp/Curves.h"
#include "dsp/GainAdjuster.h"
#include "dsp/SignalSmoother.h"
#include "dsp/filters/FilterAnalyzer.h"
#include "dsp/graph/FloatParameterSource.h"
#include "dsp/modulation/Mixer.h"
#include "dsp/modulation/ModulationGenerator.h"
#include "dsp/modulation/Trigger.h"
#include "engine/Beta1PresetLoader.h"
#include "engine/DelayPanController.h"
#include "engine/DuskvaleChannel.h"
#include "engine/ParameterHints.h"
#include "plugin/presets/ParameterCollection.h"

namespace {
// The position is the Source index, so the order follows the Source enum and the count is
// cNumSources.
constexpr const char* cSourceNames =
    "LFO 1,LFO 2,EG,Pitch Bend,Mod Wheel,Velocity,Aftertouch,Keyboard Track";
constexpr const char* cProductName = "Duskvale";
constexpr int cBlockSize = 256;
constexpr const char* cDefaultPresetName = "Default Setting";

// The five MIDI sources in the order they are made (and deleted), with their value limits.
struct MidiSourceSpec {
    DuskvalePlugin::Source source;
    float min;
    float max;
};
// The table order is also the order of midiSources, not that of the Source enum. The keyboard
// track limits follow from noteOn's (note - 48) / 120: note 1 gives -47/120 = -0.3917 and note 120
// gives 72/120 = 0.6. Note 0 does not get that far, since it means all notes off.
constexpr MidiSourceSpec cMidiSources[] = {
    {DuskvalePlugin::cSourceModWheel, 0.0f, 1.0f},
    {DuskvalePlugin::cSourcePitchBend, -0.5f, 0.5f},
    {DuskvalePlugin::cSourceAftertouch, 0.0f, 1.0f},
    {DuskvalePlugin::cSourceVelocity, -0.5f, 0.5f},
    {DuskvalePlugin::cSourceKeyboardTrack, -0.39166668f, 0.6f},
};
} // namespace

// Maps a DuskvaleComponent to its entry in cComponentStores. Both LFO sections map to store 2, so
// they share one folder of presets.
const int cTypesOfComponents[cNumComponents] = {0, 1, 2, 2, 3, 4};

// Members are constructed in the order of their declaration in the header, whatever the order of
// this list. The host parameter indices follow that order too, so moving a parameter member there
// would change a stored format.
DuskvalePlugin::DuskvalePlugin()
    : ModulationMatrixPlugin(2),
      delayLeft(this, "Delay Left", cTargetDelayTimeLeft, cTargetDelayOffsetLeft,
                cTargetFeedbackLeft, cTargetCrossFeedbackLeft, cTargetPanningLeft),
      delayRight(this, "Delay Right", cTargetDelayTimeRight, cTargetDelayOffsetRight,
                 cTargetFeedbackRight, cTargetCrossFeedbackRight, cTargetPanningRight),
      feedbackLink(this, "Feedback Link"), delayLink(this, "Delay Link"),
      delayReadStyle(this, "Delay Buffer Read Style"),
      filter1(this, "Filter 1", cTargetFilter1Freq, cTargetFilter1Pan, cTargetFilter1Peak),
      filter2(this, "Filter 2", cTargetFilter2Freq, cTargetFilter2Pan, cTargetFilter2Peak),
      filterRouting(this, "Filter Routing"), inputLevel(this, "Input Level", cTargetInputLevel),
      dryLevel(this, "Dry Level", cTargetDryLevel), dryPan(this, "Dry Pan", cTargetDryPan),
      wetLevel(this, "Wet Level", cTargetWetLevel), wetPan(this, "Wet Pan", cTargetWetPan),
      lfo1Parameters(this, "LFO 1", cTargetLFO1Freq),
      lfo2Parameters(this, "LFO 2", cTargetLFO2Freq),
      egParameters(this, "EG", cTargetAttack, cTargetDecay, cTargetSustain, cTargetRelease),
      receiveMidi(this, "Receive Midi"),
      slotParameters(this, cNumSources, cSourceNames, cNumTargets, getModulationTargetValues(),
                     cNumSlots, cFirstSlotLevelTarget),
      feedbackLeftInvert(this, "Feedback Left Invert"),
      feedbackRightInvert(this, "Feedback Right Invert"),
      autoMuteSelfOsc(this, "Auto Mute Self-Osc"), dryEnabled(this, "Dry Enabled"),
      delayLinkProperty(this, DelayLink::Separate), feedbackLinkProperty(this, DelayLink::Separate),
      filterRoutingProperty(this, FilterRouting::Serial),
      receiveMidiProperty(this, GenericPlugin::MidiState(0)),
      egMidiTriggeringProperty(this, MidiTriggering::Off) {
    // If this throws, the finalizer is still unarmed and finalize is not called for an environment
    // that was never set up.
    initialize(cProductName, cBlockSize);
    // From here a failure still deletes the graph and finalizes, through the members.
    finalizer.armed = true;
    buildGraph();
    initializeParameters();
    // Has to follow buildGraph: propertyChange uses both channels, the filter units and the audio
    // trigger without null checks, and the threshold binding takes an address inside the trigger.
    bindProperties();
    buildBeta1Loader();
    updateParameters();
    // Comes last because a preset may be of the earlier version and then needs the loader made
    // above.
    loadPresetWithName(cDefaultPresetName);
}

// In serial routing the second unit pulls the first, in parallel routing one mixer pulls both.
// Per channel, each channel pulls one unit only: a unit computed early there would run (and
// pull its controls) in slices where nothing pulls it, while the other unit's lanes still hold
// the inputs of the routing before.
void DuskvalePlugin::pairFilterUnits() {
    const bool paired = filterRoutingProperty.get() != FilterRouting::PerChannel;
    DesignFilter* units[2] = {getFilterUnit(0)->getDesignFilter(),
                              getFilterUnit(1)->getDesignFilter()};
    // The link is set in both directions, so it does not matter which unit is pulled first.
    // Passing null undoes an earlier pairing when the routing changes to per channel.
    units[0]->setPartner(paired ? units[1] : nullptr);
    units[1]->setPartner(paired ? units[0] : nullptr);
}

// Creates the graph from its sources towards the outputs: MIDI sources, matrix, controllers, LFOs,
// envelope, filter units and finally the channels, which reach the other parts through the
// plug-in's getters. Moving a step up can hand out a null pointer, as the getters do not check.
void DuskvalePlugin::buildGraph() {
    wave::Environment* env = getEnvironment();
    // Room for one entry per slot up front, so that filling the list up to that number does not
    // allocate.
    feedbackSlotCopies.reserve(cNumSlots);
    heldNoteCount = 0;

    // The loops below index the table and the array with the same i, so their lengths have to
    // match.
    static_assert(std::size(cMidiSources) == decltype(midiSources)::size());
    for (size_t i = 0; i < midiSources.size(); ++i) {
        midiSources[i] = std::make_unique<FloatParameterSource>(env, 0.0f);
        midiSources[i]->parameter.setLimits(cMidiSources[i].min, cMidiSources[i].max, 0.0f);
    }

    modulationMatrix = std::make_unique<ModulationMatrix>(env, cNumSources, cNumTargets,
                                                          cNumTargetClasses, cNumSlots);
    // Wired by the source stored in the table, not by i: entry 0 is the mod wheel, which is source
    // 4 of the matrix.
    for (size_t i = 0; i < midiSources.size(); ++i)
        modulationMatrix->setGlobalSourceInput(cMidiSources[i].source, midiSources[i].get());

    initializeModulationTargets();

    // Only the level-pan pair is made at this point. The unit stays null until further down, so
    // getFilterUnit is of no use before then.
    filterPositions[0] = std::make_unique<FilterPosition>();
    filterPositions[0]->levelPan =
        makeLevelPan(cTargetFilter1Freq, cTargetFilter1Pan, LevelPanTarget::cModeFrequency);
    filterPositions[1] = std::make_unique<FilterPosition>();
    filterPositions[1]->levelPan =
        makeLevelPan(cTargetFilter2Freq, cTargetFilter2Pan, LevelPanTarget::cModeFrequency);
    dry = makeLevelPan(cTargetDryLevel, cTargetDryPan, LevelPanTarget::cModeVolume);
    wet = makeLevelPan(cTargetWetLevel, cTargetWetPan, LevelPanTarget::cModeVolume);

    delayPanControllers[0] = std::make_unique<DelayPanController>(
        env, modulationMatrix->getGlobalTargetController(cTargetPanningLeft));
    delayPanControllers[1] = std::make_unique<DelayPanController>(
        env, modulationMatrix->getGlobalTargetController(cTargetPanningRight));

    for (int i = 0; i < 2; ++i) {
        lfos[i] = std::make_unique<ModulationGenerator>(env);
        lfos[i]->onLedChange = makeHandler(this, &DuskvalePlugin::modulationGeneratorFlip);
    }
    // Index i means the same LFO here as in lfos; sync and noteOn walk both arrays together.
    lfoParameterSets[0] = &lfo1Parameters;
    lfoParameterSets[1] = &lfo2Parameters;

    // Carries the larger magnitude of the two input channels.
    inputSumMixer = std::make_unique<Mixer>(env, 0);
    inputSumMixer->mode = Mixer::cAbsMaximum;
    inputSumMixer->numberOfInputs = 2;

    audioTrigger = std::make_unique<Trigger>(env);
    // The trigger and the input analyser listen to the same mixer, so both work from the louder of
    // the two channels.
    audioTrigger->setInput(inputSumMixer.get());

    envelopeGenerator = std::make_unique<EnvelopeGenerator>(
        env, sEGStyle, EnvelopeGenerator::cParametersPulledWhenMuted);
    envelopeGenerator->setTrigger(audioTrigger.get());
    // Reports gate changes that do not come from startEnvelope or finishEnvelope, which publish
    // the state themselves.
    envelopeGenerator->onGateChange = makeHandler(this, &DuskvalePlugin::trigger);

    inputAnalyzer = std::make_unique<FilterAnalyzer>(env);
    inputAnalyzer->setInput(inputSumMixer.get());

    for (std::unique_ptr<ParameterCollection>& collection : collections)
        collection = std::make_unique<ParameterCollection>(this);
    delayLeft.addToCollection(getCollection(cCollectionDelays));
    delayRight.addToCollection(getCollection(cCollectionDelays));
    collections[cCollectionDelays]->registerParameter(&delayLink);
    collections[cCollectionDelays]->registerParameter(&delayReadStyle);
    filter1.addToCollection(getCollection(cCollectionFilters));
    filter2.addToCollection(getCollection(cCollectionFilters));
    collections[cCollectionFilters]->registerParameter(&filterRouting);
    lfo1Parameters.addToCollection(getCollection(cCollectionLFO1));
    lfo2Parameters.addToCollection(getCollection(cCollectionLFO2));
    egParameters.addToCollection(getCollection(cCollectionEG));
    slotParameters.addToCollection(getCollection(cCollectionSlots));
    // Done in a second pass, once the parameters of the sections have been registered.
    for (std::unique_ptr<ParameterCollection>& collection : collections)
        collection->setExactCount(true);

    // Slot levels are targets themselves, so one slot can modulate the depth of another. Slot
    // index 0 uses target 27 and index 23 uses target 50.
    for (int i = 0; i < cNumSlots; ++i)
        modulationMatrix->getSlot(i)->setLevelTargetIndex(cFirstSlotLevelTarget + i);

    // Indexed by Source. The values are the SourceClass numbers that initializeModulationTargets
    // gives ranges to, with both LFOs in class 0.
    const int sourceClasses[cNumSources] = {0, 0, 1, 2, 3, 4, 5, 6};
    for (int i = 0; i < cNumSources; ++i)
        modulationMatrix->setSourceClass(i, sourceClasses[i]);

    // An LFO is a matrix source whose rate is a matrix target as well, so the matrix is told that
    // the source depends on that target. The rate controller set here is the free-running one:
    // sync removes it while the LFO follows the tempo and puts it back afterwards.
    const int lfoTargets[2] = {cTargetLFO1Freq, cTargetLFO2Freq};
    for (int i = 0; i < 2; ++i) {
        modulationMatrix->setGlobalSourceInput(cSourceLFO1 + i, lfos[i].get());
        lfos[i]->rate.setController(modulationMatrix->getGlobalTargetController(lfoTargets[i]));
        modulationMatrix->getSource(cSourceLFO1 + i)->registerTargetDependency(lfoTargets[i]);
    }
    registerLFOProperties(lfos[0].get(), lfo1Parameters);
    registerLFOProperties(lfos[1].get(), lfo2Parameters);

    modulationMatrix->setGlobalSourceInput(cSourceEG, envelopeGenerator.get());
    // The envelope's own times and sustain level are targets too, which makes it depend on them in
    // the same way as the LFOs.
    for (int target : {cTargetAttack, cTargetDecay, cTargetSustain, cTargetRelease})
        modulationMatrix->getSource(cSourceEG)->registerTargetDependency(target);
    envelopeGenerator->attack.setController(
        modulationMatrix->getGlobalTargetController(cTargetAttack));
    envelopeGenerator->decay.setController(
        modulationMatrix->getGlobalTargetController(cTargetDecay));
    envelopeGenerator->sustain.setController(
        modulationMatrix->getGlobalTargetController(cTargetSustain));
    envelopeGenerator->release.setController(
        modulationMatrix->getGlobalTargetController(cTargetRelease));

    for (std::unique_ptr<FilterPosition>& position : filterPositions)
        position->unit = std::make_unique<MultiDesignFilter::ParallelUnit>(env, sFilterStyle);
    // Needs both units. The routing property still has its initial value, Serial, so they start
    // out paired; propertyChange calls this again when the routing changes.
    pairFilterUnits();

    channels[0] = std::make_unique<DuskvaleChannel>(this, DuskvaleChannel::cLeft);
    channels[1] = std::make_unique<DuskvaleChannel>(this, DuskvaleChannel::cRight);

    // A separate loop after both channels exist, because each one takes pointers into the other:
    // channel 0 gets the feedback gain and delay line of channel 1, and the reverse.
    for (int c = 0; c < 2; ++c) {
        channels[c]->setCrossFeedback(channels[1 - c]->getFeedbackGain());
        channels[c]->setOtherDelayOutput(channels[1 - c]->getDelayLine());
    }
    // The four level smoothers in one loop: their inputs (the delay lines and the feedback
    // filters) never depend on a level.
    SignalSmoother* levels[4] = {
        channels[0]->getDelayLevelSmoother(), channels[0]->getFilterLevelSmoother(),
        channels[1]->getDelayLevelSmoother(), channels[1]->getFilterLevelSmoother()};
    SignalSmoother::group(levels, 4);
    // The delay times come from the matrix and the tempo, never from the delay lines.
    channels[0]->getDelayLine()->pairSmoother(channels[1]->getDelayLine());
    channels[1]->getDelayLine()->pairSmoother(channels[0]->getDelayLine());
}

// The pair takes ownership of the controller, which createGlobalController returns as a raw
// pointer. Assign the result to an empty pair only: move assignment replaces the target before the
// controller, so an old target would be deleted while its controller still exists.
DuskvalePlugin::LevelPan DuskvalePlugin::makeLevelPan(int levelTarget, int panTarget,
                                                      LevelPanTarget::Mode mode) {
    LevelPan pair;
    pair.target = std::make_unique<LevelPanTarget>(getEnvironment(), modulationMatrix.get(),
                                                   levelTarget, panTarget, mode);
    pair.controller.reset(pair.target->createGlobalController(modulationMatrix.get()));
    return pair;
}

// Sets limits, display and hints; the third argument of setLimits is the default. Value names are
// listed by index, so their order has to match the enum behind the parameter.
void DuskvalePlugin::initializeParameters() {
    delayLeft.initialize(0);
    delayRight.initialize(1);

    feedbackLink.setLimits(DelayLink::Separate, DelayLink::Linked, DelayLink::Separate);
    feedbackLink.setValueNames(cDelayLinkNames);
    feedbackLink.setHint(cHintFeedbackLink);
    delayLink.setLimits(DelayLink::Separate, DelayLink::Linked, DelayLink::Separate);
    delayLink.setValueNames(cDelayLinkNames);
    delayLink.setHint(cHintDelayLink);
    delayReadStyle.setLimits(DelayLine::ReadType::Tape, DelayLine::ReadType::Stretch,
                             DelayLine::ReadType::Tape);
    delayReadStyle.setValueNames(cDelayReadTypeNames);
    delayReadStyle.setHint(cHintDelayReadType);

    lfo1Parameters.initialize();
    lfo2Parameters.initialize();
    egParameters.initialize();
    filter1.initialize();
    filter2.initialize();

    filterRouting.setLimits(FilterRouting::Serial, FilterRouting::PerChannel,
                            FilterRouting::Serial);
    filterRouting.setValueNames(cFilterRoutingNames);
    filterRouting.setHint(cHintFilterRouting);

    inputLevel.setLimits(-36.0f, 36.0f, 0.0f);
    // The host value is in dB and the engine gets an amplitude: 6 dB becomes about 2.0, and the
    // display function turns that back into 6 dB.
    inputLevel.transform.setFunction(dBToAmplitude, nullptr);
    inputLevel.transform.setDisplayFunction(amplitudeToDB, nullptr);
    inputLevel.transform.setDisplayUnit("dB");
    inputLevel.setHint(cHintGeneralInput);

    // Unlike the input level, these two hold a position from 0 to 1 that convertGain turns into a
    // gain. Only the display is in dB.
    for (ModulationTargetParameter* level : {&dryLevel, &wetLevel}) {
        level->setLimits(0.0f, 1.0f, 1.0f);
        level->transform.setFunction(convertGain, nullptr);
        level->transform.setDisplayFunction(amplitudeToDB, nullptr);
        level->transform.setDisplayUnit("dB");
        level->transform.setFloatToStrFunction(dBToStr);
    }
    dryLevel.setHint(cHintDryMix);
    // The same limits as target class 10 in initializeModulationTargets, which holds the pan
    // targets of dry, wet and both delays.
    dryPan.setLimits(-1.0f, 1.0f, 0.0f);
    dryPan.setHint(cHintDryMix);
    wetLevel.setHint(cHintWetMix);
    wetPan.setLimits(-1.0f, 1.0f, 0.0f);
    wetPan.setHint(cHintWetMix);

    // Index 0, the default, lets MIDI through: the names say what the index does.
    receiveMidi.setLimits(GenericPlugin::MidiState(0), GenericPlugin::MidiState(1),
                          GenericPlugin::MidiState(0));
    // "Disabled" is index 1, and noteOn ignores notes while the MIDI state is not 0. Swapping the
    // names would turn the switch around.
    receiveMidi.setValueNames("Enabled,Disabled");
    receiveMidi.setHint(cHintMidiState);

    for (ToggleFloatPluginParameter<FeedbackInvert>* invert :
         {&feedbackLeftInvert, &feedbackRightInvert}) {
        invert->setLimits(FeedbackInvert::Normal, FeedbackInvert::Inverted, FeedbackInvert::Normal);
        invert->setValueNames(cFeedbackInvertNames);
        invert->setValueTable(cFeedbackInvertTable);
        invert->setHint(cHintDelayPhaseInvert);
    }
    autoMuteSelfOsc.setLimits(false, true, false);
    autoMuteSelfOsc.setValueNames("Off,On");
    autoMuteSelfOsc.setHint(cHintAutoMuteSelfOsc);
    // On by default, and loading a preset does not change it.
    dryEnabled.setLimits(false, true, true);
    dryEnabled.setValueNames("Disabled,Enabled");
    dryEnabled.setHint(cHintDryEnabled);
}

// The link, routing and MIDI switches go to properties owned by the plug-in, so their changes
// arrive in propertyChange. The threshold is written directly into the trigger and has no branch
// there. The LFO properties were bound earlier, in buildGraph.
void DuskvalePlugin::bindProperties() {
    delayLink.addProperty(&delayLinkProperty);
    feedbackLink.addProperty(&feedbackLinkProperty);
    filterRouting.addProperty(&filterRoutingProperty);
    receiveMidi.addProperty(&receiveMidiProperty);
    egParameters.threshold.addProperty(&audioTrigger->threshold);
    egParameters.midiTriggering.addProperty(&egMidiTriggeringProperty);
}

// The graph and finalize go with the members, in the order of their declaration.
DuskvalePlugin::~DuskvalePlugin() = default;

// Runs after the graph members declared below it are gone and before the parameters declared above
// it are destroyed, so finalize still finds the parameters alive.
DuskvalePlugin::Finalizer::~Finalizer() {
    if (armed)
        plugin->finalize();
}

// Searches the table, since the array is not in Source order. The LFOs and the envelope are not in
// it and give null; noteOn uses the result unchecked because both sources it asks for are listed.
FloatParameterSource* DuskvalePlugin::getMidiSource(Source source) const {
    for (size_t i = 0; i < midiSources.size(); ++i)
        if (cMidiSources[i].source == source)
            return midiSources[i].get();
    return nullptr;
}

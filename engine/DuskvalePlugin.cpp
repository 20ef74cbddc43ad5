#include "engine/DuskvalePlugin.h"

#include "dsp/Curves.h"
#include "dsp/GainAdjuster.h"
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
constexpr const char* cSourceNames =
    "LFO 1,LFO 2,EG,Pitch Bend,Mod Wheel,Velocity,Aftertouch,Keyboard Track";
constexpr const char* cProductName = "Duskvale";
constexpr int cBlockSize = 256;
constexpr const char* cDefaultPresetName = "Default Setting";

FloatParameterSource* createMidiSource(wave::Environment* env, float min, float max) {
    FloatParameterSource* source = new FloatParameterSource(env, 0.0f);
    source->parameter.setLimits(min, max, 0.0f);
    return source;
}
} // namespace

const int cTypesOfComponents[cNumComponents] = {0, 1, 2, 2, 3, 4};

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
    initialize(cProductName, cBlockSize);
    try {
        buildGraph();
        initializeParameters();
        bindProperties();
        buildBeta1Loader();
        updateParameters();
        loadPresetWithName(cDefaultPresetName);
    } catch (...) {
        // The count of live instances and the shared objects stay right.
        deleteGraph();
        finalize();
        throw;
    }
}

void DuskvalePlugin::buildGraph() {
    wave::Environment* env = getEnvironment();
    feedbackSlotCopies.reserve(cNumSlots);
    heldNoteCount = 0;

    modWheelSource = createMidiSource(env, 0.0f, 1.0f);
    pitchBendSource = createMidiSource(env, -0.5f, 0.5f);
    aftertouchSource = createMidiSource(env, 0.0f, 1.0f);
    velocitySource = createMidiSource(env, -0.5f, 0.5f);
    keyboardTrackSource = createMidiSource(env, -0.39166668f, 0.6f);

    modulationMatrix =
        new ModulationMatrix(env, cNumSources, cNumTargets, cNumTargetClasses, cNumSlots);
    modulationMatrix->setGlobalSourceInput(cSourceModWheel, modWheelSource);
    modulationMatrix->setGlobalSourceInput(cSourcePitchBend, pitchBendSource);
    modulationMatrix->setGlobalSourceInput(cSourceAftertouch, aftertouchSource);
    modulationMatrix->setGlobalSourceInput(cSourceVelocity, velocitySource);
    modulationMatrix->setGlobalSourceInput(cSourceKeyboardTrack, keyboardTrackSource);

    initializeModulationTargets();

    filterLevelPanTargets[0] =
        new LevelPanTarget(env, modulationMatrix, cTargetFilter1Freq, cTargetFilter1Pan,
                           LevelPanTarget::cModeFrequency);
    filterLevelPanControllers[0] =
        filterLevelPanTargets[0]->createGlobalController(modulationMatrix);
    filterLevelPanTargets[1] =
        new LevelPanTarget(env, modulationMatrix, cTargetFilter2Freq, cTargetFilter2Pan,
                           LevelPanTarget::cModeFrequency);
    filterLevelPanControllers[1] =
        filterLevelPanTargets[1]->createGlobalController(modulationMatrix);
    dryLevelPanTarget = new LevelPanTarget(env, modulationMatrix, cTargetDryLevel, cTargetDryPan,
                                           LevelPanTarget::cModeVolume);
    dryLevelPanController = dryLevelPanTarget->createGlobalController(modulationMatrix);
    wetLevelPanTarget = new LevelPanTarget(env, modulationMatrix, cTargetWetLevel, cTargetWetPan,
                                           LevelPanTarget::cModeVolume);
    wetLevelPanController = wetLevelPanTarget->createGlobalController(modulationMatrix);

    delayPanControllers[0] = new DelayPanController(
        env, modulationMatrix->getGlobalTargetController(cTargetPanningLeft));
    delayPanControllers[1] = new DelayPanController(
        env, modulationMatrix->getGlobalTargetController(cTargetPanningRight));

    for (int i = 0; i < 2; ++i) {
        lfos[i] = new ModulationGenerator(env);
        lfos[i]->onLedChange = makeHandler(this, &DuskvalePlugin::modulationGeneratorFlip);
    }
    lfoParameterSets[0] = &lfo1Parameters;
    lfoParameterSets[1] = &lfo2Parameters;

    // Carries the larger magnitude of the two input channels.
    inputSumMixer = new Mixer(env, 0);
    inputSumMixer->mode = Mixer::cAbsMaximum;
    inputSumMixer->numberOfInputs = 2;

    audioTrigger = new Trigger(env);
    audioTrigger->setInput(inputSumMixer);

    envelopeGenerator =
        new EnvelopeGenerator(env, sEGStyle, EnvelopeGenerator::cParametersPulledWhenMuted);
    envelopeGenerator->setTrigger(audioTrigger);
    envelopeGenerator->onGateChange = makeHandler(this, &DuskvalePlugin::trigger);

    inputAnalyzer = new FilterAnalyzer(env);
    inputAnalyzer->setInput(inputSumMixer);

    for (int i = 0; i < cNumComponents; ++i)
        collections[i] = new ParameterCollection(this);
    delayLeft.addToCollection(collections[cCollectionDelays]);
    delayRight.addToCollection(collections[cCollectionDelays]);
    collections[cCollectionDelays]->registerParameter(&delayLink);
    collections[cCollectionDelays]->registerParameter(&delayReadStyle);
    filter1.addToCollection(collections[cCollectionFilters]);
    filter2.addToCollection(collections[cCollectionFilters]);
    collections[cCollectionFilters]->registerParameter(&filterRouting);
    lfo1Parameters.addToCollection(collections[cCollectionLFO1]);
    lfo2Parameters.addToCollection(collections[cCollectionLFO2]);
    egParameters.addToCollection(collections[cCollectionEG]);
    slotParameters.addToCollection(collections[cCollectionSlots]);
    for (ParameterCollection* collection : collections)
        collection->setExactCount(true);

    for (int i = 0; i < cNumSlots; ++i)
        modulationMatrix->getSlot(i)->setLevelTargetIndex(cFirstSlotLevelTarget + i);

    const int sourceClasses[cNumSources] = {0, 0, 1, 2, 3, 4, 5, 6};
    for (int i = 0; i < cNumSources; ++i)
        modulationMatrix->setSourceClass(i, sourceClasses[i]);

    const int lfoTargets[2] = {cTargetLFO1Freq, cTargetLFO2Freq};
    for (int i = 0; i < 2; ++i) {
        modulationMatrix->setGlobalSourceInput(cSourceLFO1 + i, lfos[i]);
        lfos[i]->rate.setController(modulationMatrix->getGlobalTargetController(lfoTargets[i]));
        modulationMatrix->getSource(cSourceLFO1 + i)->registerTargetDependency(lfoTargets[i]);
    }
    registerLFOProperties(lfos[0], lfo1Parameters);
    registerLFOProperties(lfos[1], lfo2Parameters);

    modulationMatrix->setGlobalSourceInput(cSourceEG, envelopeGenerator);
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

    filterUnits[0] = new MultiDesignFilter::ParallelUnit(env, sFilterStyle);
    filterUnits[1] = new MultiDesignFilter::ParallelUnit(env, sFilterStyle);

    leftChannel = new DuskvaleChannel(this, DuskvaleChannel::cLeft);
    rightChannel = new DuskvaleChannel(this, DuskvaleChannel::cRight);

    leftChannel->setCrossFeedback(rightChannel->getFeedbackGain());
    rightChannel->setCrossFeedback(leftChannel->getFeedbackGain());
    leftChannel->setOtherDelayOutput(rightChannel->getDelayLine());
    rightChannel->setOtherDelayOutput(leftChannel->getDelayLine());
}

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
    inputLevel.transform.setFunction(dBToAmplitude, nullptr);
    inputLevel.transform.setDisplayFunction(amplitudeToDB, nullptr);
    inputLevel.transform.setDisplayUnit("dB");
    inputLevel.setHint(cHintGeneralInput);

    for (ModulationTargetParameter* level : {&dryLevel, &wetLevel}) {
        level->setLimits(0.0f, 1.0f, 1.0f);
        level->transform.setFunction(convertGain, nullptr);
        level->transform.setDisplayFunction(amplitudeToDB, nullptr);
        level->transform.setDisplayUnit("dB");
        level->transform.setFloatToStrFunction(dBToStr);
    }
    dryLevel.setHint(cHintDryMix);
    dryPan.setLimits(-1.0f, 1.0f, 0.0f);
    dryPan.setHint(cHintDryMix);
    wetLevel.setHint(cHintWetMix);
    wetPan.setLimits(-1.0f, 1.0f, 0.0f);
    wetPan.setHint(cHintWetMix);

    // Index 0, the default, lets MIDI through: the names say what the index does.
    receiveMidi.setLimits(GenericPlugin::MidiState(0), GenericPlugin::MidiState(1),
                          GenericPlugin::MidiState(0));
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
    dryEnabled.setLimits(false, true, true);
    dryEnabled.setValueNames("Disabled,Enabled");
    dryEnabled.setHint(cHintDryEnabled);
}

void DuskvalePlugin::bindProperties() {
    delayLink.addProperty(&delayLinkProperty);
    feedbackLink.addProperty(&feedbackLinkProperty);
    filterRouting.addProperty(&filterRoutingProperty);
    receiveMidi.addProperty(&receiveMidiProperty);
    egParameters.threshold.addProperty(&audioTrigger->threshold);
    egParameters.midiTriggering.addProperty(&egMidiTriggeringProperty);
}

DuskvalePlugin::~DuskvalePlugin() {
    deleteGraph();
    finalize();
}

// Every node goes before the matrix whose targets it reads or is registered with, and before
// the environment that finalize deletes.
void DuskvalePlugin::deleteGraph() {
    delete leftChannel;
    leftChannel = nullptr;
    delete rightChannel;
    rightChannel = nullptr;
    for (int i = 0; i < 2; ++i) {
        delete filterLevelPanControllers[i];
        filterLevelPanControllers[i] = nullptr;
        delete filterLevelPanTargets[i];
        filterLevelPanTargets[i] = nullptr;
        delete filterUnits[i];
        filterUnits[i] = nullptr;
    }
    delete envelopeGenerator;
    envelopeGenerator = nullptr;
    delete inputAnalyzer;
    inputAnalyzer = nullptr;
    delete audioTrigger;
    audioTrigger = nullptr;
    for (ModulationGenerator*& lfo : lfos) {
        delete lfo;
        lfo = nullptr;
    }
    for (ParameterCollection*& collection : collections) {
        delete collection;
        collection = nullptr;
    }
    // The level/pan pairs are secondary targets of the matrix: they leave it before it goes.
    delete dryLevelPanController;
    dryLevelPanController = nullptr;
    delete dryLevelPanTarget;
    dryLevelPanTarget = nullptr;
    delete wetLevelPanController;
    wetLevelPanController = nullptr;
    delete wetLevelPanTarget;
    wetLevelPanTarget = nullptr;
    delete modulationMatrix;
    modulationMatrix = nullptr;
    for (FloatParameterSource** source : {&modWheelSource, &pitchBendSource, &aftertouchSource,
                                          &velocitySource, &keyboardTrackSource}) {
        delete *source;
        *source = nullptr;
    }
    delete inputSumMixer;
    inputSumMixer = nullptr;
    for (DelayPanController*& controller : delayPanControllers) {
        delete controller;
        controller = nullptr;
    }
}

FloatParameterSource* DuskvalePlugin::getMidiSource(Source source) const {
    switch (source) {
    case cSourcePitchBend:
        return pitchBendSource;
    case cSourceModWheel:
        return modWheelSource;
    case cSourceVelocity:
        return velocitySource;
    case cSourceAftertouch:
        return aftertouchSource;
    case cSourceKeyboardTrack:
        return keyboardTrackSource;
    default:
        return nullptr;
    }
}

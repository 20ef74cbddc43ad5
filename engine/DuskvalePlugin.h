#pragma once

#include "dsp/filters/MultiDesignFilter.h"
#include "dsp/modulation/EnvelopeGenerator.h"
#include "engine/DelayLine.h"
#include "engine/DelayParameterSet.h"
#include "engine/EGParameterSet.h"
#include "engine/FilterParameterSet.h"
#include "engine/LFOParameterSet.h"
#include "engine/OwnedInOrder.h"
#include "foundation/Property.h"
#include "plugin/ProductTypes.h"
#include "plugin/PropPluginParameter.h"
#include "plugin/ToggleFloatPluginParameter.h"
#include "plugin/modmatrix/LevelPanTarget.h"
#include "plugin/modmatrix/ModulationMatrixParameterSet.h"
#include "plugin/modmatrix/ModulationMatrixPlugin.h"
#include "plugin/modmatrix/ModulationTargetParameter.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class Beta1PresetLoader;
class DelayPanController;
class FilterAnalyzer;
class FloatParameterSource;
class Mixer;
class ModulationGenerator;
class ParameterCollection;
class Preset;
class PresetManager;
class Trigger;

// The sections of the editor that have component presets, and the store each one uses.
enum DuskvaleComponent : int32_t {
    cComponentDelays = 0,
    cComponentFilters = 1,
    cComponentLFO1 = 2,
    cComponentLFO2 = 3,
    cComponentEG = 4,
    cComponentSlots = 5,
};
constexpr int cNumComponents = 6;
constexpr int cNumComponentStores = 5;
extern const int cTypesOfComponents[cNumComponents];

// The component-preset stores, in store order: a folder below the data folder's "Component
// Presets" folder and a file extension each.
struct ComponentStore {
    const char* folder;
    const char* extension;
};
constexpr const char* cComponentPresetsFolder = "Component Presets";
constexpr ComponentStore cComponentStores[cNumComponentStores] = {
    {"Delays", ".delays"}, {"Filters", ".filters"}, {"LFO", ".lfo"},
    {"EG", ".envelope"},   {"Slots", ".slots"},
};

// The modulation target names: 27 parameter targets, then "Slot N Level" for N = 1 .. 24.
std::string getModulationTargetValues();

// The stereo delay engine: its 180 host parameters (the registration order is a stored format),
// the modulation matrix with its sources and targets, two LFOs, the envelope with its audio
// trigger, the input analyser that mutes self-oscillating filters, and two delay channels.
// It has no audio code of its own: the framework pulls each channel's output through the graph
// built here.
class DuskvalePlugin : public ModulationMatrixPlugin, public PropertyOwner {
public:
    class DuskvaleChannel;
    class FeedbackSlotCopy;

    static constexpr int cNumSources = 8;
    static constexpr int cNumTargets = 51;
    static constexpr int cNumTargetClasses = 14;
    static constexpr int cNumSlots = 24;
    static constexpr int cFirstSlotLevelTarget = 27;
    // Whole-plug-in presets are written and first read as version 2; component presets are
    // version 1.
    static constexpr int cPresetFileVersion = 2;
    static constexpr int cComponentPresetFileVersion = 1;

    // Sources, targets and collections by index.
    enum Source : int32_t {
        cSourceLFO1 = 0,
        cSourceLFO2 = 1,
        cSourceEG = 2,
        cSourcePitchBend = 3,
        cSourceModWheel = 4,
        cSourceVelocity = 5,
        cSourceAftertouch = 6,
        cSourceKeyboardTrack = 7,
    };
    enum Target : int32_t {
        cTargetDelayTimeLeft = 0,
        cTargetDelayOffsetLeft = 1,
        cTargetFeedbackLeft = 2,
        cTargetCrossFeedbackLeft = 3,
        cTargetPanningLeft = 4,
        cTargetDelayTimeRight = 5,
        cTargetDelayOffsetRight = 6,
        cTargetFeedbackRight = 7,
        cTargetCrossFeedbackRight = 8,
        cTargetPanningRight = 9,
        cTargetFilter1Freq = 10,
        cTargetFilter1Pan = 11,
        cTargetFilter1Peak = 12,
        cTargetFilter2Freq = 13,
        cTargetFilter2Pan = 14,
        cTargetFilter2Peak = 15,
        cTargetLFO1Freq = 16,
        cTargetLFO2Freq = 17,
        cTargetAttack = 18,
        cTargetDecay = 19,
        cTargetSustain = 20,
        cTargetRelease = 21,
        cTargetInputLevel = 22,
        cTargetDryLevel = 23,
        cTargetDryPan = 24,
        cTargetWetLevel = 25,
        cTargetWetPan = 26,
    };
    enum Collection : int32_t {
        cCollectionDelays = 0,
        cCollectionFilters = 1,
        cCollectionLFO1 = 2,
        cCollectionLFO2 = 3,
        cCollectionEG = 4,
        cCollectionSlots = 5,
    };

    DuskvalePlugin();
    ~DuskvalePlugin() override;

    int getCategory() const override { return 3; }
    std::string getIdentifier() const override { return "QDsk"; }
    int getType() const override { return 1; }
    int getInterfaceHeight() const override { return 513; }
    int getInterfaceWidth() const override { return 640; }
    int getAdapterFlag() const override { return 1; }
    void sync(float tempo, float beatPosition) override;
    AbstractMusicEventReceiver* createMusicEventReceiver() override;
    void createSharedObjects(const std::string& name) override;
    void releaseSharedObjects() override;
    // A preset of the current version or of the earlier one (converted); "Dry Enabled" keeps
    // its value either way.
    bool doLoadPreset(Preset* preset) override;
    ModulationMatrix* getModulationMatrix() override { return modulationMatrix.get(); }
    void propertyChange(const AbstractProperty* property) override;

    void initializeModulationTargets();
    void registerLFOProperties(ModulationGenerator* lfo, LFOParameterSet& set);
    void modulationGeneratorFlip(void* sender);
    void trigger(void* sender);
    void noteOn(int note, float velocity);
    void noteOff(int note, float velocity);
    void startEnvelope();
    void finishEnvelope();
    // The first slot (0 .. 23) without source and target, or -1.
    int getFirstFreeSlotIndex() const;

    // For the editor, on any thread: the light state (0 or 1) of LFO lfo (0 or 1), and whether
    // the envelope is gated. The audio thread publishes both at each change it reports and
    // before every host block.
    int getLFOState(int lfo) const;
    bool isTriggered() const;

    // Graph parts the channels and the editor reach.
    DuskvaleChannel* getChannel(int type) const { return channels[type == 0 ? 0 : 1].get(); }
    DelayPanController* getDelayPanController(int i) const { return delayPanControllers[i].get(); }
    LevelPanTarget::VoiceController* getDryController() const { return dry.controller.get(); }
    LevelPanTarget::VoiceController* getWetController() const { return wet.controller.get(); }
    LevelPanTarget::VoiceController* getFilterController(int i) const {
        return filterPositions[i]->levelPan.controller.get();
    }
    MultiDesignFilter::ParallelUnit* getFilterUnit(int i) const {
        return filterPositions[i]->unit.get();
    }
    FilterAnalyzer* getInputAnalyzer() const { return inputAnalyzer.get(); }
    Mixer* getInputSumMixer() const { return inputSumMixer.get(); }
    ModulationGenerator* getLFO(int i) const { return lfos[i].get(); }
    EnvelopeGenerator* getEnvelopeGenerator() const { return envelopeGenerator.get(); }
    Trigger* getAudioTrigger() const { return audioTrigger.get(); }
    FloatParameterSource* getMidiSource(Source source) const;
    ParameterCollection* getCollection(int i) const { return collections[i].get(); }
    int getHeldNoteCount() const { return heldNoteCount; }
    DelayLink getDelayLink() const { return delayLinkProperty.get(); }
    DelayLink getFeedbackLink() const { return feedbackLinkProperty.get(); }

    // Shared by all instances: made by the first, deleted by the last.
    static MultiDesignFilter::Style* sFilterStyle;
    static EnvelopeGenerator::Style* sEGStyle;
    static PresetManager* sComponentPresetManagers[cNumComponentStores];

    // The host parameters, in index order.
    DelayParameterSet delayLeft;  // 0 .. 5
    DelayParameterSet delayRight; // 6 .. 11
    PropPluginParameter<DelayLink> feedbackLink;
    PropPluginParameter<DelayLink> delayLink;
    PropPluginParameter<DelayLine::ReadType> delayReadStyle;
    FilterParameterSet filter1; // 15 .. 21
    FilterParameterSet filter2; // 22 .. 28
    PropPluginParameter<FilterRouting> filterRouting;
    ModulationTargetParameter inputLevel; // dB
    ModulationTargetParameter dryLevel;
    ModulationTargetParameter dryPan;
    ModulationTargetParameter wetLevel;
    ModulationTargetParameter wetPan;
    LFOParameterSet lfo1Parameters; // 35 .. 41
    LFOParameterSet lfo2Parameters; // 42 .. 48
    EGParameterSet egParameters;    // 49 .. 54
    PropPluginParameter<GenericPlugin::MidiState> receiveMidi;
    ModulationMatrixParameterSet slotParameters; // 56 .. 175
    ToggleFloatPluginParameter<FeedbackInvert> feedbackLeftInvert;
    ToggleFloatPluginParameter<FeedbackInvert> feedbackRightInvert;
    PropPluginParameter<bool> autoMuteSelfOsc;
    ToggleFloatPluginParameter<bool> dryEnabled;

    Property<DelayLink> delayLinkProperty;
    Property<DelayLink> feedbackLinkProperty;
    Property<FilterRouting> filterRoutingProperty;
    Property<GenericPlugin::MidiState> receiveMidiProperty;
    Property<MidiTriggering> egMidiTriggeringProperty;

private:
    // A level and a pan target driving two outputs through a law; the controller goes first.
    struct LevelPan {
        std::unique_ptr<LevelPanTarget> target;
        std::unique_ptr<LevelPanTarget::VoiceController> controller;
    };
    // Everything of one filter position: its level-pan pair, then its filter unit.
    struct FilterPosition {
        std::unique_ptr<MultiDesignFilter::ParallelUnit> unit;
        LevelPan levelPan;
    };
    // Calls finalize when the members are destroyed, after the graph declared below it, which
    // lives on the environment that finalize deletes; armed once initialize has succeeded.
    class Finalizer {
    public:
        explicit Finalizer(DuskvalePlugin* plugin) : plugin(plugin) {}
        ~Finalizer();
        Finalizer(const Finalizer&) = delete;
        Finalizer& operator=(const Finalizer&) = delete;
        bool armed = false;

    private:
        DuskvalePlugin* plugin;
    };

    void buildGraph();
    // Lets one filter unit compute the other early where the routing pulls both whenever it
    // pulls either.
    void pairFilterUnits();
    LevelPan makeLevelPan(int levelTarget, int panTarget, LevelPanTarget::Mode mode);
    void initializeParameters();
    void bindProperties();
    void buildBeta1Loader();
    bool loadBeta1Preset(Preset* preset);
    void releaseAllNotes();
    void publishEnvelopeState();
    void publishLFOStates();

    LFOParameterSet* lfoParameterSets[2] = {};
    int32_t heldNoteCount = 0;
    std::vector<FeedbackSlotCopy> feedbackSlotCopies;
    std::atomic<int32_t> lfoStates[2] = {0, 0};
    std::atomic<bool> triggered{false};
    // The reader of earlier-version presets, its four values without a parameter and the value
    // set it converts into: made once, so that a program change that loads such a preset on the
    // audio thread allocates nothing.
    std::unique_ptr<Beta1PresetLoader> beta1Loader;
    float beta1Feedback = 0.0f;
    float beta1FeedbackBalance = 0.0f;
    float beta1Cross = 0.0f;
    float beta1CrossBalance = 0.0f;
    std::vector<float> presetValues;

    // The graph, built in buildGraph's order. Members are destroyed from the last declared up:
    // the channels, each filter position (level-pan controller, target, filter unit), the
    // envelope, the analyser, the trigger, the LFOs, the collections, the dry and wet level-pan
    // pairs (they leave the matrix's targets in their destructors, so they go before it), the
    // matrix, the MIDI sources, the input sum mixer and the delay-pan controllers; then finalize.
    Finalizer finalizer{this};
    OwnedInOrder<DelayPanController, 2> delayPanControllers;
    std::unique_ptr<Mixer> inputSumMixer;
    // In the order of cMidiSources.
    OwnedInOrder<FloatParameterSource, 5> midiSources;
    std::unique_ptr<ModulationMatrix> modulationMatrix;
    LevelPan wet;
    LevelPan dry;
    OwnedInOrder<ParameterCollection, cNumComponents> collections;
    OwnedInOrder<ModulationGenerator, 2> lfos;
    std::unique_ptr<Trigger> audioTrigger;
    std::unique_ptr<FilterAnalyzer> inputAnalyzer;
    std::unique_ptr<EnvelopeGenerator> envelopeGenerator;
    OwnedInOrder<FilterPosition, 2> filterPositions;
    OwnedInOrder<DuskvaleChannel, 2> channels;
};

// A slot whose modulation of the left feedback or cross feedback the reader of earlier-version
// presets repeats for the right one.
class DuskvalePlugin::FeedbackSlotCopy {
public:
    int32_t slot = -1;
    int32_t target = -1;
};

#pragma once

#include "dsp/graph/WaveNodes.h"
#include "foundation/LockFreeQueue.h"
#include "plugin/MidiMessage.h"
#include "plugin/PluginParameter.h"
#include "plugin/presets/ParameterCollection.h"
#include "plugin/presets/ProgramTable.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AbstractMusicEventReceiver;
class ControllerMapping;
class MidiDecoder;
class MidiVirtualPluginParameter;
class Preset;
class PresetContext;
class PresetManager;
class SettingSerializer;
class VersionInfo;

// Listener events, from the engine to the editor.
constexpr int cEventGeneralChange = -1024;   // argument: an id the product chooses
constexpr int cEventParameterChange = -1025; // argument: the parameter index, -1 for all
constexpr int cEventPresetChange = -1026;    // argument: 0
constexpr int cEventMidiReceived = -1027;    // argument: 0

// The engine base of every plug-in on the framework. It stands between the host adapter
// (Adapter), the editor (Listener) and the product's engine, which derives from it, registers
// parameters and channels and builds the graph.
//
// Threads: process, sync and receiveMidiMessage run on the host's audio thread; parameter changes
// arrive on any thread and reach the audio thread through a lock-free queue.
class GenericPlugin : public GenericParameterOwner {
public:
    static constexpr int cMaxOutputs = 16;
    static constexpr int cParameterQueueSize = 8192;
    static constexpr int cMidiQueueSize = 1024;
    static constexpr int cMidiVirtualIndexBase = 0x100000;
    static constexpr int cListenerWaitMilliseconds = 50;

    // One queued parameter change: the index and the parameter's natural value.
    struct ParameterChangeEvent {
        int32_t index;
        float value;
    };

    // 0 lets incoming MIDI through; any other value drops every message. The product writes it.
    enum MidiState : int32_t {};

    // One audio channel: channel i serves input i and output i. Channels live as long as the
    // engine; the product destroys them before finalize.
    class Channel {
    public:
        explicit Channel(GenericPlugin* plugin);
        Channel(const Channel&) = delete;
        Channel& operator=(const Channel&) = delete;
        virtual ~Channel();
        virtual void parameterChange(int index);

        void setOutput(wave::Producer* producer) { output.setInput(producer); }
        wave::Producer* getOutput() const { return output.getInput(); }
        void setInputBuffer(float* buffer, int count);
        void setSideChainBuffer(float* buffer, int count);
        // Pulls the output producer (producing only when flags bit 0 is clear); the samples of
        // its current block, or null without producer or block.
        // Inline: every slice pulls each channel through it.
        const float* retrieveSamples(int sampleCount, int flags) {
            wave::Producer* producer = output.getInput();
            if (!producer)
                return nullptr;
            const wave::Block* block = producer->pull(sampleCount, flags);
            return block ? block->getData() : nullptr;
        }

        wave::Input* getHostInput() const { return hostInput; }
        wave::Input* getSideChainInput() const { return sideChainInput; }

    private:
        wave::Input* hostInput;
        wave::Input* sideChainInput;
        wave::Consumer output;
    };

    // The host adapter's side.
    class Adapter {
    public:
        // -1: any number of parameters changed.
        virtual void pluginParameterChange(int index) = 0;
        virtual void pluginPresetChange() = 0;

    protected:
        virtual ~Adapter() = default;
    };

    // The editor's side. Called from whichever thread makes a change, the audio thread
    // included: an implementation must not block and must not call back into the engine.
    class Listener {
    public:
        virtual void postEvent(int code, int argument) = 0;

    protected:
        virtual ~Listener() = default;
    };

    class Settings;

    explicit GenericPlugin(int channelCount);
    GenericPlugin(const GenericPlugin&) = delete;
    GenericPlugin& operator=(const GenericPlugin&) = delete;

    // The parameter-change road: queue, preset marked modified, adapter and editor told.
    void handleParameterChange(int index, float value, int flags) override;
    int registerParameter(AbstractPluginParameter* parameter) override;
    virtual ~GenericPlugin();

    virtual int getCategory() const { return 0; }
    virtual std::string getIdentifier() const = 0;
    virtual PresetManager* getPresetManager(int id) const;
    virtual int getType() const { return 1; }
    virtual int getInterfaceHeight() const { return 0; }
    virtual int getInterfaceWidth() const { return 0; }
    virtual bool hasSideChain() const { return false; }
    virtual int getAdapterFlag() const { return 0; }
    virtual void loadMidiFactorySettings();
    virtual bool loadMidiSettings();
    // Resets the environment; deferred to the start of the next process while the audio thread
    // is inside process.
    virtual void reset();
    // False when the map file could not be written.
    virtual bool saveMidiSettings();
    // False, with the current preset and its modified mark unchanged, when the file could not
    // be written.
    virtual bool savePreset(Preset* preset);
    virtual void serialize(SettingSerializer* serializer);
    virtual void sync(float tempo, float position);
    virtual void connectInputs(float** inputs, int inputCount, int sampleCount);
    virtual AbstractMusicEventReceiver* createMusicEventReceiver();
    virtual void createSharedObjects(const std::string& name);
    virtual bool doLoadPreset(Preset* preset);
    virtual void parameterChange(int index);
    virtual void processSlice(const float** outputs, int outputCount, int sampleCount);
    virtual void releaseSharedObjects();

    // Life cycle: initialize from the product's constructor once its parameters exist, finalize
    // from its destructor once its own objects are gone.
    void initialize(const std::string& name, int blockSize);
    void finalize();
    void updateParameters();

    void registerChannel(Channel* channel) { channels.push_back(channel); }
    void registerPluginAdapter(Adapter* newAdapter) { adapter = newAdapter; }
    // Once it returns, no post to the previous listener is in progress.
    void setListener(Listener* newListener);

    int registerMidiVirtualParameter(MidiVirtualPluginParameter* parameter);
    MidiVirtualPluginParameter* getMidiVirtualParameterFromParameterIndex(int index) const;

    // Grouped updates nest; the adapter and the editor hear of a group once, when the outermost
    // one closes after a change.
    void beginParameterUpdate();
    void endParameterUpdate();

    void postEventToListener(int code, int argument);
    void notifyGeneralChange(int id) { postEventToListener(cEventGeneralChange, id); }

    // A message beyond the MIDI queue's pool (more than cMidiQueueSize - 2 waiting) is dropped
    // and counted: the pool never grows on the audio thread.
    void receiveMidiMessage(const MidiMessage& message);
    uint32_t getDroppedMidiMessageCount() const { return droppedMidiMessages.load(); }
    void receiveMidiParameterMessage(int index, float normalizedValue);
    // The preset at bank * 128 + program of the shared store (audio thread), loaded from the
    // values the store read when it last scanned: no file access, no allocation, no waiting. A
    // program outside 0..127, a negative bank, or a preset whose file could not be read at the
    // scan is ignored.
    void receiveProgramChange(int bank, int program);
    void learnMidi(int index);

    // Whole-plug-in presets. loadPreset runs doLoadPreset in one grouped update and, when it
    // succeeds, makes the preset the current one and tells the adapter and the editor.
    bool loadPreset(Preset* preset);
    bool loadPresetWithName(const std::string& name);
    bool loadPresetWithVersion(Preset* preset, int version);
    // The version whole-plug-in presets are written with and expected to have.
    static void setPresetFileVersion(int version) { sPresetFileVersion = version; }
    // Plug-in versions in ascending order from 0: each adds the parameter count up to and
    // including lastParameter.
    void definePluginVersion(int version, const AbstractPluginParameter& lastParameter);
    int getNumParametersForVersion(int version) const; // -1 for a version not defined

    void process(float** inputs, int inputCount, float** outputs, int outputCount, int sampleCount);
    void processParameterChangeEvents();

    int getChannelCount() const { return channelCount; }
    wave::Environment* getEnvironment() const { return environment.get(); }
    const ParameterCollection& getParameters() const { return parameters; }
    ParameterCollection& getParameters() { return parameters; }
    // Null for an index that names no registered parameter.
    AbstractPluginParameter* getParameter(int index) const {
        return parameters.getParameter(index);
    }
    int getNumParameters() const { return parameters.getNumParameters(); }
    // Main thread: the current preset, with the name and path of a program change that the
    // audio thread loaded meanwhile taken over first, and the owner of the modified mark told of
    // a change the audio thread made. The editor's idle timer calls it.
    PresetContext* getPresetContext() const;
    Adapter* getAdapter() const { return adapter; }
    AbstractMusicEventReceiver* getMusicEventReceiver() const { return musicEventReceiver.get(); }
    MidiDecoder* getMidiDecoder() const { return midiDecoder.get(); }
    MidiState getMidiState() const { return midiState.load(); }
    void setMidiState(MidiState state) { midiState.store(state); }

    // Shared by all instances of one process: valid while sInstances > 0.
    static int sInstances;
    static Settings* sSettings;
    static VersionInfo* sVersionInfo;
    static PresetManager* sPresetManager;
    static ControllerMapping* sControllerMapping;
    static int sPresetFileVersion;

protected:
    void initSharedObjects();

private:
    bool loadPresetValues(Preset* preset);
    void takeOverPresetChange() const;
    void handOverPresetChange(ProgramTable::Program* program);
    void setCurrentPreset(const std::string& name, const std::string& path);

    bool beginProcess();
    void endProcess();
    void renderBlock(float** outputs, int outputCount, int sampleCount);
    void decodeMidiMessage(const MidiMessage& message);

    Adapter* adapter = nullptr;
    std::vector<Channel*> channels;
    std::unique_ptr<wave::Environment> environment;
    std::atomic<Listener*> listener{nullptr};
    std::atomic<int32_t> listenerInUse{0};
    std::unique_ptr<MidiDecoder> midiDecoder;
    std::atomic<MidiState> midiState{MidiState(0)};
    lockfree::Queue<MidiMessage> midiQueue;
    std::vector<MidiVirtualPluginParameter*> midiVirtualParameters;
    std::unique_ptr<AbstractMusicEventReceiver> musicEventReceiver;
    int channelCount;
    std::vector<int> pluginVersions;
    const float* sliceOutputs[cMaxOutputs] = {};
    lockfree::Queue<ParameterChangeEvent> parameterQueue;
    ParameterCollection parameters;
    std::atomic<int32_t> updateNesting{0};
    std::atomic<bool> changePending{false};
    std::unique_ptr<PresetContext> presetContext;
    // Inside-process and reset hand-over between the audio thread and a resetting thread.
    std::atomic<int> processState{0};
    std::atomic<uint32_t> droppedMidiMessages{0};
    // The last program change, handed from the audio thread to the main thread, which alone
    // writes the preset context's name and path. Its table stays pinned until taken over.
    mutable std::atomic<ProgramTable::Program*> presetChange{nullptr};
};

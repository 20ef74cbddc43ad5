/*
 * Runs the life cycle of a plug-in engine and carries changes between the host adapter, the editor
 * and the audio graph. Parameter changes and MIDI messages wait in lock-free queues that process
 * empties on the audio thread, while the adapter and the editor hear of parameter changes at once,
 * or once per group. The first instance to run initialize makes the shared objects, and the last
 * to run finalize releases them.
 */
#include "plugin/GenericPlugin.h"

#include "foundation/System.h"
#include "plugin/MidiVirtualPluginParameter.h"
#include "plugin/PresetContext.h"
#include "plugin/RandomSeed.h"
#include "plugin/midi/MidiDecoder.h"

#include <algorithm>
#include <cstdlib>

int GenericPlugin::sInstances = 0;
GenericPlugin::Settings* GenericPlugin::sSettings = nullptr;
VersionInfo* GenericPlugin::sVersionInfo = nullptr;
PresetManager* GenericPlugin::sPresetManager = nullptr;
ControllerMapping* GenericPlugin::sControllerMapping = nullptr;
int GenericPlugin::sPresetFileVersion = 1;

GenericPlugin::GenericPlugin(int channelCount)
    : midiQueue(cMidiQueueSize), channelCount(channelCount), parameterQueue(cParameterQueueSize),
      parameters(this) {
    // The LFOs draw their random seeds from the process-wide generator.
    std::srand(pluginRandomSeed());
}

GenericPlugin::~GenericPlugin() = default;

void GenericPlugin::initialize(const std::string& name, int blockSize) {
    if (++sInstances == 1) {
        try {
            createSharedObjects(name);
            initSharedObjects();
        } catch (...) {
            // This instance never came to be: what was made goes again, unsaved, so that the
            // next instance starts afresh.
            --sInstances;
            releaseSharedObjects();
            throw;
        }
    }
    // Channels take this environment in their constructors, so they can be built only after this
    // point.
    environment = std::make_unique<wave::Environment>(blockSize);
    environment->setSampleRate(44100.0f);
    musicEventReceiver.reset(createMusicEventReceiver());
    midiDecoder = std::make_unique<MidiDecoder>(musicEventReceiver.get());
    presetContext = std::make_unique<PresetContext>();
}

void GenericPlugin::finalize() {
    // A program change not taken over pins a table of the store, which may go with this one.
    if (ProgramTable::Program* change = presetChange.exchange(nullptr))
        change->table->unpin();
    // With two instances open, the first finalize leaves the count at 1 and the shared objects
    // stay for the other.
    if (--sInstances == 0)
        releaseSharedObjects();
    // Reverse of the order in initialize: the decoder holds a raw pointer to the receiver, so it
    // goes first.
    presetContext.reset();
    midiDecoder.reset();
    musicEventReceiver.reset();
    environment.reset();
}

// Applies every parameter's present value directly, without the queue, in the same two steps as
// processParameterChangeEvents: the parameter updates itself first, then the channels are told.
void GenericPlugin::updateParameters() {
    int count = parameters.getNumParameters();
    for (int i = 0; i < count; ++i) {
        AbstractPluginParameter* parameter = parameters.getParameter(i);
        parameter->updateValue(parameter->getValue());
        parameterChange(i);
    }
}

int GenericPlugin::registerParameter(AbstractPluginParameter* parameter) {
    return parameters.registerParameter(parameter);
}

void GenericPlugin::parameterChange(int index) {
    for (Channel* channel : channels)
        channel->parameterChange(index);
}

void GenericPlugin::setListener(Listener* newListener) {
    // Sequentially consistent with postEventToListener: either a post's increment is seen here
    // and waited for, or that post reads the new listener.
    listener.store(newListener);
    while (listenerInUse.load() != 0)
        sleepCurrentThread(cListenerWaitMilliseconds);
}

void GenericPlugin::postEventToListener(int code, int argument) {
    // The count goes up before the listener is read; the other way round, setListener could see 0
    // and return while this call still held the old pointer.
    listenerInUse.fetch_add(1);
    if (Listener* current = listener.load())
        current->postEvent(code, argument);
    listenerInUse.fetch_sub(1);
}

void GenericPlugin::handleParameterChange(int index, float value, int flags) {
    parameterQueue.add({index, value}); // a full pool drops the record
    if (presetContext)
        presetContext->modified.set(true);
    // A group holds back only the notifications: the value is already queued, so the audio thread
    // may apply it before the group closes.
    if (updateNesting.load() != 0) {
        changePending.store(true);
        // A group that closed in between may have missed the flag: then tell them here.
        if (updateNesting.load() != 0)
            return;
    }
    // A change that came from the host is not echoed to it, but the editor still hears of it.
    if (!(flags & cParameterChangeFromHost) && adapter)
        adapter->pluginParameterChange(index);
    postEventToListener(cEventParameterChange, index);
}

void GenericPlugin::beginParameterUpdate() {
    updateNesting.fetch_add(1);
}

void GenericPlugin::endParameterUpdate() {
    // fetch_sub returns the count before the subtraction, so an inner group going from 2 to 1
    // leaves here and only the step from 1 to 0 goes on.
    if (updateNesting.fetch_sub(1) - 1 != 0)
        return;
    // The exchange clears the flag and reads it in one step, so a pending change is announced
    // once; three changes in a group give one call with -1, and a group without changes gives
    // none.
    if (!changePending.exchange(false))
        return;
    if (adapter)
        adapter->pluginParameterChange(-1);
    postEventToListener(cEventParameterChange, -1);
}

int GenericPlugin::registerMidiVirtualParameter(MidiVirtualPluginParameter* parameter) {
    midiVirtualParameters.push_back(parameter);
    // The first one registered gets 0x100000, the second 0x100001; the offset keeps these indices
    // apart from those of ordinary parameters.
    return cMidiVirtualIndexBase + static_cast<int>(midiVirtualParameters.size()) - 1;
}

MidiVirtualPluginParameter*
GenericPlugin::getMidiVirtualParameterFromParameterIndex(int index) const {
    if (index < cMidiVirtualIndexBase)
        return nullptr;
    size_t position = static_cast<size_t>(index - cMidiVirtualIndexBase);
    return position < midiVirtualParameters.size() ? midiVirtualParameters[position] : nullptr;
}

void GenericPlugin::receiveMidiMessage(const MidiMessage& message) {
    // Messages dropped here are not counted; the counter covers only those the full queue turned
    // away.
    if (midiState.load() != 0)
        return;
    if (!midiQueue.addWithinPool(message)) {
        droppedMidiMessages.fetch_add(1);
        return;
    }
    postEventToListener(cEventMidiReceived, 0);
}

void GenericPlugin::receiveMidiParameterMessage(int index, float normalizedValue) {
    // Virtual parameters are tried first and take the normalized value as it is; an ordinary one
    // needs it converted to its natural range. An index that matches neither leaves the preset's
    // modified mark alone.
    if (MidiVirtualPluginParameter* virtualParameter =
            getMidiVirtualParameterFromParameterIndex(index)) {
        virtualParameter->receiveMessage(normalizedValue);
    } else if (AbstractPluginParameter* parameter = parameters.getParameter(index)) {
        parameter->setValue(parameter->convertNormalizedToNatural(normalizedValue), 0);
    } else {
        return;
    }
    if (presetContext)
        presetContext->modified.set(true);
}

void GenericPlugin::learnMidi(int index) {
    if (musicEventReceiver)
        musicEventReceiver->learn(index);
}

void GenericPlugin::sync(float, float) {}

void GenericPlugin::connectInputs(float** inputs, int inputCount, int sampleCount) {
    if (getType() != 1)
        return;
    // Only the buffers the host passed are read; a channel without one hears silence.
    auto input = [&](int i) -> float* { return inputs && i < inputCount ? inputs[i] : nullptr; };
    bool sideChain = hasSideChain();
    int count = std::min(channelCount, static_cast<int>(channels.size()));
    for (int i = 0; i < count; ++i) {
        channels[i]->setInputBuffer(input(i), sampleCount);
        // Side-chain inputs follow the main ones: with channelCount 2, channel 0 reads inputs 0
        // and 2, channel 1 reads 1 and 3.
        if (sideChain)
            channels[i]->setSideChainBuffer(input(channelCount + i), sampleCount);
    }
}

// Hands out pointers into the channels' blocks, not copies; renderBlock copies them before the
// next slice. With one channel and two outputs, output 1 gets output 0's pointer; with no channels
// all stay null, which renderBlock turns into silence.
void GenericPlugin::processSlice(const float** outputs, int outputCount, int sampleCount) {
    int channelTotal = static_cast<int>(channels.size());
    for (int i = 0; i < outputCount; ++i) {
        const float* samples = nullptr;
        if (i < channelTotal)
            samples = channels[i]->retrieveSamples(sampleCount, 0);
        else if (i > 0)
            samples = outputs[i - 1]; // outputs beyond the channels repeat the last one
        outputs[i] = samples;
    }
}

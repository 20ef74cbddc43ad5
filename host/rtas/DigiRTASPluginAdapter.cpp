/*
 * Runs an engine as a host process. Initialize logs in to MIDI and makes the input node and the
 * transport; either may be absent, and rendering then goes on with defaults. For each block,
 * renderBlock first passes tempo, position and waiting MIDI to the engine, then arranges the input
 * pointers and has it process the audio. The mono-to-stereo subclass only rearranges the inputs
 * and shares the rest.
 */
#include "host/rtas/DigiRTASPluginAdapter.h"

#include "hostsdk/Carbon.h"
#include "hostsdk/plugin/EffectMIDI.h"
#include "hostsdk/plugin/EffectType.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr long cTypeNameLength = 63;
// Times the denominator this turns ticks into beats: 960,000 ticks are one beat in x/4, 480,000
// one beat in x/8.
constexpr double cWholeNotesPerTick = 2.604166666666667e-7; // 1 / 3,840,000

} // namespace

DigiRTASPluginAdapter::DigiRTASPluginAdapter() = default;

// The node is only ever made after a successful log-in.
DigiRTASPluginAdapter::~DigiRTASPluginAdapter() {
    if (IsLoggedIn())
        MIDILogOut();
    // Left to themselves the members would go in reverse order of declaration, transport first;
    // the resets free the node first.
    midiNode.reset();
    transport.reset();
}

ComponentResult DigiRTASPluginAdapter::Initialize() {
    if (MIDILogIn() == noErr) {
        if (CEffectType* type = GetEffectType()) {
            // Holds a length byte and up to 63 characters, which p2cstrcpy turns into 63
            // characters and a terminator in name. If the query fails, the node gets an empty
            // name.
            unsigned char typeName[cTypeNameLength + 1] = {};
            char name[cTypeNameLength + 1] = {};
            if (type->GetProcessTypeName(cTypeNameLength, reinterpret_cast<char*>(typeName)) ==
                noErr)
                p2cstrcpy(name, typeName);
            midiNode = std::make_unique<CEffectMIDIRTASBufferedNode>(
                GetMIDIWorld(), eMIDINodeType_Input, name, nullptr);
            midiNode->Initialize(1, 0);
        }
        transport = std::make_unique<CEffectMIDITransport>(GetMIDIWorld());
    }
    // Reached even when the log-in failed, so a process without MIDI can still render.
    return CEffectProcess::Initialize();
}

// Beats count from 1, while bars are taken as the number of whole bars passed. In 6/8, 2 bars,
// beat 3 and 240,000 ticks make 12 + 2 + 0.5 = 14.5 eighths, returned as 7.25 quarter notes.
float DigiRTASPluginAdapter::songPosition(long bars, long beats, long long ticks, long numerator,
                                          long denominator) {
    // Keeps the division below from dividing by zero.
    if (denominator <= 0)
        denominator = 4;
    double position =
        double(bars * numerator + beats - 1) + double(ticks * denominator) * cWholeNotesPerTick;
    // Beats of the denominator as quarter notes; the factor is exactly 1 in x/4 meters.
    return float(position * (4.0 / double(denominator)));
}

void DigiRTASPluginAdapter::syncAndProcessMidi() {
    GenericPlugin* engine = getPlugin();
    double tempo = cDefaultTempo;
    float position = cDefaultPosition;
    if (transport) {
        long long location = 0;
        long numerator = 4, denominator = 4, bars = 0, beats = 0;
        long long ticks = 0;
        bool haveLocation = transport->GetCurrentRTASSampleLocation(&location) == noErr;
        double hostTempo = 0.0;
        if (transport->GetCurrentTempo(&hostTempo) == noErr)
            tempo = hostTempo;
        // Both values are set again because a failed call may have changed one of them.
        if (transport->GetCurrentMeter(&numerator, &denominator) != noErr) {
            numerator = 4;
            denominator = 4;
        }
        // The bar position is looked up for a sample location, so without one the default position
        // stays.
        if (haveLocation && transport->GetBarBeatPosition(&bars, &beats, &ticks, location) == noErr)
            position = songPosition(bars, beats, ticks, numerator, denominator);
    }
    // Comes before the MIDI loop, so the engine knows the block's tempo and position when the
    // notes arrive.
    engine->sync(float(tempo), position);

    if (!midiNode)
        return;
    for (long i = 0; i < midiNode->GetBufferSize(); ++i) {
        const SMIDIBufferedPacket* packets = midiNode->GetBufferPtr();
        if (!packets)
            break;
        engine->receiveMidiMessage(midiMessage(packets[i]));
    }
}

MidiMessage DigiRTASPluginAdapter::midiMessage(const SMIDIBufferedPacket& packet) {
    MidiMessage message;
    message.status = packet.fLength > 0 ? packet.fData[0] : 0;
    message.data1 = packet.fLength > 1 ? packet.fData[1] : 0;
    message.data2 = packet.fLength > 2 ? packet.fData[2] : 0;
    message.sampleOffset = int32_t(packet.fTime);
    return message;
}

void DigiRTASPluginAdapter::RenderAudio(float** inputs, float** outputs, long frames) {
    renderBlock(inputs, outputs, frames);
}

void DigiRTASPluginAdapter::renderBlock(float** inputs, float** outputs, long frames) {
    syncAndProcessMidi();
    GenericPlugin* engine = getPlugin();
    int channels = engine->getChannelCount();
    bool audioInput = engine->getType() == 1;
    bool sideChain = engine->hasSideChain();

    float* engineInputs[cMaxEngineInputs] = {};
    // A stereo engine with a side chain wants 2 + 2 = 4 inputs and gets the host's 0, 1, 2 and 2.
    int inputCount =
        std::min((audioInput ? channels : 0) + (sideChain ? channels : 0), cMaxEngineInputs);
    // The host's inputs first, then the one side-chain input for every channel.
    for (int i = 0; i < inputCount; ++i)
        engineInputs[i] = i < channels ? inputs[i] : inputs[channels];

    if (beginRenderBlock()) {
        // Buffers the host shares between input and output already hold the signal and are not
        // copied.
        size_t bytes = size_t(frames) * sizeof(float);
        for (int i = 0; i < channels; ++i) {
            if (!audioInput)
                std::memset(outputs[i], 0, bytes);
            else if (outputs[i] != inputs[i])
                std::memmove(outputs[i], inputs[i], bytes);
        }
        // The engine's parameters and MIDI state follow the host while its audio rests, so
        // leaving the bypass resumes from where automation and playing left them, instead of
        // decoding every queued change and note at once.
        engine->process(engineInputs, inputCount, outputs, channels, 0);
        return;
    }
    engine->process(engineInputs, inputCount, outputs, channels, int(frames));
}

void DigiRTASPluginAdapterMonoToStereo::RenderAudio(float** inputs, float** outputs, long frames) {
    // Laid out for a two-channel engine: renderBlock looks for the side chain at index 2, right
    // after the doubled input. The host's second input is read only when a side chain exists.
    float* monoInputs[3] = {inputs[0], inputs[0],
                            getPlugin()->hasSideChain() ? inputs[1] : nullptr};
    renderBlock(monoInputs, outputs, frames);
}

CEffectProcess* createDigiRTASPluginAdapter() {
    return new (std::nothrow) DigiRTASPluginAdapter();
}

CEffectProcess* createDigiRTASPluginAdapterMonoToStereo() {
    return new (std::nothrow) DigiRTASPluginAdapterMonoToStereo();
}

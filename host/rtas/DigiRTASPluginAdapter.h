#pragma once

#include "host/rtas/DigiPluginAdapter.h"
#include "plugin/MidiMessage.h"

#include <memory>

class CEffectMIDIRTASBufferedNode;
class CEffectMIDITransport;

// The process of the effect type in the plug-in's own channel layout, rendered by the host
// block by block on its audio thread.
class DigiRTASPluginAdapter : public DigiPluginAdapter, public CEffectProcessRTAS {
public:
    // At most this many engine inputs are passed on.
    static constexpr int cMaxEngineInputs = 4;
    // What the engine is given while the host tells no tempo or position.
    static constexpr double cDefaultTempo = 120.0;
    static constexpr float cDefaultPosition = 0.0f;

    DigiRTASPluginAdapter();
    ~DigiRTASPluginAdapter() override;

    ComponentResult Initialize() override;
    void RenderAudio(float** inputs, float** outputs, long frames) override;

    // Transport and MIDI of the block about to be rendered.
    void syncAndProcessMidi();

    // The song position the engine is given, in quarter notes: the host's bars, beats and
    // ticks counted in beats of the meter's denominator, then made quarter notes, which is
    // the unit the engine's tempo-synchronised modulation counts in. Equal to the plain beat
    // count in every x/4 meter.
    static float songPosition(long bars, long beats, long long ticks, long numerator,
                              long denominator);

    // A host packet as the engine's message: bytes beyond the packet's length read as 0.
    static MidiMessage midiMessage(const SMIDIBufferedPacket& packet);

    bool hasMidiInput() const { return midiNode != nullptr; }
    bool hasTransport() const { return transport != nullptr; }

protected:
    // One block on the host's inputs as given: the engine, or while bypassed the inputs
    // copied through (silence for a plug-in without audio input).
    void renderBlock(float** inputs, float** outputs, long frames);

private:
    std::unique_ptr<CEffectMIDIRTASBufferedNode> midiNode;
    std::unique_ptr<CEffectMIDITransport> transport;
};

// The process of the mono-in, stereo-out effect type: both engine channels get the one input.
class DigiRTASPluginAdapterMonoToStereo : public DigiRTASPluginAdapter {
public:
    void RenderAudio(float** inputs, float** outputs, long frames) override;
};

// The effect types' process creators; null when nothing was made.
CEffectProcess* createDigiRTASPluginAdapter();
CEffectProcess* createDigiRTASPluginAdapterMonoToStereo();

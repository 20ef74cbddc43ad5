#pragma once

#include "host/rtas/DigiPluginAdapter.h"

class CEffectMIDIRTASBufferedNode;
class CEffectMIDITransport;

// The process of the effect type in the plug-in's own channel layout, rendered by the host
// block by block on its audio thread.
class DigiRTASPluginAdapter : public DigiPluginAdapter, public CEffectProcessRTAS {
public:
    // At most this many engine inputs are passed on.
    static constexpr int cMaxEngineInputs = 4;

    DigiRTASPluginAdapter();
    ~DigiRTASPluginAdapter() override;

    ComponentResult Initialize() override;
    void RenderAudio(float** inputs, float** outputs, long frames) override;

protected:
    // One block on the host's inputs as given: the engine, or while bypassed the inputs
    // copied through (silence for a plug-in without audio input).
    void renderBlock(float** inputs, float** outputs, long frames);

private:
    CEffectMIDIRTASBufferedNode* midiNode = nullptr;
    CEffectMIDITransport* transport = nullptr;
};

// The process of the mono-in, stereo-out effect type: both engine channels get the one input.
class DigiRTASPluginAdapterMonoToStereo : public DigiRTASPluginAdapter {
public:
    void RenderAudio(float** inputs, float** outputs, long frames) override;
};

// The effect types' process creators; null when nothing was made.
CEffectProcess* createDigiRTASPluginAdapter();
CEffectProcess* createDigiRTASPluginAdapterMonoToStereo();

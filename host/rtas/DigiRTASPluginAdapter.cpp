#include "host/rtas/DigiRTASPluginAdapter.h"

#include "hostsdk/EffectMIDI.h"

#include <algorithm>
#include <cstring>
#include <new>

DigiRTASPluginAdapter::DigiRTASPluginAdapter() = default;

DigiRTASPluginAdapter::~DigiRTASPluginAdapter() {
    delete transport;
    delete midiNode;
}

ComponentResult DigiRTASPluginAdapter::Initialize() {
    return CEffectProcess::Initialize();
}

void DigiRTASPluginAdapter::RenderAudio(float** inputs, float** outputs, long frames) {
    renderBlock(inputs, outputs, frames);
}

void DigiRTASPluginAdapter::renderBlock(float** inputs, float** outputs, long frames) {
    GenericPlugin* engine = getPlugin();
    int channels = engine->getChannelCount();
    bool audioInput = engine->getType() == 1;
    bool sideChain = engine->hasSideChain();

    float* engineInputs[cMaxEngineInputs] = {};
    int inputCount = std::min((audioInput ? channels : 0) + (sideChain ? channels : 0),
                              cMaxEngineInputs);
    // The host's inputs first, then the one side-chain input for every channel.
    for (int i = 0; i < inputCount; ++i)
        engineInputs[i] = i < channels ? inputs[i] : inputs[channels];

    if (beginRenderBlock()) {
        size_t bytes = size_t(frames) * sizeof(float);
        for (int i = 0; i < channels; ++i) {
            if (!audioInput)
                std::memset(outputs[i], 0, bytes);
            else if (outputs[i] != inputs[i])
                std::memmove(outputs[i], inputs[i], bytes);
        }
        return;
    }
    engine->process(engineInputs, inputCount, outputs, channels, int(frames));
}

void DigiRTASPluginAdapterMonoToStereo::RenderAudio(float** inputs, float** outputs,
                                                    long frames) {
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

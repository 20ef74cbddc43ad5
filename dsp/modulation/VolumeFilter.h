#pragma once

#include "dsp/graph/FloatParameterSource.h"
#include "dsp/graph/WaveProducer.h"

// Scales its input by a smoothed volume and, when one is connected, by an envelope signal. While
// its mute controller reports mute it outputs silence without pulling its input.
class VolumeFilter final : public wave::Filter {
public:
    explicit VolumeFilter(wave::Environment* environment);

    void setEnvelopeModulator(wave::Producer* envelope) { envelopeModulator.setInput(envelope); }
    // Not owned; null for none.
    void setMuteController(wave::MuteController* controller) { muteController = controller; }

    void produce(wave::Block* block, int n, int flags) override;
    void filter(const wave::Block* in, wave::Block* out, int n, int flags) override;

    FloatParameterBus volume;

private:
    wave::Consumer envelopeModulator;
    wave::MuteController* muteController = nullptr;
};

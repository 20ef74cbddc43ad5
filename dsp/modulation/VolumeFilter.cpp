/*
 * Applies a gain, and an envelope if one is connected, to the signal passing through. produce
 * decides between silence and filtering; filter pulls the control signals and picks the cheapest
 * kernel that fits them.
 */
#include "dsp/modulation/VolumeFilter.h"

#include "dsp/kernels/VectorKernels.h"

#include <algorithm>

VolumeFilter::VolumeFilter(wave::Environment* environment)
    : Filter(environment, 0), volume(environment, 1.0f) {}

void VolumeFilter::produce(wave::Block* block, int n, int flags) {
    // filter writes nothing in a mute call, so the block must be zeroed here.
    if (muteController && muteController->isMute()) {
        Filter::produce(block, n, flags | wave::cMuteCall);
        if (block)
            std::fill(block->getData(), block->getData() + std::min(n, block->getSize()), 0.0f);
        return;
    }
    // Filter::produce's pull, with the filter called directly: this class is final.
    VolumeFilter::filter(input ? input->pull(n, flags) : nullptr, block, n, flags);
}

void VolumeFilter::filter(const wave::Block* in, wave::Block* out, int n, int flags) {
    const wave::Block* envelope = nullptr;
    if (wave::Producer* modulator = envelopeModulator.getInput())
        envelope = modulator->pull(n, flags);
    wave::Producer* volumeOutput = volume.getOutput();
    // Pulled as a normal call before the mute return, so the volume is rendered during mute calls
    // as well.
    const wave::Block* gain = volumeOutput->pull(n, wave::cNormalPull);
    if ((flags & wave::cMuteCall) || !out)
        return;
    const float* x = (in ? in : environment->getSilentBlock())->getData();
    const float* g = (gain ? gain : environment->getSilentBlock())->getData();
    float* y = out->getData();
    // Asks for the connection, not the block: a connected envelope that delivers no block silences
    // the output.
    if (envelopeModulator.getInput())
        vectorMultiply3Fast(x, g, (envelope ? envelope : environment->getSilentBlock())->getData(),
                            y, n);
    else if (gain && volumeOutput->isConstant())
        vectorMultiplySFast(x, g[0], y, n);
    else
        vectorMultiplyFast(x, g, y, n);
}

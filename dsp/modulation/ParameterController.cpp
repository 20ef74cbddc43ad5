/*
 * Builds a parameter's signal from its base value and the modulation sources, block by block. Each
 * added producer gets an entry with its own depth and offset. produce writes base plus offset
 * first, lets the sources add to that same buffer one after another, and limits the finished sum.
 */
#include "dsp/modulation/ParameterController.h"

#include "dsp/kernels/VectorKernels.h"

#include <cfloat>
#include <cmath>

ParameterController::ParameterController(wave::Environment* environment)
    : Source(environment, 0), baseValue(environment, 0.0f) {}

// Adding one producer twice makes two entries, and getModulationSource then finds the first.
void ParameterController::addModulationSource(wave::Producer* source, float depthMin,
                                              float depthMax, float offsetMin, float offsetMax) {
    // Held by pointer, so an entry handed out earlier stays where it is when the vector grows.
    auto entry = std::make_unique<ModulationSource>(environment);
    entry->depth.setLimits(depthMin, depthMax, 0.0f);
    entry->offset.setLimits(offsetMin, offsetMax, 0.0f);
    entry->input.setInput(source);
    sources.push_back(std::move(entry));
}

ParameterController::ModulationSource*
ParameterController::getModulationSource(wave::Producer* source) const {
    for (const auto& entry : sources)
        if (entry->input.getInput() == source)
            return entry.get();
    return nullptr;
}

void ParameterController::produce(wave::Block* block, int n, int flags) {
    const bool mute = flags & wave::cMuteCall;
    bool constant = false;
    const wave::Block* base = baseValue.getInterpolatedBlock(n, flags, constant);
    float* out = block->getData();
    if (!mute)
        vectorAddSFast(base->getData(), offset, out, n);
    // Source, depth and offset are pulled before the mute test, so a mute call reaches them too.
    for (const auto& entry : sources) {
        wave::Producer* source = entry->input.getInput();
        const wave::Block* in = source ? source->pull(n, flags) : nullptr;
        bool depthConstant = false, offsetConstant = false;
        const wave::Block* depth = entry->depth.getInterpolatedBlock(n, flags, depthConstant);
        const wave::Block* sourceOffset =
            entry->offset.getInterpolatedBlock(n, flags, offsetConstant);
        if (mute || !in)
            continue;
        // The first sample speaks for the whole block only when the offset is constant. Source
        // 0.5, offset 0.25 and depth 0.4 add 0.3; with offset 0 the shorter kernel adds 0.2.
        if (offsetConstant && std::fabs(sourceOffset->getData()[0]) <= FLT_EPSILON)
            vectorMulAddFast(in->getData(), depth->getData(), out, out, n);
        else
            vectorAddMulAddFast(in->getData(), sourceOffset->getData(), depth->getData(), out, out,
                                n);
    }
    // Limited after the last source, so opposite modulations can cancel before anything is cut
    // off.
    if (!mute)
        vectorLimitFast(out, baseValue.getMinimum(), baseValue.getMaximum(), out, n);
    setConstant(false);
}

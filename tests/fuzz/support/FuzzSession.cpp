/*
 * Runs the plug-in through its host interface and aborts through fuzz::fail when a result breaks a
 * rule. The constructor makes the group, then a process, then finds the engine inside it. One
 * session serves many inputs, so the engine's state and the noise generator carry over from block
 * to block.
 */
#include "fuzz/support/FuzzSession.h"

#include "engine/DuskvalePlugin.h"
#include "fuzz/support/FuzzHome.h"
#include "host/rtas/DigiPluginAdapter.h"
#include "host/rtas/DigiPluginGroup.h"
#include "hostsdk/plugin/EffectType.h"
#include "hostsdk/plugin/ProcessHost.h"
#include "plugin/presets/Preset.h"
#include "plugin/presets/PresetManager.h"

#include <cmath>

namespace fuzz {

namespace {
// Far above anything the engine reaches from a full-scale input: the delay ring keeps its own
// bound, and the output stages add at most a few tens of dB.
constexpr float cOutputBound = 1.0e4f;
} // namespace

Session::Session() {
    bundlePath(); // the home and the bundle first
    group = std::make_unique<DigiPluginGroup>();
    group->Initialize();
    CEffectProcess* made = group->FindEffectType(fourCharCode("QDsk"))->CreateProcess(0);
    process = hostsdk::createProcessHost(made, nullptr);
    engine = dynamic_cast<DuskvalePlugin*>(dynamic_cast<DigiPluginAdapter*>(made)->getPlugin());
    if (!engine)
        fail("the process has no product engine");
    // Two presets in the store, so that program changes find something to load.
    PresetManager* presets = engine->getPresetManager(-1);
    if (presets && !presets->getPath().empty()) {
        for (const char* name : {"Fuzz A", "Fuzz B"}) {
            // Fuzz A is saved before the feedback is set to 1 and Fuzz B after it, so the two
            // differ; the engine is left with that feedback.
            Preset preset(presets->getPath() + name + ".qmp");
            engine->savePreset(&preset);
            engine->delayLeft.feedback.setValue(1.0f, 0);
        }
    }
    for (int c = 0; c < 2; ++c) {
        input[c].assign(cMaxFrames, 0.0f);
        output[c].assign(cMaxFrames, 0.0f);
    }
}

Session::~Session() {
    // Runs before the members are destroyed, so the process is released while its group still
    // exists.
    process->Release();
}

void Session::renderAndCheck(int frames, const SMIDIBufferedPacket* packets, int numPackets) {
    if (frames > cMaxFrames)
        frames = cMaxFrames;
    for (int i = 0; i < frames; ++i) {
        // The generator's top 24 bits are scaled to -1 up to just below 1. Only the first 64
        // frames carry noise; the rest are silent, which leaves room for tails. The right channel
        // is the left inverted.
        noise = noise * 1664525u + 1013904223u;
        float v = (float(noise >> 8) / float(1 << 24) * 2.0f - 1.0f) * (i < 64 ? 1.0f : 0.0f);
        input[0][size_t(i)] = v;
        input[1][size_t(i)] = -v;
    }
    const float* in[2] = {input[0].data(), input[1].data()};
    float* out[2] = {output[0].data(), output[1].data()};
    if (process->Render(in, out, frames, packets, numPackets, nullptr) != 0)
        fail("Render failed");
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i) {
            float v = output[c][size_t(i)];
            // Tested before the bound, because a NaN compares false with any bound and would pass
            // it.
            if (!std::isfinite(v))
                fail("output not finite");
            if (std::fabs(v) > cOutputBound)
                fail("output beyond bound");
        }
}

void Session::checkParameters() {
    for (int i = 0; i < engine->getNumParameters(); ++i) {
        const AbstractPluginParameter* p = engine->getParameter(i);
        float v = p->getValue();
        // The finite test is needed for NaN, which is neither below the minimum nor above the
        // maximum.
        if (!std::isfinite(v) || v < p->getMin() || v > p->getMax())
            fail("a parameter outside its limits");
    }
}

} // namespace fuzz

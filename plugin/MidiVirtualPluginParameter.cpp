/*
 * Registers controller targets with the plugin and spreads one controller value over a pair of
 * parameters.
 */
#include "plugin/MidiVirtualPluginParameter.h"

#include "plugin/FloatPluginParameter.h"
#include "plugin/GenericPlugin.h"

#include <cmath>

MidiVirtualPluginParameter::MidiVirtualPluginParameter(GenericPlugin* plugin,
                                                       const std::string& name)
    : index(0), name(name) {
    // Runs before the derived part exists, so registration must not call receiveMessage, which is
    // still pure virtual here.
    index = plugin->registerMidiVirtualParameter(this);
}

MidiDuoVirtualPluginParameter::MidiDuoVirtualPluginParameter(GenericPlugin* plugin,
                                                             const std::string& name,
                                                             AbstractPluginParameter* first,
                                                             AbstractPluginParameter* second)
    : MidiVirtualPluginParameter(plugin, name), first(first), second(second) {}

namespace {
float clampUnit(float x) {
    if (x < 0.0f)
        return 0.0f;
    // A NaN fails both comparisons and becomes 1.
    return x < 1.0f ? x : 1.0f;
}
} // namespace

void MidiDuoVirtualPluginParameter::receiveMessage(float v) {
    float d = second->getNormalizedValue() - first->getNormalizedValue();
    // Something else moved the pair since the last message: adopt the new distance.
    if (std::fabs(d - lastSpread) > cFloatParameterEpsilon)
        spread = d;
    // Uses the remembered spread, not d: with spread 0.4, v = 0.9 gives 0.7 and a clamped 1, and v
    // = 0.5 then restores 0.3 and 0.7.
    first->setNormalizedValue(clampUnit(v - 0.5f * spread), 0);
    second->setNormalizedValue(clampUnit(v + 0.5f * spread), 0);
    // Read back after clamping and any rounding by the parameters, so this method's own effect is
    // not taken for an outside move.
    lastSpread = second->getNormalizedValue() - first->getNormalizedValue();
}

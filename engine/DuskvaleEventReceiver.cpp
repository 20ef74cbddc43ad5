/*
 * Turns incoming MIDI channel messages into moves of the plug-in's modulation sources and into
 * note calls. DuskvaleEventReceiver installs a DuskvaleChannelEventReceiver, whose pressure, wheel
 * and controller handlers go through setSource, while notes pass straight to the plug-in.
 */
#include "engine/DuskvaleEventReceiver.h"

#include "dsp/graph/FloatParameterSource.h"
#include "engine/DuskvalePlugin.h"

namespace {
constexpr int cModWheelController = 1;

// Glides the source to the value, clamped to its limits.
void setSource(DuskvalePlugin* plugin, DuskvalePlugin::Source source, float value) {
    // A source the plug-in does not provide comes back null, and the message is then dropped.
    if (FloatParameterSource* p = plugin->getMidiSource(source))
        p->parameter = value;
}
} // namespace

DuskvaleChannelEventReceiver::DuskvaleChannelEventReceiver(ControllerMapping* mapping,
                                                           DuskvalePlugin* plugin)
    : DefaultChannelEventReceiver(mapping, plugin), duskvale(plugin) {}

void DuskvaleChannelEventReceiver::receiveChannelPressure(float pressure) {
    setSource(duskvale, DuskvalePlugin::cSourceAftertouch, pressure);
}

// The key number is ignored and the source is shared with channel pressure, so the latest message
// wins: 0.8 on one key, then 0.3 on another, leaves 0.3.
void DuskvaleChannelEventReceiver::receiveKeyPressure(int, float pressure) {
    setSource(duskvale, DuskvalePlugin::cSourceAftertouch, pressure);
}

void DuskvaleChannelEventReceiver::receiveControllerMessage(int controller, int value,
                                                            float normalizedValue) {
    // The base class sees every controller, number 1 included, so the mod wheel can still serve
    // its mapping.
    DefaultChannelEventReceiver::receiveControllerMessage(controller, value, normalizedValue);
    if (controller == cModWheelController)
        setSource(duskvale, DuskvalePlugin::cSourceModWheel, normalizedValue);
}

void DuskvaleChannelEventReceiver::receiveNoteOff(int note, float velocity) {
    duskvale->noteOff(note, velocity);
}

void DuskvaleChannelEventReceiver::receiveNoteOn(int note, float velocity) {
    duskvale->noteOn(note, velocity);
}

void DuskvaleChannelEventReceiver::receivePitchWheelChange(float value) {
    // Passed on unscaled, so the value must already be in the range of the source.
    setSource(duskvale, DuskvalePlugin::cSourcePitchBend, value);
}

DuskvaleEventReceiver::DuskvaleEventReceiver(ControllerMapping* mapping, DuskvalePlugin* plugin)
    : DefaultEventReceiver(mapping, plugin) {
    // The new receiver is handed over at once and no pointer to it is kept here.
    setChannelEventReceiver(new DuskvaleChannelEventReceiver(mapping, plugin));
}

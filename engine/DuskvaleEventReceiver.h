#pragma once

#include "plugin/midi/DefaultEventReceiver.h"

class DuskvalePlugin;

// The channel receiver that feeds the plug-in's MIDI sources and note handling.
class DuskvaleChannelEventReceiver : public DefaultChannelEventReceiver {
public:
    DuskvaleChannelEventReceiver(ControllerMapping* mapping, DuskvalePlugin* plugin);

    void receiveChannelPressure(float pressure) override;
    void receiveKeyPressure(int key, float pressure) override;
    // MIDI learn first; controller 1 also moves the Mod Wheel source.
    void receiveControllerMessage(int controller, int value, float normalizedValue) override;
    void receiveNoteOff(int note, float velocity) override;
    void receiveNoteOn(int note, float velocity) override;
    void receivePitchWheelChange(float value) override;

private:
    DuskvalePlugin* duskvale;
};

// The plug-in's music event receiver: the default one with the channel receiver above.
class DuskvaleEventReceiver : public DefaultEventReceiver {
public:
    DuskvaleEventReceiver(ControllerMapping* mapping, DuskvalePlugin* plugin);
};

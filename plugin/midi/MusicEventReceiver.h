#pragma once

#include "foundation/Property.h"
#include "plugin/MidiMessage.h"

#include <atomic>

class ControllerMapping;

// Anything that takes whole MIDI messages.
class MidiMessageReceiver {
public:
    virtual void receiveMidiMessage(const MidiMessage& message) = 0;

protected:
    virtual ~MidiMessageReceiver() = default;
};

// The receiver of one MIDI channel. Values arrive scaled to 0..1 (pitch wheel -0.5..0.5).
class AbstractChannelEventReceiver {
public:
    explicit AbstractChannelEventReceiver(ControllerMapping* mapping)
        : controllerMapping(mapping) {}
    AbstractChannelEventReceiver(const AbstractChannelEventReceiver&) = delete;
    AbstractChannelEventReceiver& operator=(const AbstractChannelEventReceiver&) = delete;
    virtual ~AbstractChannelEventReceiver() = default;

    virtual void receiveRawMessage(int /*status*/, int /*data1*/, int /*data2*/) {}
    virtual void receiveChannelPressure(float /*pressure*/) {}
    virtual void receiveKeyPressure(int /*note*/, float /*pressure*/) {}
    // MIDI learn and learned controllers: an armed learn connects this controller to the
    // armed parameter first; then a connected controller moves its parameter through
    // receiveParameterMessage. Controller numbers outside 0..126 are ignored.
    virtual void receiveControllerMessage(int controller, int value, float normalizedValue);
    virtual void receiveNoteOff(int /*note*/, float /*velocity*/) {}
    virtual void receiveNoteOn(int /*note*/, float /*velocity*/) {}
    virtual void receiveParameterMessage(int /*parameterIndex*/, float /*normalizedValue*/) {}
    virtual void receivePitchWheelChange(float /*value*/) {}
    virtual void receiveProgramChange(int /*bank*/, int /*program*/) {}

    // The parameter the next controller message connects to; -1 ends learning. Written by the
    // editor's thread, read on the audio thread.
    void learn(int parameterIndex) { learnIndex.store(parameterIndex); }
    int getLearnIndex() const { return learnIndex.load(); }
    ControllerMapping* getControllerMapping() const { return controllerMapping; }

private:
    ControllerMapping* controllerMapping;
    std::atomic<int> learnIndex{-1};
};

// The receivers of one engine: index 0 is the omni receiver, which hears every channel; index n
// (1..16) hears MIDI channel n. Installing a receiver is an assignment of its property.
class AbstractMusicEventReceiver {
public:
    static constexpr int cChannelCount = 17;

    explicit AbstractMusicEventReceiver(ControllerMapping* mapping) : controllerMapping(mapping) {}
    AbstractMusicEventReceiver(const AbstractMusicEventReceiver&) = delete;
    AbstractMusicEventReceiver& operator=(const AbstractMusicEventReceiver&) = delete;
    virtual ~AbstractMusicEventReceiver() = default;

    virtual void learn(int parameterIndex) = 0;

    ControllerMapping* getControllerMapping() const { return controllerMapping; }

    Property<MidiMessageReceiver*> systemReceiver; // system reset messages
    Property<AbstractChannelEventReceiver*> channelReceivers[cChannelCount];

private:
    ControllerMapping* controllerMapping;
};

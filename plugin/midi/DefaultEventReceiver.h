#pragma once

#include "foundation/Property.h"
#include "plugin/midi/MusicEventReceiver.h"

class GenericPlugin;

// Routes learned controllers and program changes to the engine.
class DefaultChannelEventReceiver : public AbstractChannelEventReceiver {
public:
    DefaultChannelEventReceiver(ControllerMapping* mapping, GenericPlugin* plugin)
        : AbstractChannelEventReceiver(mapping), plugin(plugin) {}

    void receiveParameterMessage(int parameterIndex, float normalizedValue) override;
    void receiveProgramChange(int bank, int program) override;

    GenericPlugin* getPlugin() const { return plugin; }

private:
    GenericPlugin* plugin;
};

// The engine's music event receiver: one owned channel receiver, installed at the channel index
// of the MIDI channel property (0, the omni index, at construction).
class DefaultEventReceiver : public AbstractMusicEventReceiver, public PropertyOwner {
public:
    static constexpr int cOmniChannel = 0;
    static constexpr int cLastChannel = 16;

    DefaultEventReceiver(ControllerMapping* mapping, GenericPlugin* plugin);
    ~DefaultEventReceiver() override;

    void learn(int parameterIndex) override;
    // Deletes the channel receiver owned so far and installs the new one in its place.
    virtual void setChannelEventReceiver(AbstractChannelEventReceiver* receiver);
    // The MIDI channel changed: the channel receiver moves there. A channel outside 0..16
    // leaves it where it is.
    void propertyChange(const AbstractProperty* property) override;

    AbstractChannelEventReceiver* getChannelEventReceiver() const { return channelReceiver; }
    GenericPlugin* getPlugin() const { return plugin; }

    Property<int> midiChannel{this, cOmniChannel};

private:
    AbstractChannelEventReceiver* channelReceiver = nullptr;
    int installedChannel = cOmniChannel;
    GenericPlugin* plugin;
};

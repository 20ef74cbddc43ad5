/*
 * Owns one channel receiver and keeps it in a single slot of channelReceivers, the one that the
 * MIDI channel property selects. The decoder looks receivers up in those slots, so moving the
 * pointer is what changes the channel listened to. installedChannel remembers the occupied slot,
 * because by the time propertyChange runs the property already holds the new channel.
 */
#include "plugin/midi/DefaultEventReceiver.h"

#include "plugin/GenericPlugin.h"

void DefaultChannelEventReceiver::receiveParameterMessage(int parameterIndex,
                                                          float normalizedValue) {
    plugin->receiveMidiParameterMessage(parameterIndex, normalizedValue);
}

void DefaultChannelEventReceiver::receiveProgramChange(int bank, int program) {
    plugin->receiveProgramChange(bank, program);
}

DefaultEventReceiver::DefaultEventReceiver(ControllerMapping* mapping, GenericPlugin* plugin)
    : AbstractMusicEventReceiver(mapping), plugin(plugin) {
    setChannelEventReceiver(new DefaultChannelEventReceiver(mapping, plugin));
}

DefaultEventReceiver::~DefaultEventReceiver() {
    // The slot is emptied first, so that it does not point to a deleted receiver.
    channelReceivers[installedChannel] = nullptr;
    delete channelReceiver;
}

void DefaultEventReceiver::learn(int parameterIndex) {
    if (channelReceiver)
        channelReceiver->learn(parameterIndex);
}

void DefaultEventReceiver::setChannelEventReceiver(AbstractChannelEventReceiver* receiver) {
    // Passing the receiver already owned must not delete it; it is only put into its slot again.
    if (receiver != channelReceiver) {
        channelReceivers[installedChannel] = nullptr;
        delete channelReceiver;
        channelReceiver = receiver;
    }
    int channel = midiChannel;
    if (channel >= cOmniChannel && channel <= cLastChannel)
        installedChannel = channel;
    channelReceivers[installedChannel] = channelReceiver;
}

void DefaultEventReceiver::propertyChange(const AbstractProperty* property) {
    if (property != &midiChannel)
        return;
    int channel = midiChannel;
    if (channel < cOmniChannel || channel > cLastChannel)
        return;
    // Clearing comes before storing: if the channel is the installed one, the reverse order would
    // leave the slot empty.
    channelReceivers[installedChannel] = nullptr;
    channelReceivers[channel] = channelReceiver;
    installedChannel = channel;
}

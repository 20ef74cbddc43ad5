#pragma once

#include "plugin/midi/MusicEventReceiver.h"

#include <atomic>

// Turns raw messages into calls on the receivers of a music event receiver: a channel message
// reaches the omni receiver first, then the receiver of its own channel.
class MidiDecoder : public MidiMessageReceiver {
public:
    explicit MidiDecoder(AbstractMusicEventReceiver* receiver) : musicEventReceiver(receiver) {}
    MidiDecoder(const MidiDecoder&) = delete;
    MidiDecoder& operator=(const MidiDecoder&) = delete;
    virtual ~MidiDecoder() = default;

    void setMusicEventReceiver(AbstractMusicEventReceiver* receiver) {
        musicEventReceiver = receiver;
    }
    // While false, every decoder ignores every message.
    static void setGlobalEnabled(bool enabled) { sGlobalEnabled.store(enabled); }

    void receiveMidiMessage(const MidiMessage& message) override;

    static std::atomic<bool> sGlobalEnabled;

private:
    void processChannelMessage(const MidiMessage& message, int channelIndex);
    void processControlChange(const MidiMessage& message, int channelIndex);
    void processSystemMessage(const MidiMessage& message);

    int banks[AbstractMusicEventReceiver::cChannelCount] = {}; // MSB * 128 + LSB per channel index
    AbstractMusicEventReceiver* musicEventReceiver;
};

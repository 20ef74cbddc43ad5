/*
 * Sorts raw MIDI messages by status byte and passes them on as typed calls with values scaled to
 * floats. A channel message is processed twice, for index 0 (omni) and for the index of its own
 * channel, and an index without a receiver is skipped. Bank select is collected in banks per index
 * and handed over with the next program change. Of the system messages, only status 0xFF reaches
 * the system receiver.
 */
#include "plugin/midi/MidiDecoder.h"

std::atomic<bool> MidiDecoder::sGlobalEnabled{true};

namespace {
constexpr float cInv127 = 0.007874016f;
constexpr float cInv16383 = 6.103888e-5f;
} // namespace

void MidiDecoder::receiveMidiMessage(const MidiMessage& message) {
    if (!musicEventReceiver || !sGlobalEnabled.load())
        return;
    if (AbstractChannelEventReceiver* omni = musicEventReceiver->channelReceivers[0])
        omni->receiveRawMessage(message.status, message.data1, message.data2);
    if (message.status >= 0xF0) {
        processSystemMessage(message);
    } else if (message.status >= 0x80) {
        processChannelMessage(message, 0);
        // Status 0x93 has the channel nibble 3, which is MIDI channel 4 and so index 4; index 0
        // stays free for omni.
        processChannelMessage(message, (message.status & 0x0F) + 1);
    }
    // Data bytes without a status: there is no running status.
}

void MidiDecoder::processChannelMessage(const MidiMessage& message, int channelIndex) {
    AbstractChannelEventReceiver* r = musicEventReceiver->channelReceivers[channelIndex];
    if (!r)
        return;
    int data1 = message.data1;
    int data2 = message.data2;
    switch (message.status >> 4) {
    case 8:
        r->receiveNoteOff(data1, float(data2) * cInv127);
        break;
    case 9:
        // In MIDI a note on with velocity 0 means note off.
        if (data2 > 0)
            r->receiveNoteOn(data1, float(data2) * cInv127);
        else
            r->receiveNoteOff(data1, 0.0f);
        break;
    case 10:
        r->receiveKeyPressure(data1, float(data2) * cInv127);
        break;
    case 11:
        processControlChange(message, channelIndex);
        break;
    case 12:
        r->receiveProgramChange(banks[channelIndex], data1);
        break;
    case 13:
        r->receiveChannelPressure(float(data1) * cInv127);
        break;
    case 14:
        // data2 holds the upper 7 bits and data1 the lower. The value 0 gives -0.5, 16383 gives
        // 0.5 and the centre, 8192, about 0.00003 rather than exactly 0.
        r->receivePitchWheelChange(float(data2 * 128 + data1) * cInv16383 - 0.5f);
        break;
    default:
        break;
    }
}

void MidiDecoder::processControlChange(const MidiMessage& message, int channelIndex) {
    AbstractChannelEventReceiver* r = musicEventReceiver->channelReceivers[channelIndex];
    int& bank = banks[channelIndex];
    switch (message.data1) {
    case 0: // bank select MSB
        // Each mask keeps the other half, so the two messages may come in either order or alone:
        // MSB 2 and LSB 5 give 2 * 128 + 5 = 261.
        bank = (bank & 0x7F) + message.data2 * 128;
        break;
    case 32: // bank select LSB
        bank = (bank & 0x3F80) + message.data2;
        break;
    case 123: // all notes off
        r->receiveNoteOff(0, 0.0f);
        break;
    default:
        r->receiveControllerMessage(message.data1, message.data2, float(message.data2) * cInv127);
        break;
    }
}

void MidiDecoder::processSystemMessage(const MidiMessage& message) {
    if (message.status != 0xFF)
        return;
    if (MidiMessageReceiver* system = musicEventReceiver->systemReceiver)
        system->receiveMidiMessage(message);
}

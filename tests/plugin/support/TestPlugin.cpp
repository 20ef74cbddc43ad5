/*
 * Lets a test check the order of audio slices, resets, MIDI messages and parameter changes by
 * having the sources, the receiver and the engine append to one log. The engine owns that log and
 * hands out pointers to it, and join turns it into a single string for comparison.
 */
#include "plugin/support/TestPlugin.h"

#include "dsp/graph/WaveBlock.h"

namespace plugin_test {

std::string join(const Log& log) {
    std::string text;
    for (const std::string& entry : log) {
        if (!text.empty())
            text += ' ';
        text += entry;
    }
    return text;
}

// The count carries on from the previous slice, and a reset does not rewind it: slices of 3 and 2
// hold 0 1 2, then 3 4.
void CountingSource::produce(wave::Block* block, int n, int) {
    for (int i = 0; i < n; ++i)
        block->getData()[i] = next++;
    slices.push_back(n);
    if (log)
        log->push_back("S" + std::to_string(n));
}

void CountingSource::resetState() {
    if (log)
        log->push_back("R");
}

void LoggingChannelReceiver::receiveRawMessage(int, int data1, int) {
    if (log)
        log->push_back("D" + std::to_string(data1));
}

void LoggingChannelReceiver::receiveControllerMessage(int, int, float normalizedValue) {
    if (controllerTarget >= 0)
        plugin->receiveMidiParameterMessage(controllerTarget, normalizedValue);
}

TestPlugin::TestPlugin(int channelCount, int created, int blockSize, bool withSources)
    : GenericPlugin(channelCount) {
    initialize("Test", blockSize);
    // A negative count means one channel object per host channel.
    if (created < 0)
        created = channelCount;
    for (int i = 0; i < created; ++i) {
        Channel* channel = new Channel(this);
        channelObjects.push_back(channel);
        if (withSources) {
            // Only the first channel logs, so that a slice appears once in the log.
            CountingSource* source = new CountingSource(getEnvironment(), i == 0 ? &log : nullptr);
            source->enableResetNotifications();
            sources.push_back(source);
            channel->setOutput(source);
        }
    }
}

// Channels go before the sources they output, so no channel is left pointing at a deleted source.
TestPlugin::~TestPlugin() {
    for (Channel* channel : channelObjects)
        delete channel;
    for (CountingSource* source : sources)
        delete source;
    finalize();
}

AbstractMusicEventReceiver* TestPlugin::createMusicEventReceiver() {
    return new LoggingMusicReceiver(this, &log);
}

// The entry is written before the base class reacts, so it precedes whatever that call logs.
void TestPlugin::parameterChange(int index) {
    if (logParameterChanges)
        log.push_back("P" + std::to_string(index));
    GenericPlugin::parameterChange(index);
}

} // namespace plugin_test

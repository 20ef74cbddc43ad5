#pragma once

#include "dsp/graph/WaveProducer.h"
#include "plugin/GenericPlugin.h"
#include "plugin/midi/MusicEventReceiver.h"
#include "support/RecordingAdapter.h"

#include <atomic>
#include <string>
#include <utility>
#include <vector>

// Engines, nodes and recorders for the engine tests.
namespace plugin_test {

// An ordered record of what the audio path did: "S<n>" for a slice of n samples, "D<data1>" for
// a decoded message, "R" for a reset, and whatever else a test adds.
using Log = std::vector<std::string>;
std::string join(const Log& log);

// Writes a running sample count (0, 1, 2, ...) into its block and logs each slice.
class CountingSource : public wave::Source {
public:
    CountingSource(wave::Environment* environment, Log* log) : Source(environment, 0), log(log) {}
    void produce(wave::Block* block, int n, int flags) override;
    void resetState() override;

    Log* log;
    float next = 0.0f;
    std::vector<int> slices;
};

// Logs the raw bytes of every message; forwards controllers to the engine when asked to.
class LoggingChannelReceiver : public AbstractChannelEventReceiver {
public:
    LoggingChannelReceiver(GenericPlugin* plugin, Log* log)
        : AbstractChannelEventReceiver(nullptr), plugin(plugin), log(log) {}
    void receiveRawMessage(int status, int data1, int data2) override;
    void receiveControllerMessage(int controller, int value, float normalizedValue) override;

    GenericPlugin* plugin;
    Log* log;
    int controllerTarget = -1; // the parameter a controller drives, -1 none
};

class LoggingMusicReceiver : public AbstractMusicEventReceiver {
public:
    LoggingMusicReceiver(GenericPlugin* plugin, Log* log)
        : AbstractMusicEventReceiver(nullptr), omni(plugin, log) {
        channelReceivers[0] = &omni;
    }
    void learn(int parameterIndex) override { learned.push_back(parameterIndex); }

    LoggingChannelReceiver omni;
    std::vector<int> learned;
};

// A test engine: channelCount host channels, `created` of them built as channels whose output
// is a CountingSource (or none when withSources is false).
class TestPlugin : public GenericPlugin {
public:
    explicit TestPlugin(int channelCount = 2, int created = -1, int blockSize = 256,
                        bool withSources = true);
    ~TestPlugin() override;

    std::string getIdentifier() const override { return "TEST"; }
    int getType() const override { return type; }
    bool hasSideChain() const override { return sideChain; }
    AbstractMusicEventReceiver* createMusicEventReceiver() override;
    void parameterChange(int index) override;

    LoggingMusicReceiver* receiver() {
        return static_cast<LoggingMusicReceiver*>(getMusicEventReceiver());
    }

    Log log;
    int type = 1;
    bool sideChain = false;
    bool logParameterChanges = false;
    std::vector<Channel*> channelObjects;
    std::vector<CountingSource*> sources;
};

using ::RecordingAdapter;

class RecordingListener : public GenericPlugin::Listener {
public:
    void postEvent(int code, int argument) override { events.emplace_back(code, argument); }

    std::vector<std::pair<int, int>> events;
};

} // namespace plugin_test

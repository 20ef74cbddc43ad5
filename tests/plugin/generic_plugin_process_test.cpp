/*
 * Drives the plugin's process call through a test double that logs what happens: S entries for
 * slices, D entries for decoded messages, R entries for resets. Messages and resets go in first,
 * process runs on small host buffers, and the joined log and the sample values are then compared
 * with hand-worked results. Buffers mostly start at -1, so an untouched sample can be told from
 * silence. The later tests rewire channel outputs, either to the channel's own inputs to show
 * which host buffer reaches them, or to a source that calls back into the plugin while it is
 * processing.
 */
#include "plugin/GenericPlugin.h"
#include "plugin/support/TestPlugin.h"

#include <gtest/gtest.h>

#include <vector>

using plugin_test::join;
using plugin_test::RecordingListener;
using plugin_test::TestPlugin;

namespace {

struct SliceCase {
    const char* name;
    int sampleCount;
    std::vector<int> offsets; // queued in this order; each message's data1 is its offset / 100
    const char* expected;     // S<n>: a slice of n samples, D<k>: the message k decoded
};

// With a maximum slice of 256, a block is cut at that size and also at each message offset ahead
// of the current position. For offset 300 in 600 samples that gives 256 + 44, the message, then
// 256 + 44. Messages keep their queue order: with 400 queued before 100, the second is already
// late when reached and is decoded at once, without another cut. Offsets at or past the end are
// decoded after the last slice instead of being held for the next block.
TEST(GenericPluginProcess, SlicesCutAtMessageOffsets) {
    const SliceCase cases[] = {
        {"600 samples", 600, {}, "S256 S256 S88"},
        {"offset 300", 600, {300}, "S256 S44 D3 S256 S44"},
        {"offset 0", 600, {0}, "D0 S256 S256 S88"},
        {"two at one offset", 600, {100, 100}, "S100 D1 D1 S256 S244"},
        {"offset past the block", 600, {700}, "S256 S256 S88 D7"},
        {"out of order", 600, {400, 100}, "S256 S144 D4 D1 S200"},
        {"negative offset", 300, {-100}, "D255 S256 S44"}, // data1 of -1 is 255
        {"offset at the end", 600, {600}, "S256 S256 S88 D6"},
        {"zero samples", 0, {100, 0}, "D1 D0"},
        {"negative samples", -8, {200}, "D2"},
        {"a short block", 5, {}, "S5"},
    };
    for (const SliceCase& c : cases) {
        TestPlugin plugin(1);
        RecordingListener listener;
        plugin.setListener(&listener);
        for (int offset : c.offsets) {
            MidiMessage message{0x90, uint8_t(offset / 100), 64, offset};
            plugin.receiveMidiMessage(message);
        }
        // The listener hears of each message as it is received, before process has decoded
        // anything.
        EXPECT_EQ(c.offsets.size(), listener.events.size()) << c.name;
        for (const auto& event : listener.events)
            EXPECT_EQ(std::make_pair(cEventMidiReceived, 0), event);
        int n = c.sampleCount > 0 ? c.sampleCount : 0;
        // The extra element is a guard behind the block, and it keeps the buffers non-empty when
        // the count is zero or negative.
        std::vector<float> left(size_t(n) + 1, -1.0f), right(size_t(n) + 1, -1.0f);
        float* outputs[] = {left.data(), right.data()};
        plugin.process(nullptr, 0, outputs, 2, c.sampleCount);
        EXPECT_EQ(c.expected, join(plugin.log)) << c.name;
        // The slices land in the host buffer in order; output 2 repeats the only channel.
        for (int i = 0; i < n; ++i) {
            // The source counts up by one per sample across slices, so a slice written at the
            // wrong position or produced twice would break the sequence.
            ASSERT_EQ(float(i), left[size_t(i)]) << c.name << " sample " << i;
            ASSERT_EQ(float(i), right[size_t(i)]) << c.name << " sample " << i;
        }
        EXPECT_EQ(-1.0f, left[size_t(n)]) << c.name; // nothing written beyond the block
        // Locals are destroyed in reverse order, so the listener goes before the plugin and must
        // be detached first.
        plugin.setListener(nullptr);
    }
}

TEST(GenericPluginProcess, SlicesNeverExceedASmallMaximumBlockSize) {
    TestPlugin plugin(1, 1, 64);
    std::vector<float> out(150);
    float* outputs[] = {out.data()};
    // Offset 70 lies 6 samples into the second slice: 64 + 6, the message, then 64 + 16 make up
    // the 150 samples.
    plugin.receiveMidiMessage({0x90, 1, 1, 70});
    plugin.process(nullptr, 0, outputs, 1, 150);
    EXPECT_EQ("S64 S6 D1 S64 S16", join(plugin.log));
}

TEST(GenericPluginProcess, OutputsBeyondTheChannelsRepeatTheLastChannel) {
    TestPlugin plugin(2);
    // Starting the second source at 1000 separates the channels: its sample 7 is 1007, while the
    // first channel begins at 0.
    plugin.sources[1]->next = 1000.0f;
    std::vector<std::vector<float>> buffers(20, std::vector<float>(8, -1.0f));
    float* outputs[20];
    for (int c = 0; c < 20; ++c)
        outputs[c] = buffers[size_t(c)].data();
    plugin.process(nullptr, 0, outputs, 20, 8);
    EXPECT_EQ(0.0f, buffers[0][0]);
    for (int c = 1; c < 16; ++c)
        EXPECT_EQ(1007.0f, buffers[size_t(c)][7]) << "output " << c;
    for (int c = 16; c < 20; ++c) // an output count above 16 is treated as 16
        EXPECT_EQ(-1.0f, buffers[size_t(c)][0]) << "output " << c;
}

TEST(GenericPluginProcess, OutputsWithoutChannelOrProducerAreSilent) {
    struct Case {
        int channels;
        int created;
        bool withSources;
    };
    // The cases are two channels with none created, two created channels without sources, and no
    // channels at all. The 300 samples take two slices, so the silence must cover the second slice
    // as well.
    for (Case c : {Case{2, 0, true}, Case{2, 2, false}, Case{0, 0, true}}) {
        TestPlugin plugin(c.channels, c.created, 256, c.withSources);
        std::vector<float> a(300, -1.0f), b(300, -1.0f);
        float* outputs[] = {a.data(), b.data()};
        plugin.process(nullptr, 0, outputs, 2, 300);
        for (int i = 0; i < 300; ++i) {
            ASSERT_EQ(0.0f, a[size_t(i)]) << c.channels << "/" << c.created;
            ASSERT_EQ(0.0f, b[size_t(i)]) << c.channels << "/" << c.created;
        }
    }
}

// A channel whose output is its own host input, to see which buffer each input reads.
class PassThroughPlugin : public TestPlugin {
public:
    // No sources are requested here, because each channel's output is replaced by its host input.
    explicit PassThroughPlugin(int channels) : TestPlugin(channels, -1, 256, false) {
        for (Channel* channel : channelObjects)
            channel->setOutput(channel->getHostInput());
    }
};

TEST(GenericPluginProcess, InputsReadOnlyWhatTheHostPasses) {
    PassThroughPlugin plugin(3);
    std::vector<float> in0(10, 1.0f), in1(10, 2.0f);
    float* inputs[] = {in0.data(), in1.data()};
    std::vector<std::vector<float>> out(3, std::vector<float>(10, -1.0f));
    float* outputs[] = {out[0].data(), out[1].data(), out[2].data()};
    plugin.process(inputs, 2, outputs, 3, 10);
    EXPECT_EQ(1.0f, out[0][9]);
    EXPECT_EQ(2.0f, out[1][9]);
    EXPECT_EQ(0.0f, out[2][9]); // the host passed no third input
    // A null input array wins over the count of 5: the inputs read as silence and nothing is
    // dereferenced.
    plugin.process(nullptr, 5, outputs, 3, 10);
    EXPECT_EQ(0.0f, out[0][0]);
}

TEST(GenericPluginProcess, SideChainInputsFollowTheMainInputs) {
    PassThroughPlugin plugin(2);
    plugin.sideChain = true;
    // This replaces the host inputs wired by the constructor. With two channels, host buffers 0
    // and 1 are the main inputs and 2 and 3 the side chains, so channel 0 reads the value 3 and
    // channel 1 the value 4.
    for (GenericPlugin::Channel* channel : plugin.channelObjects)
        channel->setOutput(channel->getSideChainInput());
    std::vector<float> in[4] = {std::vector<float>(4, 1), std::vector<float>(4, 2),
                                std::vector<float>(4, 3), std::vector<float>(4, 4)};
    float* inputs[] = {in[0].data(), in[1].data(), in[2].data(), in[3].data()};
    std::vector<float> a(4), b(4);
    float* outputs[] = {a.data(), b.data()};
    plugin.process(inputs, 4, outputs, 2, 4);
    EXPECT_EQ(3.0f, a[3]);
    EXPECT_EQ(4.0f, b[3]);
}

TEST(GenericPluginProcess, WithoutAudioInputNoBufferIsHandedOn) {
    PassThroughPlugin plugin(1);
    plugin.type = 0;
    std::vector<float> in(4, 5.0f), out(4, -1.0f);
    float* inputs[] = {in.data()};
    float* outputs[] = {out.data()};
    plugin.process(inputs, 1, outputs, 1, 4);
    // The host did pass a buffer of 5.0, yet the input holds no samples after process and the
    // output is silent.
    EXPECT_EQ(0, plugin.channelObjects[0]->getHostInput()->getRemainingCount());
    EXPECT_EQ(0.0f, out[3]);
}

TEST(GenericPluginProcess, MidiStateDropsMessages) {
    TestPlugin plugin(1);
    RecordingListener listener;
    plugin.setListener(&listener);
    plugin.setMidiState(GenericPlugin::MidiState(1));
    plugin.receiveMidiMessage({0x90, 1, 1, 0});
    // Even with no outputs and zero samples, process decodes the queue, so an empty log shows that
    // the message was dropped on arrival. It is not kept for later either: after the state changes
    // back, only D2 appears.
    plugin.process(nullptr, 0, nullptr, 0, 0);
    EXPECT_TRUE(listener.events.empty());
    EXPECT_EQ("", join(plugin.log));
    plugin.setMidiState(GenericPlugin::MidiState(0));
    plugin.receiveMidiMessage({0x90, 2, 1, 0});
    plugin.process(nullptr, 0, nullptr, 0, 0);
    EXPECT_EQ(1u, listener.events.size());
    EXPECT_EQ("D2", join(plugin.log));
    plugin.setListener(nullptr);
}

// A node that asks for a reset while the audio thread is inside process.
class ResettingSource : public wave::Source {
public:
    ResettingSource(GenericPlugin* plugin) : Source(plugin->getEnvironment(), 0), plugin(plugin) {}
    // The flag is cleared before the call, so only one reset is requested even though produce runs
    // again for the second slice.
    void produce(wave::Block*, int, int) override {
        if (resetInside) {
            resetInside = false;
            plugin->reset();
        }
    }
    GenericPlugin* plugin;
    bool resetInside = false;
};

TEST(GenericPluginProcess, ResetInsideProcessWaitsForTheNextProcess) {
    TestPlugin plugin(2);
    ResettingSource resetting(&plugin);
    plugin.channelObjects[1]->setOutput(&resetting);
    std::vector<float> a(300), b(300);
    float* outputs[] = {a.data(), b.data()};
    resetting.resetInside = true;
    plugin.process(nullptr, 0, outputs, 2, 300);
    // No R may appear here, although the reset was requested during the first slice; it runs at
    // the start of the next process, before any samples.
    EXPECT_EQ("S256 S44", join(plugin.log));
    plugin.log.clear();
    plugin.process(nullptr, 0, outputs, 2, 10);
    EXPECT_EQ("R S10", join(plugin.log));
    plugin.log.clear();
    plugin.reset(); // outside process: at once
    EXPECT_EQ("R", join(plugin.log));
    plugin.process(nullptr, 0, outputs, 2, 10);
    // The log was not cleared after the direct reset, so this R is the one already checked above.
    // Process adds only S10, which shows that the reset is not repeated.
    EXPECT_EQ("R S10", join(plugin.log));
}

} // namespace

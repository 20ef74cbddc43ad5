#include "plugin/LimFloatPropPluginParameter.h"
#include "plugin/PropPluginParameter.h"
#include "plugin/support/TestPlugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

using plugin_test::TestPlugin;

namespace {

// Records on the audio thread every value its properties take. The lists are reserved up
// front, so recording does not allocate.
class ValueRecorder : public PropertyOwner {
public:
    ValueRecorder() {
        levels.reserve(100000);
        modes.reserve(100000);
    }
    void propertyChange(const AbstractProperty* property) override {
        if (property == &level)
            levels.push_back(level.get());
        else if (property == &mode)
            modes.push_back(mode.get());
    }
    LimitedProperty<float> level{this, 0, 1e6f, 0};
    Property<int> mode{this, 0};
    std::vector<float> levels;
    std::vector<int> modes;
};

// Called from both threads: counters only.
class CountingAdapter : public GenericPlugin::Adapter {
public:
    void pluginParameterChange(int index) override {
        if (index == -1)
            ++groups;
        else
            ++singles;
    }
    void pluginPresetChange() override {}
    std::atomic<int> groups{0};
    std::atomic<int> singles{0};
};

class CountingListener : public GenericPlugin::Listener {
public:
    void postEvent(int code, int) override {
        if (retired.load())
            ++lateCalls;
        if (code == cEventMidiReceived)
            ++midi;
        else
            ++others;
    }
    std::atomic<bool> retired{false};
    std::atomic<int> lateCalls{0};
    std::atomic<int> midi{0};
    std::atomic<int> others{0};
};

// The main thread sets parameters, some inside grouped updates, and swaps the listener, while
// the audio thread runs process in small blocks. The audio thread sees only values that were
// set, in the order they were set, and the last one wins.
TEST(GenericPluginThreads, ParametersSetWhileTheAudioThreadProcesses) {
    TestPlugin plugin(2, -1, 256, false);
    plugin.receiver()->omni.log = nullptr;
    ValueRecorder recorder;
    LimFloatPropPluginParameter level(&plugin, "Level");
    level.setLimits(0, 1e6f, 0);
    level.addProperty(&recorder.level);
    PropPluginParameter<int> mode(&plugin, "Mode");
    mode.setLimits(0, 1000000, 0);
    mode.addProperty(&recorder.mode);
    for (GenericPlugin::Channel* channel : plugin.channelObjects)
        channel->setOutput(channel->getHostInput());
    CountingAdapter adapter;
    CountingListener first, second;
    plugin.registerPluginAdapter(&adapter);
    plugin.setListener(&first);

    std::atomic<bool> done{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        std::vector<float> in(32, 0.25f), out0(32), out1(32);
        float* inputs[] = {in.data(), in.data()};
        float* outputs[] = {out0.data(), out1.data()};
        while (!done.load()) {
            plugin.receiveMidiMessage({0x90, 60, 100, 7});
            plugin.process(inputs, 2, outputs, 2, 32);
            ++blocks;
        }
    });
    // Both threads really interleave: the setting waits for the audio thread now and then.
    auto waitForBlocks = [&](int count) {
        int target = blocks.load() + count;
        while (blocks.load() < target)
            std::this_thread::yield();
    };
    waitForBlocks(1);

    const int steps = 20000;
    int expectedGroups = 0, expectedSingles = 0;
    CountingListener* current = &first;
    for (int step = 1; step <= steps; ++step) {
        if (step % 3 == 0) {
            plugin.beginParameterUpdate();
            level.setValue(float(step), 0);
            plugin.beginParameterUpdate(); // nested
            mode.setValue(float(step), 1);
            plugin.endParameterUpdate();
            plugin.endParameterUpdate();
            ++expectedGroups;
        } else if (step % 3 == 1) {
            level.setValue(float(step), 0);
            ++expectedSingles;
        } else {
            plugin.beginParameterUpdate(); // a group that changes nothing
            level.setValue(level.getValue(), 0);
            plugin.endParameterUpdate();
        }
        if (step % 500 == 0)
            waitForBlocks(2);
        if (step % 5000 == 0) {
            CountingListener* next = current == &first ? &second : &first;
            next->retired = false;
            plugin.setListener(next);
            current->retired = true; // no post may reach it from now on
            current = next;
        }
    }
    done = true;
    audio.join();
    plugin.process(nullptr, 0, nullptr, 0, 0);
    plugin.setListener(nullptr);

    EXPECT_EQ(expectedGroups, adapter.groups.load());
    EXPECT_EQ(expectedSingles, adapter.singles.load());
    EXPECT_EQ(0, first.lateCalls.load());
    EXPECT_EQ(0, second.lateCalls.load());
    // Every value seen was set (level: steps not divisible by 3 plus groups; mode: multiples of
    // 3), in order, and the last one set is the one that stays.
    ASSERT_FALSE(recorder.levels.empty());
    EXPECT_TRUE(std::is_sorted(recorder.levels.begin(), recorder.levels.end()));
    for (float v : recorder.levels)
        ASSERT_TRUE(v == float(int(v)) && v >= 1 && v <= steps && int(v) % 3 != 2) << v;
    for (int v : recorder.modes)
        ASSERT_TRUE(v % 3 == 0 && v >= 3 && v <= steps) << v;
    EXPECT_TRUE(std::is_sorted(recorder.modes.begin(), recorder.modes.end()));
    EXPECT_EQ(19999.0f, recorder.level.get()); // 20000 % 3 == 2: the last change is 19999
    EXPECT_EQ(19998, recorder.mode.get());
    EXPECT_GT(first.midi.load() + second.midi.load(), 0);
}

TEST(GenericPluginThreads, SetListenerWaitsForAPostInProgress) {
    TestPlugin plugin(1);
    struct SlowListener : GenericPlugin::Listener {
        void postEvent(int, int) override {
            entered = true;
            while (!setListenerCalled.load())
                std::this_thread::yield();
            for (int i = 0; i < 1000; ++i)
                std::this_thread::yield();
            finished = true;
        }
        std::atomic<bool> entered{false}, setListenerCalled{false}, finished{false};
    } listener;
    plugin.setListener(&listener);
    std::thread poster([&] { plugin.notifyGeneralChange(1); });
    while (!listener.entered.load())
        std::this_thread::yield();
    listener.setListenerCalled = true;
    plugin.setListener(nullptr);
    EXPECT_TRUE(listener.finished.load());
    poster.join();
}

// A node whose state the reset clears: a reset racing the audio thread must never touch it
// while process runs.
class StatefulSource : public wave::Source {
public:
    explicit StatefulSource(wave::Environment* env) : Source(env, 0) { enableResetNotifications(); }
    void produce(wave::Block* block, int n, int) override {
        for (int i = 0; i < n; ++i)
            block->getData()[i] = float(phase++ % 100);
    }
    void resetState() override {
        phase = 0;
        ++resets;
    }
    int phase = 0;
    int resets = 0;
};

TEST(GenericPluginThreads, ResetWhileTheAudioThreadProcesses) {
    TestPlugin plugin(1, -1, 256, false);
    plugin.receiver()->omni.log = nullptr;
    StatefulSource source(plugin.getEnvironment());
    plugin.channelObjects[0]->setOutput(&source);
    std::atomic<bool> done{false};
    std::thread audio([&] {
        std::vector<float> out(64);
        float* outputs[] = {out.data()};
        while (!done.load())
            plugin.process(nullptr, 0, outputs, 1, 64);
    });
    for (int i = 0; i < 2000; ++i)
        plugin.reset();
    done = true;
    audio.join();
    plugin.process(nullptr, 0, nullptr, 0, 0); // a reset still pending runs here
    EXPECT_GE(source.resets, 1);
}

} // namespace

/*
 * Checks that the audio path makes no heap allocation once it has warmed up. Four kinds of bound
 * parameter are connected to a small graph, and each step changes parameters as an editor would
 * and then runs the host's part with MIDI and audio. Only the host's part is counted. The final
 * checks show that values and sound really got through, so a count of zero cannot come from a
 * plugin that did nothing.
 */
#include "dsp/graph/FloatParameterSource.h"
#include "plugin/FloatParamPluginParameter.h"
#include "plugin/LimFloatPropPluginParameter.h"
#include "plugin/PropPluginParameter.h"
#include "plugin/ToggleFloatPluginParameter.h"
#include "plugin/support/TestPlugin.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

using plugin_test::TestPlugin;

namespace {

// Counts instead of recording, here and in the two classes below: a vector that grows during a
// block would add the test's own allocations to the result.
class CountingAdapter : public GenericPlugin::Adapter {
public:
    void pluginParameterChange(int) override { ++changes; }
    void pluginPresetChange() override {}
    int changes = 0;
};

class CountingListener : public GenericPlugin::Listener {
public:
    void postEvent(int, int) override { ++events; }
    int events = 0;
};

class CountingOwner : public PropertyOwner {
public:
    void propertyChange(const AbstractProperty*) override { ++changes; }
    int changes = 0;
};

TEST(GenericPluginAllocation, SteadyStateProcessDoesNotAllocate) {
    TestPlugin plugin(2, -1, 256, false);
    // With no log the receiver has nothing to append to while a block is being counted.
    plugin.receiver()->omni.log = nullptr;
    wave::Environment* env = plugin.getEnvironment();

    FloatParameterBus level(env, 0);
    FloatParamPluginParameter levelParameter(&plugin, "Level");
    levelParameter.addParameter(&level);
    CountingOwner owner;
    Property<int> mode(&owner, 0);
    PropPluginParameter<int> modeParameter(&plugin, "Mode");
    modeParameter.setLimits(0, 3, 0);
    modeParameter.addProperty(&mode);
    LimitedProperty<float> time(&owner, 0, 100, 0);
    LimFloatPropPluginParameter timeParameter(&plugin, "Time");
    timeParameter.transform.setRange(0, 100);
    timeParameter.addProperty(&time);
    FloatParameter gain(env, 0);
    ToggleFloatPluginParameter<bool> switchParameter(&plugin, "Switch");
    switchParameter.setLimits(false, true, false);
    switchParameter.addParameter(&gain);
    plugin.channelObjects[0]->setOutput(level.getOutput());
    // Hands the host input straight to the output, so the second channel has a known result of
    // -0.5.
    plugin.channelObjects[1]->setOutput(plugin.channelObjects[1]->getHostInput());
    plugin.updateParameters();
    // Sends decoded controller messages to the level parameter, so that a parameter is also
    // changed from inside the block.
    plugin.receiver()->omni.controllerTarget = levelParameter.getIndex();

    CountingAdapter adapter;
    CountingListener listener;
    plugin.registerPluginAdapter(&adapter);
    plugin.setListener(&listener);

    std::vector<float> in0(600, 0.5f), in1(600, -0.5f), out0(600), out1(600), out2(600);
    float* inputs[] = {in0.data(), in1.data()};
    float* outputs[] = {out0.data(), out1.data(), out2.data()};
    auto block = [&](int step) {
        // The host's part of the audio thread: MIDI first, then process.
        plugin.sync(120.0f, float(step));
        plugin.receiveMidiMessage({0x90, uint8_t(60 + step % 12), 100, 100});
        plugin.receiveMidiMessage({0xB0, 7, uint8_t(step % 128), 300});
        plugin.receiveMidiMessage({0x80, uint8_t(60 + step % 12), 0, 700});
        plugin.process(inputs, 2, outputs, 3, 600);
    };
    // Two changes in a group and one outside it, so both ways of passing on a change are used.
    auto change = [&](int step) {
        plugin.beginParameterUpdate();
        modeParameter.setValue(float(step % 4), 0);
        timeParameter.setValue(float(step % 10) / 10.0f, 0);
        plugin.endParameterUpdate();
        switchParameter.setValue(float(step % 2), 1);
    };
    // The first eight steps are not counted; buffers and queues may grow to their working size
    // here.
    for (int step = 0; step < 8; ++step) {
        change(step);
        block(step);
    }

    long allocations = 0;
    for (int step = 8; step < 200; ++step) {
        // Runs before counting starts, so whatever the editor's side allocates is left out.
        change(step);
        allocation_counter::start();
        block(step);
        allocations += allocation_counter::stop();
    }
    EXPECT_EQ(0, allocations);
    // The blocks really ran: the controller moved the level, the values reached the graph.
    EXPECT_NEAR(float(199 % 128) / 127.0f, levelParameter.getValue(), 1e-6f);
    // The last step is 199: the mode is 199 % 4 = 3, the time is 9 / 10 of 100 = 90, and the
    // switch is on.
    EXPECT_EQ(199 % 4, mode.get());
    EXPECT_NEAR(90.0f, time.get(), 1e-4f);
    EXPECT_EQ(1.0f, gain.getTarget());
    EXPECT_EQ(-0.5f, out1[599]);
    EXPECT_EQ(-0.5f, out2[599]);
    EXPECT_GT(owner.changes, 100);
    EXPECT_GT(listener.events, 500);

    // The counter itself sees what it must.
    allocation_counter::start();
    // Allocates on purpose. A counter that never counted would let the test above pass.
    std::vector<int>* probe = new std::vector<int>(10);
    delete probe;
    EXPECT_GE(allocation_counter::stop(), 1);
    // The listener was declared after the plugin and is destroyed first, so the plugin must not
    // keep pointing at it.
    plugin.setListener(nullptr);
}

} // namespace

/*
 * Follows a parameter change from setValue to everyone who hears of it. A change marks the preset
 * as modified, queues the value for the engine side, and tells the listener and, unless the host
 * made it, the adapter. The next process call drains the queue through updateValue. A group holds
 * the notices back until its outermost end and then sends a single one with index -1.
 */
#include "plugin/FloatPluginParameter.h"
#include "plugin/GenericPlugin.h"
#include "plugin/PresetContext.h"
#include "plugin/support/TestPlugin.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

using plugin_test::join;
using plugin_test::RecordingAdapter;
using plugin_test::RecordingListener;
using plugin_test::TestPlugin;

namespace {

// Logs each engine-side update into the plugin's log as U<index>=<value>.
class LoggedParameter : public FloatPluginParameter {
public:
    LoggedParameter(TestPlugin* plugin, const char* name)
        : FloatPluginParameter(plugin, name), plugin(plugin) {}
    void updateValue(float natural) override {
        char text[32];
        std::snprintf(text, sizeof text, "U%d=%g", getIndex(), double(natural));
        plugin->log.push_back(text);
    }
    TestPlugin* plugin;
};

// A plugin with two parameters and recorders for both notice paths. The plugin is declared first
// because the parameters are constructed with a pointer to it. They are created in order, which
// gives p0 index 0 and p1 index 1.
struct Engine {
    Engine() : p0(&plugin, "P0"), p1(&plugin, "P1") {
        plugin.logParameterChanges = true;
        plugin.registerPluginAdapter(&adapter);
        plugin.setListener(&listener);
    }
    // The listener member is destroyed before the plugin, so it has to be detached here.
    ~Engine() { plugin.setListener(nullptr); }
    // What reached the engine side: the queue drained by process.
    std::string drained() {
        // Clearing first drops entries from the setup. Zero frames and no buffers are enough,
        // since the queue is drained even when there is no audio to make.
        plugin.log.clear();
        plugin.process(nullptr, 0, nullptr, 0, 0);
        return join(plugin.log);
    }
    TestPlugin plugin{1};
    LoggedParameter p0;
    LoggedParameter p1;
    RecordingAdapter adapter;
    RecordingListener listener;
};

using Events = std::vector<std::pair<int, int>>;
constexpr int P = cEventParameterChange;

struct PathCase {
    const char* name;
    std::function<void(Engine&)> action;
    // Expected log after draining: each change gives U with index and value from the parameter,
    // then P with the index from the plugin.
    const char* queue;
    bool modified;
    // Indices the adapter was told, where -1 stands for a whole group.
    std::vector<int> adapter;
    Events events;
};

TEST(GenericPluginParameters, ParameterChangePath) {
    const PathCase cases[] = {
        {"single change",
         [](Engine& e) { e.p0.setValue(0.5f, 0); },
         "U0=0.5 P0",
         true,
         {0},
         {{P, 0}}},
        {"from the host",
         [](Engine& e) { e.p0.setValue(0.5f, 1); },
         "U0=0.5 P0",
         true,
         {},
         {{P, 0}}},
        {"unchanged", [](Engine& e) { e.p0.setValue(0.0f, 0); }, "", false, {}, {}},
        {"changed twice",
         [](Engine& e) {
             e.p0.setValue(0.5f, 0);
             // Changes to the same parameter are not merged; the engine side sees both values in
             // order.
             e.p0.setValue(0.75f, 0);
         },
         "U0=0.5 P0 U0=0.75 P0",
         true,
         {0, 0},
         {{P, 0}, {P, 0}}},
        {"group of two",
         [](Engine& e) {
             e.plugin.beginParameterUpdate();
             e.p0.setValue(0.5f, 0);
             e.p1.setValue(0.25f, 0);
             e.plugin.endParameterUpdate();
         },
         "U0=0.5 P0 U1=0.25 P1",
         true,
         {-1},
         {{P, -1}}},
        {"group without change",
         [](Engine& e) {
             e.plugin.beginParameterUpdate();
             // Sets the value it already holds, so the group has nothing to report and ends
             // silently.
             e.p0.setValue(0.0f, 0);
             e.plugin.endParameterUpdate();
         },
         "",
         false,
         {},
         {}},
        {"nested groups",
         [](Engine& e) {
             e.plugin.beginParameterUpdate();
             e.plugin.beginParameterUpdate();
             e.p0.setValue(0.5f, 0);
             // Closes the inner group only, so the next change still belongs to the outer one and
             // shares its single notice.
             e.plugin.endParameterUpdate();
             e.p1.setValue(0.5f, 0);
             e.plugin.endParameterUpdate();
         },
         "U0=0.5 P0 U1=0.5 P1",
         true,
         {-1},
         {{P, -1}}},
        {"host change in a group",
         [](Engine& e) {
             e.plugin.beginParameterUpdate();
             // On its own, a change with flag 1 is not reported to the adapter. Within a group it
             // counts like the others, so the adapter does get -1.
             e.p0.setValue(0.5f, 1);
             e.plugin.endParameterUpdate();
         },
         "U0=0.5 P0",
         true,
         {-1},
         {{P, -1}}},
        {"two groups, then a single change",
         [](Engine& e) {
             for (LoggedParameter* p : {&e.p0, &e.p1}) {
                 e.plugin.beginParameterUpdate();
                 p->setValue(0.5f, 0);
                 e.plugin.endParameterUpdate();
             }
             // Outside a group again, so this change is reported under its own index.
             e.p1.setValue(1.0f, 0);
         },
         "U0=0.5 P0 U1=0.5 P1 U1=1 P1",
         true,
         {-1, -1, 1},
         {{P, -1}, {P, -1}, {P, 1}}},
    };
    for (const PathCase& c : cases) {
        Engine e;
        c.action(e);
        EXPECT_EQ(c.modified, e.plugin.getPresetContext()->modified.get()) << c.name;
        EXPECT_EQ(c.adapter, e.adapter.changes) << c.name;
        EXPECT_EQ(c.events, e.listener.events) << c.name;
        // Checked last because it runs process; the checks above see what the action did by
        // itself.
        EXPECT_EQ(c.queue, e.drained()) << c.name;
    }
}

TEST(GenericPluginParameters, GroupTellsNobodyUntilTheOutermostCloses) {
    Engine e;
    e.plugin.beginParameterUpdate();
    e.plugin.beginParameterUpdate();
    e.p0.setValue(0.5f, 0);
    e.p1.setValue(0.5f, 0);
    e.plugin.endParameterUpdate();
    EXPECT_TRUE(e.adapter.changes.empty());
    EXPECT_TRUE(e.listener.events.empty());
    // The preset is marked at once, although no one has been told yet.
    EXPECT_TRUE(e.plugin.getPresetContext()->modified.get());
    e.plugin.endParameterUpdate();
    EXPECT_EQ(std::vector<int>{-1}, e.adapter.changes);
}

TEST(GenericPluginParameters, UnknownOrHugeIndicesAreIgnored) {
    Engine e;
    // 2 is the first index past the two parameters, and 0x100000 is where virtual parameters
    // begin, of which there are none here. The extreme values would expose arithmetic that
    // overflows on the index.
    for (int index : {2, -1, 12345, INT_MAX, INT_MIN, 0x100000})
        e.plugin.handleParameterChange(index, 1.0f, 1);
    EXPECT_EQ("", e.drained());
    e.plugin.getPresetContext()->modified = false;
    e.listener.events.clear();
    for (int index : {2, -1, INT_MAX, INT_MIN, 0x100000, 0x7FFFFFFF})
        e.plugin.receiveMidiParameterMessage(index, 0.5f);
    EXPECT_FALSE(e.plugin.getPresetContext()->modified.get());
    EXPECT_TRUE(e.listener.events.empty());
    EXPECT_EQ(nullptr, e.plugin.getParameter(INT_MIN));
}

TEST(GenericPluginParameters, MidiParameterMessageSetsTheNaturalValue) {
    Engine e;
    e.p1.setLimits(0, 10, 0);
    // Clears what setting the limits may have caused, so that only the message is judged.
    e.adapter.changes.clear();
    e.plugin.getPresetContext()->modified = false;
    // The message carries a normalised value: 0.3 of the limits 0..10 is 3.
    e.plugin.receiveMidiParameterMessage(1, 0.3f);
    EXPECT_FLOAT_EQ(3.0f, e.p1.getValue());
    EXPECT_EQ(std::vector<int>{1}, e.adapter.changes); // flags 0: the host is told
    EXPECT_TRUE(e.plugin.getPresetContext()->modified.get());
}

TEST(GenericPluginParameters, DecodedControllerReachesTheEngineAtTheNextProcess) {
    Engine e;
    e.plugin.receiver()->omni.controllerTarget = 0;
    e.plugin.receiveMidiMessage({0xB0, 7, 127, 0});
    e.plugin.log.clear();
    float out[4];
    float* outputs[] = {out};
    e.plugin.process(nullptr, 0, outputs, 1, 4);
    EXPECT_EQ(1.0f, e.p0.getValue());
    // The controller is decoded during this call, before its slice of four frames, and the
    // parameter has its new value at once. The engine side gets it from the queue only in the next
    // call, hence no U entry here.
    EXPECT_EQ("D7 S4", join(e.plugin.log)); // decoded before the slice, not yet applied
    EXPECT_EQ("U0=1 P0", e.drained());
}

TEST(GenericPluginParameters, UpdateParametersPushesEveryValueInIndexOrder) {
    Engine e;
    e.p0.setValue(0.25f, 0);
    e.plugin.log.clear();
    // Pushes every parameter whether it changed or not, so p1 appears with its untouched 0.
    e.plugin.updateParameters();
    EXPECT_EQ("U0=0.25 P0 U1=0 P1", join(e.plugin.log));
}

TEST(GenericPluginParameters, ListenerEventsAndLearning) {
    Engine e;
    e.plugin.notifyGeneralChange(3);
    e.plugin.learnMidi(1);
    e.plugin.learnMidi(-1);
    // Learning goes to the receiver and causes no listener event, so the general change is the
    // only entry.
    EXPECT_EQ((Events{{cEventGeneralChange, 3}}), e.listener.events);
    EXPECT_EQ((std::vector<int>{1, -1}), e.plugin.receiver()->learned);
    e.plugin.setListener(nullptr);
    e.plugin.notifyGeneralChange(1);
    e.p0.setValue(1.0f, 0);
    // Neither call after the listener was detached has added an event.
    EXPECT_EQ(1u, e.listener.events.size());
}

TEST(GenericPluginParameters, ChangesBeforeInitializeOnlyQueue) {
    struct Early : GenericPlugin {
        // Setting the limits moves the value from 0 to 1 while the plugin is still being
        // constructed, so the change arrives before initialize.
        Early() : GenericPlugin(1), p(this, "P") { p.setLimits(0, 2, 1); }
        std::string getIdentifier() const override { return "EARL"; }
        // Runs before the members are destroyed, so the parameter still exists during finalize.
        ~Early() override { finalize(); }
        FloatPluginParameter p;
    };
    Early early;
    early.initialize("Early", 256);
    // The early change keeps its value but must not make a new plugin look edited.
    EXPECT_FALSE(early.getPresetContext()->modified.get());
    EXPECT_EQ(1.0f, early.p.getValue());
}

} // namespace

/*
 * Provides a small engine that passes audio through and records what the adapter does to it,
 * together with the scope that makes the adapter build it. The scope stores the options and
 * installs a factory, which reads them each time an engine is made. Counters and last values are
 * atomic, so a test can read them while another thread renders.
 */
#include "host/support/HostTestEngine.h"

#include "host/rtas/DigiPluginAdapter.h"
#include "host/rtas/EngineFactory.h"

#include <stdexcept>
#include <thread>

namespace host_test {
namespace {

// The factory function takes no arguments, so the options reach it through this variable.
EngineOptions nextOptions;
// Starts as the id of no thread, so resets count as off the render thread until setRenderThread is
// called.
std::atomic<std::thread::id> renderThread{};

GenericPlugin* makeTestEngine() {
    return new TestEngine(nextOptions);
}

} // namespace

TestEngine::TestEngine(const EngineOptions& engineOptions)
    : GenericPlugin(engineOptions.channels), options(engineOptions), level(this, "Level"),
      pan(this, "Pan"), time(this, "Time"), gain(this, "Gain"), slope(this, "Slope"),
      mode(this, "Mode"), enabled(this, "Enabled") {
    // Thrown before initialize, and a constructor that throws never runs its destructor, so
    // finalize is not called for this engine.
    if (options.failToConstruct)
        throw std::runtime_error("Resource not found");
    level.setLimits(0.0f, 1.0f, 0.5f);
    pan.setLimits(-1.0f, 1.0f, 0.0f);
    time.setLimits(10.0f, 5000.0f, 350.0f);
    gain.setLimits(-36.0f, 36.0f, 0.0f);
    slope.setLimits(1, 3, 2);
    // One name per value from the minimum up: 1 is 12dB, 2 is 24dB, 3 is 48dB.
    slope.setValueNames("12dB,24dB,48dB");
    mode.setLimits(0, 4, 0);
    enabled.setLimits(false, true, true);
    enabled.setValueNames("Off,On");
    initialize("HostTest", 256);
    for (int i = 0; i < options.channels; ++i) {
        Channel* channel = new Channel(this);
        // Output and host input are the same buffer, which makes the channel a pass-through
        // without any processing.
        channel->setOutput(channel->getHostInput());
        channelObjects.push_back(channel);
    }
}

TestEngine::~TestEngine() {
    // The engine owns its channels and deletes them before finalize.
    for (Channel* channel : channelObjects)
        delete channel;
    finalize();
}

void TestEngine::reset() {
    resetOnRenderThread.store(std::this_thread::get_id() == renderThread.load());
    ++resets;
    GenericPlugin::reset();
}

// Only records the call; the count tells a repeated sync with equal values from none.
void TestEngine::sync(float tempo, float position) {
    syncedTempo.store(tempo);
    syncedPosition.store(position);
    ++syncs;
}

void TestEngine::parameterChange(int index) {
    ++appliedChanges;
    GenericPlugin::parameterChange(index);
}

TestEngineScope::TestEngineScope(const EngineOptions& options) {
    nextOptions = options;
    setEngineFactory(makeTestEngine);
}

TestEngineScope::~TestEngineScope() {
    setEngineFactory(nullptr);
}

DigiPluginAdapter* adapterOf(CEffectProcess* process) {
    return dynamic_cast<DigiPluginAdapter*>(process);
}

TestEngine* engineOf(CEffectProcess* process) {
    DigiPluginAdapter* adapter = adapterOf(process);
    return adapter ? dynamic_cast<TestEngine*>(adapter->getPlugin()) : nullptr;
}

void setRenderThread() {
    renderThread.store(std::this_thread::get_id());
}

} // namespace host_test

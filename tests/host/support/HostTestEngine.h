#pragma once

#include "plugin/FloatPluginParameter.h"
#include "plugin/GenericPlugin.h"
#include "plugin/IndexedPluginParameter.h"

#include <atomic>
#include <string>
#include <vector>

class CEffectGroup;
class CEffectProcess;
class DigiPluginAdapter;
class DigiPluginGroup;

namespace host_test {

// What the next test engine looks like.
struct EngineOptions {
    std::string identifier = "QTst";
    int channels = 2;
    int type = 1; // 1: with audio input
    int category = 3;
    bool sideChain = false;
    bool failToConstruct = false;
};

// A small engine for the adapter tests: each channel passes its host input through, and a
// handful of float and list parameters stand in for the product's.
class TestEngine : public GenericPlugin {
public:
    static constexpr int cEditorWidth = 320;
    static constexpr int cEditorHeight = 200;

    explicit TestEngine(const EngineOptions& options);
    ~TestEngine() override;

    std::string getIdentifier() const override { return options.identifier; }
    int getCategory() const override { return options.category; }
    int getType() const override { return options.type; }
    bool hasSideChain() const override { return options.sideChain; }
    int getInterfaceWidth() const override { return cEditorWidth; }
    int getInterfaceHeight() const override { return cEditorHeight; }
    void reset() override;
    void sync(float tempo, float position) override;
    void parameterChange(int index) override;

    EngineOptions options;
    FloatPluginParameter level;        // 0 .. 1
    FloatPluginParameter pan;          // -1 .. 1
    FloatPluginParameter time;         // 10 .. 5000
    FloatPluginParameter gain;         // -36 .. 36
    IndexedPluginParameter<int> slope; // 1 .. 3: "12dB", "24dB", "48dB"
    IndexedPluginParameter<int> mode;  // 0 .. 4, shown as numbers
    IndexedPluginParameter<bool> enabled;
    std::vector<Channel*> channelObjects;
    std::atomic<int> resets{0};
    // What the render call handed over last, and how many parameter changes reached the audio
    // thread.
    std::atomic<float> syncedTempo{-1.0f};
    std::atomic<float> syncedPosition{-1.0f};
    std::atomic<int> syncs{0};
    std::atomic<int> appliedChanges{0};
    // The thread of the last reset, to tell the render call's from the control update's.
    std::atomic<bool> resetOnRenderThread{false};
};

constexpr int cTestParameterCount = 7;

// Installs the engine factory of the adapter with these options (and restores the product's
// engine when it goes).
class TestEngineScope {
public:
    explicit TestEngineScope(const EngineOptions& options = EngineOptions());
    ~TestEngineScope();
    TestEngineScope(const TestEngineScope&) = delete;
    TestEngineScope& operator=(const TestEngineScope&) = delete;
};

// The engine of a process made by the adapter.
TestEngine* engineOf(CEffectProcess* process);
DigiPluginAdapter* adapterOf(CEffectProcess* process);

// Marks the calling thread as the render thread for resetOnRenderThread.
void setRenderThread();

} // namespace host_test

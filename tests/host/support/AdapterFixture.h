#pragma once

#include "host/rtas/DigiPluginAdapter.h"
#include "host/rtas/DigiPluginGroup.h"
#include "host/support/HostTestEngine.h"
#include "hostsdk/plugin/ProcessHost.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace host_test {

// Records what a process tells its host: "T<control>", "R<control>", "C<control>".
class RecordingHostListener : public hostsdk::HostListener {
public:
    void ControlTouched(int32_t control) override { add("T" + std::to_string(control)); }
    void ControlReleased(int32_t control) override { add("R" + std::to_string(control)); }
    void ControlChanged(int32_t control, int32_t value) override {
        add("C" + std::to_string(control));
        std::lock_guard<std::mutex> lock(mutex);
        values.push_back(value);
        if (onChange)
            onChange(control);
    }

    std::vector<std::string> take() {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> taken;
        taken.swap(events);
        return taken;
    }

    std::function<void(int32_t)> onChange;
    std::vector<int32_t> values;

private:
    void add(const std::string& event) {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(event);
    }

    std::mutex mutex;
    std::vector<std::string> events;
};

// One process of a group made on the test engine, reached both as the host reaches it and
// from inside.
struct Instance {
    hostsdk::ProcessHost* host = nullptr; // owns the process
    CEffectProcess* process = nullptr;
    DigiPluginAdapter* adapter = nullptr;
    TestEngine* engine = nullptr;
};

class AdapterFixture : public ::testing::Test {
protected:
    explicit AdapterFixture(const EngineOptions& options = EngineOptions());
    ~AdapterFixture() override;

    Instance make(OSType typeID = fourCharCode("QTst"), int32_t flags = 0);
    void release(Instance& instance);

    // The control value for a value of parameter n, and back.
    int32_t controlValueOf(const Instance& instance, int parameter, float value) const;
    // A block of n samples through a process; returns the result code.
    int32_t render(const Instance& instance, std::vector<std::vector<float>>& inputs,
                   std::vector<std::vector<float>>& outputs, int frames);

    // A home and an empty bundle of each test's own, so that no preset, preference or MIDI map
    // another test left, and no bundle it registered (the product's, with its factory presets),
    // changes what this one finds; made before the group and removed after it.
    TemporaryHome home;
    TemporaryBundle bundle{home.path("Test.bundle")};
    TestEngineScope scope;
    std::unique_ptr<DigiPluginGroup> group;
    std::vector<Instance> instances;
};

} // namespace host_test

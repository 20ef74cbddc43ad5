#pragma once

// The product editor on the offscreen user interface, with the product engine behind the host
// adapter and the host-library stand-in, reading the skins of the built bundle: every edit of
// the editor goes through the host and comes back as a parameter change.

#include "editor/DuskvaleInterface.h"
#include "gui/offscreen/OffscreenInterface.h"
#include "hostsdk/HostInterface.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class DigiPluginAdapter;
class DigiPluginGroup;

namespace hostsdk {
class ProcessHost;
} // namespace hostsdk

namespace editor_test {

// The built bundle (its path comes from the build).
std::string builtBundlePath();

// Registers the built bundle as the module while it lives; the previous one comes back after.
class BuiltBundleScope {
public:
    BuiltBundleScope();
    ~BuiltBundleScope();
    BuiltBundleScope(const BuiltBundleScope&) = delete;
    BuiltBundleScope& operator=(const BuiltBundleScope&) = delete;

private:
    void* previous;
};

// Records what the process tells its host: "T<control>", "R<control>", "C<control>", with the
// engine's value of the parameter at the moment the host heard of the change.
class HostRecorder : public hostsdk::HostListener {
public:
    void ControlTouched(int32_t control) override;
    void ControlReleased(int32_t control) override;
    void ControlChanged(int32_t control, int32_t value) override;
    std::vector<std::string> take();

    GenericPlugin* engine = nullptr;
    std::vector<std::string> events;
    std::vector<float> valuesBefore; // the parameter's value when each change arrived
};

class ProductEditorTest : public ::testing::Test {
protected:
    ProductEditorTest();
    ~ProductEditorTest() override;

    void openEditor();
    void closeEditor();
    // Lets the event timer deliver what the engine posted.
    void deliver() { ui->advanceTime(50); }

    AbstractPluginParameter& parameter(const std::string& name) const;
    int indexOf(const std::string& name) const { return parameter(name).getIndex(); }
    static std::string control(int index) { return std::to_string(index + 2); }
    // Sets the parameter as host automation does, through its control.
    void automate(const std::string& name, float value);
    gui::ValueEditor* controlOf(const std::string& name) const;
    // The window rectangle of a control, wherever its parent is.
    static gui::Rect windowRect(gui::Control* control);
    static gui::Point centreOf(gui::Control* control);

    BuiltBundleScope bundleScope;
    std::unique_ptr<DigiPluginGroup> group;
    hostsdk::ProcessHost* host = nullptr;
    DigiPluginAdapter* adapter = nullptr;
    DuskvalePlugin* engine = nullptr;
    HostRecorder recorder;
    gui::OffscreenInterface* ui = nullptr; // owned by the editor
    std::unique_ptr<DuskvaleInterface> editor;
};

} // namespace editor_test

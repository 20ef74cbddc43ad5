/*
 * Runs the product's editor offscreen against an engine that sits behind a plug-in process and its
 * host. Construction goes from group to process to host, then takes the adapter and engine out of
 * the process; the destructor works backwards, editor first. automate() goes through the host, and
 * HostRecorder notes what the host hears. Control numbers are parameter indices plus 2 throughout.
 */
#include "editor/support/ProductEditorFixture.h"

#include "editor/PluginInterfaceFactory.h"
#include "foundation/System.h"
#include "gui/ValueEditor.h"
#include "host/rtas/DigiPluginAdapter.h"
#include "host/rtas/DigiPluginGroup.h"
#include "hostsdk/plugin/EffectType.h"
#include "hostsdk/plugin/PluginControls.h"
#include "hostsdk/plugin/ProcessHost.h"
#include "plugin/GenericPluginSettings.h"

#include <stdexcept>

#ifndef DUSKVALE_BUNDLE
#error "DUSKVALE_BUNDLE names the built bundle"
#endif

namespace editor_test {

std::string builtBundlePath() {
    return DUSKVALE_BUNDLE;
}

BuiltBundleScope::BuiltBundleScope() : previous(getModuleInstance()) {
    // Static, so the pointer handed over stays valid after the scope has ended.
    static const std::string path = DUSKVALE_BUNDLE;
    registerModuleInstance(const_cast<char*>(path.c_str()));
}

BuiltBundleScope::~BuiltBundleScope() {
    registerModuleInstance(previous);
}

void HostRecorder::ControlTouched(int32_t control) {
    events.push_back("T" + std::to_string(control));
}

void HostRecorder::ControlReleased(int32_t control) {
    events.push_back("R" + std::to_string(control));
}

void HostRecorder::ControlChanged(int32_t control, int32_t) {
    events.push_back("C" + std::to_string(control));
    // Control 2 is parameter 0. One value is stored for each C event and none for T or R, so the
    // k-th value belongs to the k-th C event; take() empties both lists together to keep that
    // match.
    AbstractPluginParameter* p = engine ? engine->getParameter(control - 2) : nullptr;
    valuesBefore.push_back(p ? p->getValue() : 0.0f);
}

std::vector<std::string> HostRecorder::take() {
    std::vector<std::string> taken;
    taken.swap(events);
    valuesBefore.clear();
    return taken;
}

ProductEditorTest::ProductEditorTest() {
    group = std::make_unique<DigiPluginGroup>();
    group->Initialize();
    CEffectProcess* process = group->FindEffectType(fourCharCode("QDsk"))->CreateProcess(0);
    host = hostsdk::createProcessHost(process, nullptr);
    adapter = dynamic_cast<DigiPluginAdapter*>(process);
    engine = dynamic_cast<DuskvalePlugin*>(adapter->getPlugin());
    // Set before the listener is attached, so the first change heard can already be looked up.
    recorder.engine = engine;
    host->SetListener(&recorder);
    GenericPlugin::sSettings->showWelcomeHint = false;
    openEditor();
}

ProductEditorTest::~ProductEditorTest() {
    closeEditor();
    host->SetListener(nullptr);
    host->Release();
    group.reset();
}

void ProductEditorTest::openEditor() {
    auto* made = new gui::OffscreenInterface(gui::Rect(0, 0, 640, 513));
    // The editor owns the user interface from here on, also when it fails to open.
    editor.reset(
        static_cast<DuskvaleInterface*>(createPluginInterfaceInstance(made, engine, adapter)));
    ui = made;
}

void ProductEditorTest::closeEditor() {
    editor.reset();
    ui = nullptr;
}

AbstractPluginParameter& ProductEditorTest::parameter(const std::string& name) const {
    for (int i = 0; i < engine->getNumParameters(); ++i)
        if (engine->getParameter(i)->getName() == name)
            return *engine->getParameter(i);
    // A wrong name throws instead of giving null, so callers can use the reference unchecked.
    throw std::invalid_argument("no parameter " + name);
}

void ProductEditorTest::automate(const std::string& name, float value) {
    AbstractPluginParameter& p = parameter(name);
    const int32_t id = p.getIndex() + 2;
    CPluginControl* c = adapter->GetControl(id);
    int32_t controlValue = 0;
    // A linear control converts the value itself, a discrete one the number of steps above the
    // minimum: value 3 in a range that starts at 1 is passed as 2.
    if (auto* linear = dynamic_cast<CPluginControl_Linear*>(c))
        controlValue = int32_t(linear->ConvertContinuousToControl(value));
    else if (auto* discrete = dynamic_cast<CPluginControl_Discrete*>(c))
        controlValue = int32_t(discrete->ConvertDiscreteToControl(long(value - p.getMin())));
    else
        throw std::invalid_argument("no control for " + name);
    // ASSERT_EQ returns from this function only; the calling test goes on with the failure noted.
    ASSERT_EQ(noErr, host->SetControlValue(id, controlValue));
}

gui::ValueEditor* ProductEditorTest::controlOf(const std::string& name) const {
    return editor->getControl(parameter(name));
}

gui::Rect ProductEditorTest::windowRect(gui::Control* control) {
    // The bounds give only the size; the place comes from the global position.
    gui::Point p = control->getGlobalPosition();
    gui::Rect r = control->bounds.get();
    return gui::Rect(p, r.getWidth(), r.getHeight());
}

gui::Point ProductEditorTest::centreOf(gui::Control* control) {
    gui::Rect r = windowRect(control);
    return gui::Point(r.left + r.getWidth() / 2, r.top + r.getHeight() / 2);
}

} // namespace editor_test

/*
 * Checks how engine parameters appear to the host as controls and how values travel between the
 * two. Control 1 is the bypass and parameter n is control n + 2, so the tests keep converting
 * between these numberings. A host update goes straight to the parameter, an editor edit goes to
 * the host first and returns as an update, and an engine change sets the control. A recording
 * listener notes touches, changes and releases as T, C and R with the control number, so order and
 * count are checked as well as values.
 */
#include "host/support/AdapterFixture.h"

#include "host/rtas/DigiViewAdapter.h"
#include "hostsdk/plugin/PlugInViews.h"
#include "plugin/PresetContext.h"
#include "plugin/presets/Preset.h"
#include "plugin/presets/PresetManager.h"

#include <bit>
#include <filesystem>

using namespace host_test;

namespace {

using AdapterControls = AdapterFixture;

// Control numbers start at 1 and the bypass takes the first, which is why the count is one more
// than the parameters and the loop below adds 2 to each index.
TEST_F(AdapterControls, TheBypassComesFirstThenOneControlPerParameter) {
    Instance a = make();
    ASSERT_NE(a.engine, nullptr);
    ASSERT_EQ(a.host->GetNumControls(), cTestParameterCount + 1);
    EXPECT_EQ(a.host->GetMasterBypassControl(), 1);

    hostsdk::ControlInfo info{};
    ASSERT_EQ(a.host->GetControlInfo(1, &info), noErr);
    EXPECT_EQ(info.id, fourCharCode("bypa"));
    EXPECT_STREQ(info.names, "Master Bypass\nMstr Byp\nMBYP\nByp");
    EXPECT_EQ(info.kind, hostsdk::cControlOnOff);
    EXPECT_TRUE(info.automatable);
    // The default is held in the host's own control scale, so it is converted to an entry before
    // comparing. Starting from -1 keeps a conversion that writes nothing from passing as entry 0.
    int32_t index = -1;
    a.host->ControlToDiscrete(1, info.defaultValue, &index);
    EXPECT_EQ(index, 0);
    EXPECT_STREQ(a.host->GetControlValueName(1, 1), "on");

    for (int n = 0; n < cTestParameterCount; ++n) {
        AbstractPluginParameter* parameter = a.engine->getParameter(n);
        ASSERT_EQ(a.host->GetControlInfo(n + 2, &info), noErr);
        EXPECT_EQ(info.id, uint32_t(n));
        EXPECT_EQ(info.names, parameter->getName());
        EXPECT_TRUE(info.automatable);
        if (parameter->getType() == AbstractPluginParameter::cTypeFloat) {
            EXPECT_EQ(info.kind, hostsdk::cControlLinear) << n;
            EXPECT_EQ(info.minimum, double(parameter->getMin()));
            EXPECT_EQ(info.maximum, double(parameter->getMax()));
            // The step is 0.001 whatever the parameter's range; it does not limit which values a
            // control can hold, as the automation test shows with 1e-20.
            EXPECT_EQ(info.step, 0.001);
            double value = 0.0;
            a.host->ControlToContinuous(n + 2, info.defaultValue, &value);
            // The comparison is exact: the default must survive the trip into the control scale
            // and back without losing a bit of the float.
            EXPECT_EQ(value, double(parameter->getValue())) << n;
            // The prefixes are not read from ControlInfo, so the control object itself is fetched
            // from the process and cast to its concrete type.
            auto* linear = dynamic_cast<CPluginControl_Linear*>(a.process->GetControl(n + 2));
            ASSERT_NE(linear, nullptr);
            ASSERT_EQ(linear->GetPrefixes().size(), 6u);
            EXPECT_EQ(linear->GetPrefixes()[0], (std::pair<std::string, double>("", 1.0)));
            EXPECT_EQ(linear->GetPrefixes()[5], (std::pair<std::string, double>("P", 1e15)));
        } else {
            EXPECT_EQ(info.kind, hostsdk::cControlList) << n;
            // Both ends of the range count as entries: a list running from 1 to 3 has 3 - 1 + 1 =
            // 3.
            int count = int(parameter->getMax() - parameter->getMin()) + 1;
            ASSERT_EQ(info.numValues, count);
            for (int k = 0; k < count; ++k)
                EXPECT_EQ(a.host->GetControlValueName(n + 2, k),
                          parameter->convertValueToString(parameter->getMin() + float(k)));
            a.host->ControlToDiscrete(n + 2, info.defaultValue, &index);
            // The entry is the distance from the minimum, so a default of 2 with a minimum of 1 is
            // entry 1.
            EXPECT_EQ(float(index), parameter->getValue() - parameter->getMin());
        }
    }
}

// Slope runs from 1 to 3 while its entries run from 0 to 2, so any place that forgets the minimum
// is off by one here. The entry just past the last has no name and gives null.
TEST_F(AdapterControls, AListCountsItsEntriesFromTheParametersMinimum) {
    Instance a = make();
    const int slope = a.engine->slope.getIndex();
    const int control = slope + 2;
    EXPECT_STREQ(a.host->GetControlValueName(control, 0), "12dB");
    EXPECT_STREQ(a.host->GetControlValueName(control, 2), "48dB");
    EXPECT_EQ(a.host->GetControlValueName(control, 3), nullptr);
    // Value 2 (the default) is entry 1 from the start.
    int32_t value = 0, index = -1;
    a.host->GetControlValue(control, &value);
    a.host->ControlToDiscrete(control, value, &index);
    EXPECT_EQ(index, 1);
    // Engine to host: value 3 is entry 2.
    a.engine->slope = 3;
    a.host->GetControlValue(control, &value);
    a.host->ControlToDiscrete(control, value, &index);
    EXPECT_EQ(index, 2);
    // Host to engine: entry 0 is value 1.
    a.host->DiscreteToControl(control, 0, &value);
    ASSERT_EQ(a.host->SetControlValue(control, value), noErr);
    EXPECT_EQ(a.engine->slope.getValue(), 1.0f);
}

TEST_F(AdapterControls, HostAutomationSetsTheParameterAndIsNotEchoed) {
    Instance a = make();
    RecordingHostListener listener;
    a.host->SetListener(&listener);
    // 0.001 is the control's step and 1e-20 lies far below it, so a conversion that rounded to
    // steps would turn the latter into 0.
    for (float v : {0.25f, 0.001f, 1e-20f, 1.0f}) {
        ASSERT_EQ(a.host->SetControlValue(2, controlValueOf(a, 0, v)), noErr);
        // Comparing the bit patterns asks for the identical float; a plain comparison would also
        // accept a zero of the other sign.
        EXPECT_EQ(std::bit_cast<uint32_t>(a.engine->level.getValue()), std::bit_cast<uint32_t>(v));
    }
    ASSERT_EQ(a.host->SetControlValue(4, controlValueOf(a, 2, 1234.5678f)), noErr);
    EXPECT_EQ(a.engine->time.getValue(), 1234.5678f);
    // The host already knows the values it set. Reporting them back would look like an edit made
    // in the plug-in.
    EXPECT_TRUE(listener.take().empty());
    // The listener is declared after the instance and so is destroyed before it; detaching it
    // first leaves the host no pointer to a dead object.
    a.host->SetListener(nullptr);
}

TEST_F(AdapterControls, AnEditorEditIsATouchASetAndAReleaseAppliedByTheHost) {
    Instance a = make();
    RecordingHostListener listener;
    // When the host hears of the new value, the parameter has not changed yet: only the
    // host's update sets it.
    std::vector<float> seenByHost;
    // This runs inside the change notification, so it captures the parameter as it stands at that
    // moment rather than after the edit is finished.
    listener.onChange = [&](int32_t) { seenByHost.push_back(a.engine->pan.getValue()); };
    a.host->SetListener(&listener);
    const int pan = a.engine->pan.getIndex();
    a.adapter->startControlChange(pan);
    a.adapter->controlChange(pan, -0.3f);
    a.adapter->controlChange(pan, -0.7f);
    a.adapter->endControlChange(pan);
    EXPECT_EQ(listener.take(), (std::vector<std::string>{"T3", "C3", "C3", "R3"}));
    // The first notification still sees the default 0, the second sees -0.3: the host's update for
    // the first edit was applied before the second edit began.
    EXPECT_EQ(seenByHost, (std::vector<float>{0.0f, -0.3f}));
    EXPECT_EQ(a.engine->pan.getValue(), -0.7f);
    int32_t count = -1;
    a.host->GetTouchCount(3, &count);
    EXPECT_EQ(count, 0);
    a.host->SetListener(nullptr);
}

TEST_F(AdapterControls, GesturesNestPerControl) {
    Instance a = make();
    RecordingHostListener listener;
    a.host->SetListener(&listener);
    int32_t count = -1;
    a.adapter->startControlChange(0);
    a.adapter->startControlChange(0);
    a.host->GetTouchCount(2, &count);
    EXPECT_EQ(count, 2);
    a.adapter->endControlChange(0);
    a.adapter->endControlChange(0);
    a.adapter->endControlChange(0); // one too many: no release reaches the host
    a.host->GetTouchCount(2, &count);
    EXPECT_EQ(count, 0);
    // Every nested touch and release is passed on, not just the outermost pair, but the fifth call
    // adds nothing because the count is already 0.
    EXPECT_EQ(listener.take(), (std::vector<std::string>{"T2", "T2", "R2", "R2"}));
    a.host->SetListener(nullptr);
}

TEST_F(AdapterControls, IndicesThatNameNoParameterAreIgnored) {
    Instance a = make();
    RecordingHostListener listener;
    a.host->SetListener(&listener);
    // Index -1 is the telling one: adding 2 gives control 1, the bypass, so a check of the control
    // number alone would let it through. The parameter count itself is the first index past the
    // end.
    for (int index : {-1, -2, cTestParameterCount, 1000, INT32_MIN}) {
        a.adapter->startControlChange(index);
        a.adapter->controlChange(index, 0.5f);
        a.adapter->endControlChange(index);
        // For this call 1000 stands in for -1, so the test makes no statement about how -1 is
        // handled here.
        a.adapter->pluginParameterChange(index == -1 ? 1000 : index);
    }
    // Controls run from 1 to the parameter count plus 1, which makes the count plus 2 the first
    // number beyond them.
    for (long control : {0L, -3L, long(cTestParameterCount) + 2, 5000L})
        a.adapter->UpdateControlValueInAlgorithm(control);
    EXPECT_TRUE(listener.take().empty());
    EXPECT_FALSE(a.engine->getPresetContext()->modified.get());
    a.host->SetListener(nullptr);
}

TEST_F(AdapterControls, AnEngineChangeSetsItsControlAndComesBackUnchanged) {
    Instance a = make();
    RecordingHostListener listener;
    a.host->SetListener(&listener);
    // As a MIDI controller or the modulation editor would: directly, not from the host.
    for (float v : {0.001f, 3.0e-9f, 0.8f}) {
        a.engine->level.setValue(v, 0);
        // Setting the control must not write a rounded value back into the parameter, so the bits
        // are checked after the change has gone through the host.
        EXPECT_EQ(std::bit_cast<uint32_t>(a.engine->level.getValue()), std::bit_cast<uint32_t>(v));
        int32_t value = 0;
        a.host->GetControlValue(2, &value);
        EXPECT_EQ(value, controlValueOf(a, 0, v));
    }
    // A change made by the engine is no gesture, so there is one C for each value and no touch or
    // release around it.
    EXPECT_EQ(listener.take(), (std::vector<std::string>{"C2", "C2", "C2"}));
    a.host->SetListener(nullptr);
}

TEST_F(AdapterControls, APresetLoadSetsEveryControlOnceAndLeavesThePresetUnmodified) {
    Instance a = make();
    std::string folder = GenericPlugin::sPresetManager->getPath();
    std::filesystem::create_directories(folder);
    a.engine->level = 0.125f;
    a.engine->time = 777.25f;
    a.engine->slope = 3;
    Preset saved(folder + "Host Load Test.qmp");
    ASSERT_TRUE(a.engine->savePreset(&saved));
    // The values now differ from the saved ones, so the checks after the load can only pass if the
    // preset really restores them.
    a.engine->level = 0.9f;
    a.engine->time = 20.0f;
    a.engine->slope = 1;

    // Attached only now, so the changes made while preparing the preset are not recorded.
    RecordingHostListener listener;
    a.host->SetListener(&listener);
    ASSERT_TRUE(a.engine->loadPresetWithName("Host Load Test"));
    // One change per parameter in index order, starting at C2; the bypass is not part of a preset
    // load and C1 must not appear.
    std::vector<std::string> expected;
    for (int n = 0; n < cTestParameterCount; ++n)
        expected.push_back("C" + std::to_string(n + 2));
    EXPECT_EQ(listener.take(), expected);
    EXPECT_EQ(a.engine->level.getValue(), 0.125f);
    EXPECT_EQ(a.engine->time.getValue(), 777.25f);
    EXPECT_EQ(a.engine->slope.getValue(), 3.0f);
    // The load sends every parameter through the host, and none of those updates may count as a
    // user's edit.
    EXPECT_FALSE(a.engine->getPresetContext()->modified.get());
    EXPECT_EQ(a.engine->getPresetContext()->name.get(), "Host Load Test");
    a.host->SetListener(nullptr);
}

TEST_F(AdapterControls, NoEditorMeansNoControlUnderThePoint) {
    Instance a = make();
    // A start value other than 0 shows that the call wrote its answer.
    long control = 99;
    EXPECT_EQ(a.adapter->ChooseControl(Point{10, 10}, &control), noErr);
    EXPECT_EQ(control, 0);
}

TEST_F(AdapterControls, TheViewIsTheEditorsSizeAndHoldsTheRegisteredView) {
    Instance a = make();
    Rect rect{1, 1, 1, 1};
    a.adapter->GetViewRect(&rect);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.bottom, TestEngine::cEditorHeight);
    EXPECT_EQ(rect.right, TestEngine::cEditorWidth);

    // The caller owns the created view, so the test holds it in a unique_ptr.
    std::unique_ptr<CPlugInView> view(a.adapter->CreateCPlugInView());
    auto* noResourceView = dynamic_cast<CNoResourceView*>(view.get());
    ASSERT_NE(noResourceView, nullptr);
    EXPECT_EQ(noResourceView->GetWidth(), TestEngine::cEditorWidth);
    EXPECT_EQ(noResourceView->GetHeight(), TestEngine::cEditorHeight);
    ASSERT_EQ(noResourceView->GetViews().size(), 1u);
    auto* digiView = dynamic_cast<DigiViewAdapter*>(noResourceView->GetViews()[0].get());
    ASSERT_NE(digiView, nullptr);
    EXPECT_EQ(digiView->getPluginAdapter(), a.adapter);
    EXPECT_EQ(digiView->GetWidth(), TestEngine::cEditorWidth);
    Rect all{0, 0, 200, 320};
    digiView->DrawContents(&all); // no editor: draws nothing
    a.adapter->SetViewPort(nullptr);
}

TEST_F(AdapterControls, TheSampleRateReachesTheEngine) {
    Instance a = make();
    EXPECT_EQ(a.host->SetSampleRate(96000), noErr);
    EXPECT_EQ(a.process->GetSampleRate(), 96000);
    // The engine takes the rate over at the start of its next block, on the audio thread.
    EXPECT_EQ(a.engine->getEnvironment()->getSampleRate(), 44100.0f);
    float in[2][8] = {}, out[2][8] = {};
    const float* inputs[2] = {in[0], in[1]};
    float* outputs[2] = {out[0], out[1]};
    // The process reports 96000 at once, but the engine keeps 44100 until a block is rendered;
    // eight silent frames are enough to make it switch.
    ASSERT_EQ(a.host->Render(inputs, outputs, 8, nullptr, 0, nullptr), noErr);
    EXPECT_EQ(a.engine->getEnvironment()->getSampleRate(), 96000.0f);
}

} // namespace

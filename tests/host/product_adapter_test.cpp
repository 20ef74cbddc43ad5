// The adapter on the product's engine, inside the test program so that the parameters can be
// watched: values both ways, preset loads and a project round trip.

#include "host/support/AdapterFixture.h"
#include "host/support/ProductEngine.h"

#include "hostsdk/plugin/EffectType.h"
#include "plugin/PresetContext.h"
#include "plugin/presets/Preset.h"
#include "plugin/presets/PresetManager.h"

#include <bit>
#include <filesystem>
#include <map>
#include <random>

using namespace host_test;

namespace {

// Gives each test a group on the product's own engine and releases the process hosts the test
// made.
class ProductAdapter : public ::testing::Test {
protected:
    ProductAdapter() {
        // Must come before the group, whose construction already makes an engine that loads
        // resources.
        useBuiltBundleResources();
        group = std::make_unique<DigiPluginGroup>();
        group->Initialize();
    }

    ~ProductAdapter() override {
        // Runs before any member is destroyed, so the processes are gone before the group whose
        // effect types created them.
        for (hostsdk::ProcessHost* host : hosts)
            host->Release();
    }

    // Creates a process of the product's own type and wraps it in a host. The fixture keeps the
    // host for release, so callers must not release it or delete the returned adapter.
    DigiPluginAdapter* make(hostsdk::ProcessHost** hostOut = nullptr) {
        CEffectProcess* process = group->FindEffectType(fourCharCode("QDsk"))->CreateProcess(0);
        hostsdk::ProcessHost* host = hostsdk::createProcessHost(process, nullptr);
        hosts.push_back(host);
        if (hostOut)
            *hostOut = host;
        return dynamic_cast<DigiPluginAdapter*>(process);
    }

    // Returns a parameter index, or -1 if there is none of that type. The matching control number
    // is the index plus 2.
    static int firstOfType(GenericPlugin* engine, AbstractPluginParameter::Type type) {
        for (int n = 0; n < engine->getNumParameters(); ++n)
            if (engine->getParameter(n)->getType() == type)
                return n;
        return -1;
    }

    // Asks for the size first, then fetches that many bytes. It uses EXPECT because gtest's ASSERT
    // macros only work in functions returning void.
    static std::vector<unsigned char> getChunk(hostsdk::ProcessHost* host, OSType id) {
        int32_t size = 0;
        host->GetChunkSize(id, &size);
        std::vector<unsigned char> bytes(static_cast<size_t>(size));
        int32_t written = 0;
        EXPECT_EQ(host->GetChunk(id, bytes.data(), size, &written), noErr);
        return bytes;
    }

    // The presets a test saves land in a home of the test's own, made before the group and
    // removed after it, so that no other test's preset list holds them.
    TemporaryHome home;
    // Declared after home, so it is destroyed before the temporary home is removed.
    std::unique_ptr<DigiPluginGroup> group;
    std::vector<hostsdk::ProcessHost*> hosts;
};

TEST_F(ProductAdapter, HostAutomationReachesTheParameterWithoutAnEcho) {
    hostsdk::ProcessHost* host = nullptr;
    DigiPluginAdapter* adapter = make(&host);
    GenericPlugin* engine = adapter->getPlugin();
    RecordingHostListener listener;
    host->SetListener(&listener);
    int n = firstOfType(engine, AbstractPluginParameter::cTypeFloat);
    AbstractPluginParameter* parameter = engine->getParameter(n);
    // An arbitrary point inside the range: 0.3137 of the way from the minimum to the maximum.
    float v = parameter->getMin() + (parameter->getMax() - parameter->getMin()) * 0.3137f;
    int32_t code = 0;
    host->ContinuousToControl(n + 2, v, &code);
    ASSERT_EQ(host->SetControlValue(n + 2, code), noErr);
    // Compares the bits, so the trip through the integer control value must not change the float
    // at all.
    EXPECT_EQ(std::bit_cast<uint32_t>(parameter->getValue()), std::bit_cast<uint32_t>(v));

    int list = firstOfType(engine, AbstractPluginParameter::cTypeIndexed);
    AbstractPluginParameter* listParameter = engine->getParameter(list);
    // Discrete values count from 0, so the last index is maximum minus minimum: a range of 1 to 4
    // would give index 3.
    host->DiscreteToControl(list + 2, int32_t(listParameter->getMax() - listParameter->getMin()),
                            &code);
    ASSERT_EQ(host->SetControlValue(list + 2, code), noErr);
    EXPECT_EQ(listParameter->getValue(), listParameter->getMax());
    // Changes that come from the host must not be reported back to it.
    EXPECT_TRUE(listener.take().empty());
    // The listener is a local, while the host lives on until the fixture's destructor, so it is
    // detached first.
    host->SetListener(nullptr);
}

TEST_F(ProductAdapter, AnEditorEditGoesThroughTheHost) {
    hostsdk::ProcessHost* host = nullptr;
    DigiPluginAdapter* adapter = make(&host);
    GenericPlugin* engine = adapter->getPlugin();
    int n = firstOfType(engine, AbstractPluginParameter::cTypeFloat);
    AbstractPluginParameter* parameter = engine->getParameter(n);
    float before = parameter->getValue();
    float after = parameter->getMin() + (parameter->getMax() - parameter->getMin()) * 0.77f;
    RecordingHostListener listener;
    std::vector<float> seenByHost;
    // Records the parameter's value at the moment the host is told of the change.
    listener.onChange = [&](int32_t) { seenByHost.push_back(parameter->getValue()); };
    host->SetListener(&listener);
    adapter->startControlChange(n);
    adapter->controlChange(n, after);
    adapter->endControlChange(n);
    std::string control = std::to_string(n + 2);
    // One complete gesture in order: touch, change, release, each with the control number.
    EXPECT_EQ(listener.take(),
              (std::vector<std::string>{"T" + control, "C" + control, "R" + control}));
    // The host hears of the edit while the parameter still holds its old value; the new one
    // arrives through the host afterwards.
    EXPECT_EQ(seenByHost, std::vector<float>{before});
    EXPECT_EQ(parameter->getValue(), after);
    host->SetListener(nullptr);
}

TEST_F(ProductAdapter, APresetLoadSetsEveryControlOnceAndLeavesThePresetUnmodified) {
    hostsdk::ProcessHost* host = nullptr;
    DigiPluginAdapter* adapter = make(&host);
    GenericPlugin* engine = adapter->getPlugin();
    std::string folder = GenericPlugin::sPresetManager->getPath();
    // The temporary home starts without a preset folder, and saving needs one.
    std::filesystem::create_directories(folder);
    int n = firstOfType(engine, AbstractPluginParameter::cTypeFloat);
    AbstractPluginParameter* parameter = engine->getParameter(n);
    float saved = parameter->getMin() + (parameter->getMax() - parameter->getMin()) * 0.61f;
    parameter->setValue(saved, 0);
    Preset preset(folder + "Host Product Load.qmp");
    ASSERT_TRUE(engine->savePreset(&preset));
    // Moves the parameter away from the saved value, so that only a working load can bring it
    // back.
    parameter->setValue(parameter->getMin(), 0);

    RecordingHostListener listener;
    host->SetListener(&listener);
    ASSERT_TRUE(engine->loadPresetWithName("Host Product Load"));
    // Expects exactly one change for each parameter, in index order and without touches or
    // releases.
    std::vector<std::string> expected;
    for (int i = 0; i < engine->getNumParameters(); ++i)
        expected.push_back("C" + std::to_string(i + 2));
    EXPECT_EQ(listener.take(), expected);
    EXPECT_EQ(parameter->getValue(), saved);
    // Setting the controls during the load must not mark the freshly loaded preset as edited.
    EXPECT_FALSE(engine->getPresetContext()->modified.get());
    host->SetListener(nullptr);
}

TEST_F(ProductAdapter, AProjectRoundTripBringsBackEveryParameterAndTheName) {
    hostsdk::ProcessHost* first = nullptr;
    DigiPluginAdapter* a = make(&first);
    // The fixed seed gives every run the same parameter values.
    std::mt19937 random(17);
    for (int n = 0; n < a->getPlugin()->getNumParameters(); ++n) {
        AbstractPluginParameter* p = a->getPlugin()->getParameter(n);
        std::uniform_real_distribution<float> value(p->getMin(), p->getMax());
        p->setValue(value(random), 0);
    }
    a->getPlugin()->getPresetContext()->name = "Night Drive";
    // Keyed by chunk ID, so the second instance gets the chunks in ascending ID order, which need
    // not be the order in which the first listed them.
    std::map<uint32_t, std::vector<unsigned char>> saved;
    for (int i = 0; i < first->GetNumChunks(); ++i)
        saved[first->GetChunkID(i)] = getChunk(first, first->GetChunkID(i));

    hostsdk::ProcessHost* second = nullptr;
    DigiPluginAdapter* b = make(&second);
    for (auto& [id, bytes] : saved)
        ASSERT_EQ(second->SetChunk(id, bytes.data(), int32_t(bytes.size())), noErr);
    // Compares bits again, so a value that was rounded on its way through the chunk would fail.
    for (int n = 0; n < a->getPlugin()->getNumParameters(); ++n)
        EXPECT_EQ(std::bit_cast<uint32_t>(b->getPlugin()->getParameter(n)->getValue()),
                  std::bit_cast<uint32_t>(a->getPlugin()->getParameter(n)->getValue()))
            << a->getPlugin()->getParameter(n)->getName();
    EXPECT_EQ(b->getPlugin()->getPresetContext()->name.get(), "Night Drive");
}

} // namespace

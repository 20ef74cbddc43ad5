/*
 * Drives a plug-in group through the interface the host sees: opens a module, reads its
 * description, creates and releases processes, and checks how errors come back. The fixture opens
 * the module on a test engine, and GenericPlugin::sInstances shows whether engines are released
 * again. Failures must reach the host as a null process or an error code together with a readable
 * text. The last two tests need no fixture and exercise the exception guard and the ownership of a
 * group whose initialisation fails.
 */
#include "host/rtas/DigiPluginGroup.h"
#include "host/support/HostTestEngine.h"
#include "hostsdk/HostInterface.h"
#include "hostsdk/plugin/HostCalls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace host_test;

namespace {

// The module is opened in the constructor body, when the scope member already supplies the test
// engine, and closed in the destructor body, while that scope still exists.
struct ModuleFixture : ::testing::Test {
    ModuleFixture() { module = hostsdk::openModule(new DigiPluginGroup()); }
    ~ModuleFixture() override {
        // Null if opening yielded nothing or a test has already closed the module itself.
        if (module)
            module->Close();
    }
    TestEngineScope scope;
    hostsdk::PlugInModule* module = nullptr;
};

TEST_F(ModuleFixture, TellsTheHostTheGroupAndItsTypes) {
    ASSERT_NE(module, nullptr);
    EXPECT_STREQ(module->GetPlugInNames(), "Quellmark HostTest\nHostTest");
    EXPECT_STREQ(module->GetManufacturerName(), "Quellmark");
    EXPECT_EQ(module->GetManufacturerID(), fourCharCode("Quel"));
    EXPECT_EQ(module->GetVersion(), 1);
    ASSERT_EQ(module->GetNumGroupGestalts(), 1);
    EXPECT_EQ(module->GetGroupGestalt(0), 14);
    ASSERT_EQ(module->GetNumEffectTypes(), 2);
    hostsdk::EffectTypeInfo info{};
    // Type 1 is the variant with mono input and stereo output, hence input stem 0 and output stem
    // 1.
    ASSERT_EQ(module->GetEffectTypeInfo(1, &info), noErr);
    EXPECT_EQ(info.typeID, fourCharCode("QTs1"));
    EXPECT_EQ(info.category, 0x10u);
    EXPECT_EQ(info.inputStem, 0);
    EXPECT_EQ(info.outputStem, 1);
    EXPECT_EQ(info.sideChainStem, 0);
    EXPECT_EQ(info.sampleRateSupport, 6);
    // Builds the vector from numGestalts entries, so a wrong count fails as well as a wrong value.
    EXPECT_EQ(std::vector<int32_t>(info.gestalts, info.gestalts + info.numGestalts),
              (std::vector<int32_t>{8, 48, 55}));
    // There are two types, at indices 0 and 1, so 2 is the first index out of range.
    EXPECT_EQ(module->GetEffectTypeInfo(2, &info), cPlugInErrUnknownType);
}

TEST_F(ModuleFixture, ProcessesComeAndGoAndCloseTakesTheRest) {
    hostsdk::HostProcess* first = module->CreateProcess(fourCharCode("QTst"), 0);
    hostsdk::HostProcess* second = module->CreateProcess(fourCharCode("QTs1"), 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetTypeID(), fourCharCode("QTst"));
    EXPECT_EQ(second->GetTypeID(), fourCharCode("QTs1"));
    EXPECT_EQ(GenericPlugin::sInstances, 2);
    first->Release();
    EXPECT_EQ(GenericPlugin::sInstances, 1);
    module->Close(); // with the second still open
    // Keeps the fixture's destructor from closing the module a second time.
    module = nullptr;
    EXPECT_EQ(GenericPlugin::sInstances, 0);
}

// Nothing the plug-in throws crosses into the host: the call fails with the plug-in's text.
TEST_F(ModuleFixture, AFailingEngineFailsTheProcessWithItsMessage) {
    EXPECT_EQ(module->CreateProcess(fourCharCode("Nope"), 0), nullptr);
    EXPECT_STREQ(module->GetLastError(), "No effect type with that ID");
    EngineOptions failing;
    failing.failToConstruct = true;
    // Hides the fixture's scope from here on. The module was opened with a working engine, so only
    // the creation of the process fails.
    TestEngineScope scope(failing);
    EXPECT_EQ(module->CreateProcess(fourCharCode("QTst"), 0), nullptr);
    EXPECT_STREQ(module->GetLastError(), "Resource not found");
    EXPECT_EQ(GenericPlugin::sInstances, 0);
}

TEST(HostCalls, GuardTurnsEveryExceptionIntoAFailure) {
    hostsdk::ErrorText error;
    EXPECT_EQ(hostsdk::guard(error, []() -> ComponentResult { throw std::bad_alloc(); }),
              cPlugInErrFailed);
    EXPECT_STREQ(error.get(), "Out of memory");
    EXPECT_EQ(hostsdk::guard(error, []() -> ComponentResult { throw 42; }), cPlugInErrFailed);
    EXPECT_STREQ(error.get(), "Unknown failure inside the plug-in");
    // A returned code, even a negative one, passes through unchanged; only exceptions become
    // cPlugInErrFailed.
    EXPECT_EQ(hostsdk::guard(error, []() -> ComponentResult { return -3; }), -3);
}

TEST(HostCalls, AGroupThatFailsToInitialiseIsDeleted) {
    struct FailingGroup : CEffectGroup {
        explicit FailingGroup(bool* deleted) : deleted(deleted) {}
        ~FailingGroup() override { *deleted = true; }
        // The null type makes initialisation throw std::invalid_argument, which openModule passes
        // on after deleting the group.
        void CreateEffectTypes() override { AddEffectType(nullptr); }
        // Points to a flag outside the group, which can still be read once the group is gone.
        bool* deleted;
    };
    bool deleted = false;
    EXPECT_THROW(hostsdk::openModule(new FailingGroup(&deleted)), std::invalid_argument);
    EXPECT_TRUE(deleted);
}

} // namespace

/*
 * Checks what a DigiPluginGroup declares to the host for engines of different kinds. Each test
 * sets EngineOptions and builds a group, whose construction makes a temporary engine to read from;
 * the effect types, stems, categories and identifiers are then compared with those options.
 * Building a group also has effects outside it: it registers a view procedure and remaps the
 * editor's modifier keys according to a stored setting. The last tests cover an engine that fails
 * and the errors of the bundle's entry point.
 */
#include "host/rtas/DigiPluginGroup.h"
#include "host/rtas/DigiViewAdapter.h"
#include "host/support/HostTestEngine.h"

#include "foundation/SettingSerializer.h"
#include "foundation/VersionInfo.h"
#include "gui/ShiftStateMapping.h"
#include "hostsdk/HostInterface.h"
#include "hostsdk/plugin/EffectType.h"
#include "hostsdk/plugin/PlugInViews.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace host_test;

namespace {

// The modifier key mapping is a global that building a group changes, so it goes back to its
// default before and after each test.
struct GroupFixture : ::testing::Test {
    void SetUp() override { gui::shiftStateMapping = gui::ShiftStateMapping(); }
    void TearDown() override { gui::shiftStateMapping = gui::ShiftStateMapping(); }

    std::unique_ptr<DigiPluginGroup> makeGroup(const EngineOptions& options) {
        // The options apply only until this function returns: the constructor and Initialize see
        // them, but an engine made later by the caller would not.
        TestEngineScope scope(options);
        auto group = std::make_unique<DigiPluginGroup>();
        group->Initialize();
        return group;
    }
};

TEST_F(GroupFixture, DeclaresNamesManufacturerVersionAndTwoTypes) {
    auto group = makeGroup(EngineOptions());
    EXPECT_EQ(group->GetPlugInNames(), "Quellmark HostTest\nHostTest");
    EXPECT_EQ(group->GetVersion(), 1u);
    EXPECT_EQ(group->GetManufacturerName(), "Quellmark");
    EXPECT_EQ(group->GetManufacturerID(), fourCharCode("Quel"));
    EXPECT_EQ(group->GetGestalts(), std::vector<int32_t>{14});
    // The temporary engine made and released the shared objects again.
    EXPECT_EQ(GenericPlugin::sInstances, 0);

    ASSERT_EQ(group->GetNumEffectTypes(), 2);
    CEffectType* stereo = group->GetEffectType(0);
    CEffectType* mono = group->GetEffectType(1);
    EXPECT_EQ(stereo->GetTypeID(), fourCharCode("QTst"));
    EXPECT_EQ(stereo->GetProductID(), fourCharCode("QTst"));
    EXPECT_EQ(mono->GetTypeID(), fourCharCode("QTs1"));
    EXPECT_EQ(mono->GetProductID(), fourCharCode("QTs1"));
    // The two types differ only in their identifiers and input stem; everything in this loop is
    // the same for both.
    for (CEffectType* type : {stereo, mono}) {
        EXPECT_EQ(type->GetCategory(), 0x10u);
        EXPECT_EQ(type->GetGestalts(), (std::vector<int32_t>{8, 48, 55}));
        EXPECT_EQ(type->GetSampleRateSupport(), 6);
        EXPECT_EQ(type->GetTypeNames(), "Quellmark HostTest\nHostTest");
        EXPECT_EQ(type->GetOutputStem(), ePlugIn_StemFormat_Stereo);
        // The side-chain stem is mono even though this engine has no side chain. Only gestalt 5,
        // tested further down, tells the two cases apart.
        EXPECT_EQ(type->GetSideChainStem(), ePlugIn_StemFormat_Mono);
        EXPECT_EQ(type->GetGroup(), group.get());
    }
    EXPECT_EQ(stereo->GetInputStem(), ePlugIn_StemFormat_Stereo);
    EXPECT_EQ(mono->GetInputStem(), ePlugIn_StemFormat_Mono);

    char name[64];
    // The name comes as a Pascal string, with the length in the first byte: 63 characters at most,
    // plus that byte, fill the 64-byte buffer.
    ASSERT_EQ(stereo->GetProcessTypeName(63, name), noErr);
    // The cast to uint8_t keeps a length above 127 from turning negative where char is signed.
    EXPECT_EQ(std::string(name + 1, size_t(uint8_t(name[0]))), "Quellmark HostTest");
}

TEST_F(GroupFixture, CategoryFollowsTheKindAndAPluginWithoutInputGetsOneType) {
    // One row holds the engine's kind and type, then the category and the number of effect types
    // expected from them.
    struct Case {
        int kind;
        int type;
        unsigned long category;
        long types;
    };
    // With type 1 the kind selects the category, and the unknown kind 9 gets 0x2000 just as kind 0
    // does. With type 0 the kind no longer matters: kinds 3 and 4 both give 0x800 and a single
    // effect type.
    for (Case c :
         {Case{0, 1, 0x2000, 2}, Case{1, 1, 0x800, 2}, Case{2, 1, 0x2000, 2}, Case{3, 1, 0x10, 2},
          Case{4, 1, 0x2, 2}, Case{9, 1, 0x2000, 2}, Case{3, 0, 0x800, 1}, Case{4, 0, 0x800, 1}}) {
        EngineOptions options;
        options.category = c.kind;
        options.type = c.type;
        auto group = makeGroup(options);
        ASSERT_EQ(group->GetNumEffectTypes(), c.types) << c.kind << " " << c.type;
        for (long i = 0; i < c.types; ++i)
            EXPECT_EQ(group->GetEffectType(i)->GetCategory(), c.category) << c.kind;
    }
}

TEST_F(GroupFixture, OneChannelGivesOneMonoType) {
    EngineOptions options;
    options.channels = 1;
    auto group = makeGroup(options);
    ASSERT_EQ(group->GetNumEffectTypes(), 1);
    EXPECT_EQ(group->GetEffectType(0)->GetInputStem(), ePlugIn_StemFormat_Mono);
    EXPECT_EQ(group->GetEffectType(0)->GetOutputStem(), ePlugIn_StemFormat_Mono);
}

TEST_F(GroupFixture, ASideChainAddsGestaltFiveAndAMonoSideChainInput) {
    EngineOptions options;
    options.sideChain = true;
    auto group = makeGroup(options);
    ASSERT_EQ(group->GetNumEffectTypes(), 2);
    for (long i = 0; i < 2; ++i) {
        CEffectType* type = group->GetEffectType(i);
        // Gestalt 5 is appended after the usual three, and the vector comparison checks the order
        // too.
        EXPECT_EQ(type->GetGestalts(), (std::vector<int32_t>{8, 48, 55, 5}));
        EXPECT_EQ(type->GetSideChainStem(), ePlugIn_StemFormat_Mono);
    }
    // The side chain counts as one more input: 2 + 1 for the stereo type and 1 + 1 for the mono
    // one.
    EXPECT_EQ(group->GetEffectType(0)->GetNumInputChannels(), 3);
    EXPECT_EQ(group->GetEffectType(1)->GetNumInputChannels(), 2);
}

TEST_F(GroupFixture, RegistersTheViewProcedureUnderTheViewName) {
    auto group = makeGroup(EngineOptions());
    EXPECT_EQ(getPluginViewName("HostTest"), "QlmHostTestView");
    CCustomView::ViewProc proc = CCustomView::FindViewProc("QlmHostTestView");
    ASSERT_NE(proc, nullptr);
    // The procedure returns a new view that the caller owns.
    std::unique_ptr<CPlugInView> view(proc());
    auto* digiView = dynamic_cast<DigiViewAdapter*>(view.get());
    ASSERT_NE(digiView, nullptr);
    // A view straight from the procedure is not yet connected to any adapter.
    EXPECT_EQ(digiView->getPluginAdapter(), nullptr);
}

TEST_F(GroupFixture, HostShortcutsRemapTheModifierKeysUnlessTheSettingIsOff) {
    makeGroup(EngineOptions());
    EXPECT_EQ(gui::shiftStateMapping.getPurpose(gui::cOptionKey), gui::cResetPurpose);
    EXPECT_EQ(gui::shiftStateMapping.getPurpose(gui::cCommandKey), gui::cFinePurpose);
    EXPECT_EQ(gui::shiftStateMapping.getPurpose(gui::cShiftKey), gui::cLinkedPurpose);
    EXPECT_EQ(gui::shiftStateMapping.getPurpose(gui::cShiftKey | gui::cCommandKey),
              gui::cFineLinkedPurpose);

    // Undoes the remapping of the first group, so the checks below show only what the second group
    // does.
    gui::shiftStateMapping = gui::ShiftStateMapping();
    {
        // The enclosing block destroys the writer before the next group is built and reads the
        // setting.
        std::unique_ptr<SettingSerializer> writer(
            createSettingWriter(getProductSettingsPath("HostTest", 1)));
        writer->serializeBool("UseProToolsShortcuts", false, true);
    }
    makeGroup(EngineOptions());
    // With the setting off, the group leaves the default mapping alone: command resets and shift
    // is fine.
    EXPECT_EQ(gui::shiftStateMapping.getPurpose(gui::cCommandKey), gui::cResetPurpose);
    EXPECT_EQ(gui::shiftStateMapping.getPurpose(gui::cShiftKey), gui::cFinePurpose);
    EXPECT_EQ(gui::shiftStateMapping.getPurpose(gui::cOptionKey), gui::cLinkedPurpose);
    {
        std::unique_ptr<SettingSerializer> writer(
            createSettingWriter(getProductSettingsPath("HostTest", 1)));
        // The stored setting outlasts this test, so it is switched on again for the groups that
        // later tests build.
        writer->serializeBool("UseProToolsShortcuts", true, true);
    }
}

TEST_F(GroupFixture, TypeIdentifiersPackTheEngineIdentifier) {
    EngineOptions options;
    options.identifier = "QDsk";
    auto group = makeGroup(options);
    EXPECT_EQ(group->getTypeIdentifier(cPluginStemsOwn), fourCharCode("QDsk"));
    // The mono-to-stereo type replaces the last character with 1, so "QDsk" becomes "QDs1" and the
    // two types stay distinct.
    EXPECT_EQ(group->getTypeIdentifier(cPluginStemsMonoToStereo), fourCharCode("QDs1"));
    options.identifier = "AB";
    group = makeGroup(options);
    // Identifiers shorter than four characters are filled up with spaces.
    EXPECT_EQ(group->getTypeIdentifier(cPluginStemsOwn), fourCharCode("AB  "));
}

TEST_F(GroupFixture, AnEngineThatFailsFailsTheGroupAndLeavesNoInstance) {
    EngineOptions options;
    options.failToConstruct = true;
    TestEngineScope scope(options);
    // The engine is made in the constructor, so the exception comes before Initialize could be
    // called.
    EXPECT_THROW(DigiPluginGroup(), std::runtime_error);
    EXPECT_EQ(GenericPlugin::sInstances, 0);
}

// A test program is no bundle: the identifier lookup finds nothing, and the entry point says
// so instead of letting every resource load fail later.
TEST_F(GroupFixture, TheEntryPointReportsABundleIdentifierThatMatchesNoBundle) {
    TestEngineScope scope;
    // A non-null dummy that is never dereferenced. It shows that the entry point itself sets the
    // pointer to null on failure.
    hostsdk::PlugInModule* module = reinterpret_cast<hostsdk::PlugInModule*>(1);
    char error[256];
    EXPECT_NE(PlugInEntry(hostsdk::cHostInterfaceVersion, &module, error, sizeof(error), nullptr),
              0);
    EXPECT_EQ(module, nullptr);
    EXPECT_NE(std::string(error).find("com.quellmark.Duskvale.Digi.1"), std::string::npos) << error;
    // The bundle identifier would fail here as well, so the message about the interface version
    // shows that the version is checked first.
    EXPECT_NE(
        PlugInEntry(hostsdk::cHostInterfaceVersion + 1, &module, error, sizeof(error), nullptr), 0);
    EXPECT_NE(std::string(error).find("interface version"), std::string::npos) << error;
}

} // namespace

// The objects shared by all instances of one process: settings and preferences, the factory
// install on the first run of a new version, and the MIDI map files. Each test has its own
// temporary home and bundle.

#include "foundation/SettingSerializer.h"
#include "foundation/System.h"
#include "foundation/VersionInfo.h"
#include "plugin/GenericPluginSettings.h"
#include "plugin/midi/ControllerMapping.h"
#include "plugin/presets/Preset.h"
#include "plugin/presets/PresetManager.h"
#include "plugin/presets/PresetValues.h"
#include "plugin/support/PresetTestSupport.h"
#include "support/DeviceNodes.h"
#include "support/FileContents.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using preset_test::Bytes;
using preset_test::PresetTestPlugin;

namespace {

const char* const cApplicationID = "com.quellmark.Test.1";
const char* const cBundleIdentifier = "com.quellmark.Duskvale.Digi.1";

// A map file with the given connections, every other controller unconnected.
Bytes mapFile(const std::map<int, int>& connections) {
    Bytes bytes;
    bytes.tag("QMCM").i32(1);
    for (int c = 0; c < 127; ++c) {
        auto found = connections.find(c);
        bytes.i32(found == connections.end() ? -1 : found->second);
    }
    return bytes;
}

std::map<int, int> connections(const ControllerMapping& map) {
    std::map<int, int> result;
    for (int c = 0; c < 127; ++c) {
        if (map.getParameterIndex(c) >= 0)
            result[c] = map.getParameterIndex(c);
    }
    return result;
}

void storePreferences(const std::map<std::string, std::string>& texts,
                      const std::map<std::string, int>& ints) {
    std::unique_ptr<SettingSerializer> writer(createSettingWriter(cApplicationID));
    for (const auto& [key, value] : texts)
        writer->serializeString(key, value);
    for (const auto& [key, value] : ints)
        writer->serializeInt(key, value);
}

std::string storedText(const std::string& key) {
    std::unique_ptr<SettingSerializer> reader(createSettingReader(cApplicationID));
    return reader->serializeString(key, "", "(missing)");
}

int storedInt(const std::string& key) {
    std::unique_ptr<SettingSerializer> reader(createSettingReader(cApplicationID));
    return reader->serializeInt(key, 0, -99);
}

// An install that did not land whole in the preset folder, told in one line.
void expectToldOnce(const std::string& told) {
    EXPECT_EQ(1, std::count(told.begin(), told.end(), '\n')) << told;
    EXPECT_NE(std::string::npos,
              told.find("could not all be installed in " + preset_test::presetFolder()))
        << told;
}

class SharedObjects : public ::testing::Test {
protected:
    SharedObjects() : bundle(home.path("Duskvale.bundle")) {
        bundle.writeInfo("1.00", cBundleIdentifier, "Duskvale Help");
        writeFileBytes(bundle.resource("MidiControllerMap.qmm"), mapFile({{1, 0}, {7, 2}}).data());
    }
    std::string userMap() const { return preset_test::dataFolder() + "/MidiControllerMap.qmm"; }

    TemporaryHome home;
    TemporaryBundle bundle;
};

TEST_F(SharedObjects, FirstStartWithNothingStored) {
    ::testing::internal::CaptureStderr();
    {
        PresetTestPlugin plugin;
        ASSERT_NE(nullptr, GenericPlugin::sSettings);
        GenericPlugin::Settings& s = *GenericPlugin::sSettings;
        EXPECT_EQ("Duskvale Help", s.HelpFileName.get()); // from the bundle
        EXPECT_FALSE(s.SavePresetItemEnabled.get());
        EXPECT_TRUE(s.showInteractiveHelp.get());
        EXPECT_TRUE(s.showWelcomeHint.get()); // the first run of this version
        EXPECT_FALSE(s.ViewProgramNumbersEnabled.get());
        EXPECT_EQ(preset_test::presetFolder(), GenericPlugin::sPresetManager->getPath());
        EXPECT_EQ((std::map<int, int>{{1, 0}, {7, 2}}),
                  connections(*GenericPlugin::sControllerMapping));
        EXPECT_EQ("May 14, 2007", GenericPlugin::sVersionInfo->getBuildDate());
        EXPECT_EQ(2, GenericPlugin::sPresetFileVersion);
    }
    EXPECT_EQ("", ::testing::internal::GetCapturedStderr());
    EXPECT_EQ(nullptr, GenericPlugin::sSettings);
    EXPECT_EQ(nullptr, GenericPlugin::sVersionInfo);
    EXPECT_EQ(nullptr, GenericPlugin::sPresetManager);
    EXPECT_EQ(nullptr, GenericPlugin::sControllerMapping);
    EXPECT_EQ(0, GenericPlugin::sInstances);
    // The last release stored what changed; the map it did not change stays unwritten.
    EXPECT_EQ("1.00", storedText("InstalledVersion"));
    EXPECT_EQ(1, storedInt("showWelcomeHint"));
    EXPECT_EQ("Duskvale Help", storedText("HelpFileName"));
    EXPECT_EQ(-99, storedInt("showInteractiveHelp"));
    EXPECT_FALSE(std::filesystem::exists(userMap()));
}

TEST_F(SharedObjects, TwoInstancesReadOnceAndWriteOnce) {
    auto first = std::make_unique<PresetTestPlugin>();
    // Stored behind the engine's back: a second instance does not read the preferences again.
    storePreferences({}, {{"SavePresetItemEnabled", 1}});
    std::string outside = readTextFile(preset_test::preferencesFile());
    auto second = std::make_unique<PresetTestPlugin>();
    EXPECT_EQ(2, GenericPlugin::sInstances);
    EXPECT_FALSE(GenericPlugin::sSettings->SavePresetItemEnabled.get());
    GenericPlugin::sSettings->ViewProgramNumbersEnabled = true;

    first.reset();
    EXPECT_EQ(outside, readTextFile(preset_test::preferencesFile())); // not written yet
    ASSERT_NE(nullptr, GenericPlugin::sSettings);
    second.reset();
    EXPECT_EQ(1, storedInt("ViewProgramNumbersEnabled"));
    EXPECT_EQ(1, storedInt("showWelcomeHint"));
    EXPECT_EQ("1.00", storedText("InstalledVersion"));
    // A key this run did not change keeps what another writer stored meanwhile.
    EXPECT_EQ(1, storedInt("SavePresetItemEnabled"));

    // A new first instance reads again.
    PresetTestPlugin third;
    EXPECT_TRUE(GenericPlugin::sSettings->SavePresetItemEnabled.get());
    EXPECT_TRUE(GenericPlugin::sSettings->ViewProgramNumbersEnabled.get());
}

TEST_F(SharedObjects, ARunThatChangesNothingWritesNothing) {
    { PresetTestPlugin start; }
    std::string stored = readTextFile(preset_test::preferencesFile());
    ASSERT_FALSE(stored.empty());
    storePreferences({{"Foreign", "kept"}}, {});
    std::string withForeign = readTextFile(preset_test::preferencesFile());
    { PresetTestPlugin temporary; } // as the host's probe at start-up
    EXPECT_EQ(withForeign, readTextFile(preset_test::preferencesFile()));
}

TEST_F(SharedObjects, FactoryContentIsInstalledOncePerVersion) {
    Bytes preset = Bytes().tag("QDsk").i32(2).i32(1).f32(5);
    writeFileBytes(bundle.resource("FactoryPresets/Factory.qmp"), preset.data());
    writeFileBytes(bundle.resource("FactoryPresets/Bank/F2.qmp"), preset.data());
    writeFileBytes(bundle.resource("ApplicationData/Component Presets/Delays/d.delays"), {1, 2, 3});
    std::string installed = preset_test::presetFolder() + "Factory.qmp";
    std::string data = preset_test::dataFolder() + "/Component Presets/Delays/d.delays";
    {
        PresetTestPlugin plugin;
        EXPECT_TRUE(std::filesystem::exists(installed));
        EXPECT_TRUE(std::filesystem::exists(data));
        // The second scan found what the install brought.
        EXPECT_NE(nullptr, GenericPlugin::sPresetManager->findPresetByName("Factory"));
        EXPECT_NE(nullptr, GenericPlugin::sPresetManager->findPresetByName("F2"));
        EXPECT_TRUE(plugin.loadPresetWithName("Factory"));
        EXPECT_EQ(5.0f, plugin.values()[0]);
        EXPECT_TRUE(GenericPlugin::sSettings->showWelcomeHint.get());
    }
    std::filesystem::remove(installed);
    std::filesystem::remove(data);
    storePreferences({}, {{"showWelcomeHint", 0}});
    {
        PresetTestPlugin plugin; // the same version again: nothing is installed
        EXPECT_FALSE(std::filesystem::exists(installed));
        EXPECT_FALSE(std::filesystem::exists(data));
        EXPECT_EQ(nullptr, GenericPlugin::sPresetManager->findPresetByName("Factory"));
        EXPECT_FALSE(GenericPlugin::sSettings->showWelcomeHint.get());
    }
    bundle.writeInfo("1.10", cBundleIdentifier, "Duskvale Help");
    {
        PresetTestPlugin plugin; // a new version
        EXPECT_TRUE(std::filesystem::exists(installed));
        EXPECT_TRUE(std::filesystem::exists(data));
        EXPECT_TRUE(GenericPlugin::sSettings->showWelcomeHint.get());
    }
    EXPECT_EQ("1.10", storedText("InstalledVersion"));
}

// An install that did not land whole is told once, not recorded, and done at the next start;
// the user's own file at a factory name stays as the user left it.
TEST_F(SharedObjects, AFactoryInstallThatFailsIsToldAndTriedAgain) {
    writeFileBytes(bundle.resource("FactoryPresets/Factory.qmp"), {1});
    writeFileBytes(bundle.resource("FactoryPresets/Bank/F2.qmp"), {2});
    std::string bank = preset_test::presetFolder() + "Bank";
    std::filesystem::create_directories(preset_test::presetFolder());
    writeFileBytes(bank, {3}); // a file where the factory's folder belongs
    writeFileBytes(preset_test::presetFolder() + "Factory.qmp", {4});
    ::testing::internal::CaptureStderr();
    {
        PresetTestPlugin first;
        PresetTestPlugin second;
    }
    { PresetTestPlugin again; } // a second start of the same process tells no more
    expectToldOnce(::testing::internal::GetCapturedStderr());
    EXPECT_EQ("(missing)", storedText("InstalledVersion"));

    std::filesystem::remove(bank);
    ::testing::internal::CaptureStderr();
    { PresetTestPlugin mended; }
    EXPECT_EQ("", ::testing::internal::GetCapturedStderr());
    EXPECT_EQ(std::vector<uint8_t>{2}, readFileBytes(bank + "/F2.qmp"));
    EXPECT_EQ(std::vector<uint8_t>{4}, readFileBytes(preset_test::presetFolder() + "Factory.qmp"));
    EXPECT_EQ("1.00", storedText("InstalledVersion"));
}

// A factory preset the bundle holds as a link (packages install shared data so) is installed
// as the file the link leads to, inside the bundle or outside it.
TEST_F(SharedObjects, FactoryPresetsThatAreLinksAreInstalledAsTheirFiles) {
    namespace fs = std::filesystem;
    Bytes preset = Bytes().tag("QDsk").i32(2).i32(1).f32(5);
    writeFileBytes(home.path("shared/F2.qmp"), preset.data());
    writeFileBytes(bundle.resource("Shared/Factory.qmp"), preset.data());
    fs::create_directories(bundle.resource("FactoryPresets/Bank"));
    fs::create_symlink(home.path("shared/F2.qmp"), bundle.resource("FactoryPresets/Bank/F2.qmp"));
    fs::create_symlink("../Shared/Factory.qmp", bundle.resource("FactoryPresets/Factory.qmp"));
    ::testing::internal::CaptureStderr();
    {
        PresetTestPlugin plugin;
        EXPECT_TRUE(plugin.loadPresetWithName("Factory"));
        EXPECT_EQ(5.0f, plugin.values()[0]);
        EXPECT_NE(nullptr, GenericPlugin::sPresetManager->findPresetByName("F2"));
    }
    EXPECT_EQ("", ::testing::internal::GetCapturedStderr());
    EXPECT_EQ("1.00", storedText("InstalledVersion"));
    for (const char* installed : {"Factory.qmp", "Bank/F2.qmp"}) {
        const fs::path copy = preset_test::presetFolder() + installed;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(copy))) << installed;
        EXPECT_EQ(preset.data(), readFileBytes(copy.string())) << installed;
    }
}

// What the bundle holds in a factory preset's place, or in a subfolder's.
struct Uninstallable {
    const char* name;
    const char* at; // below FactoryPresets/
    std::function<void(const TemporaryHome& home, const std::string& at)> make;
};

void PrintTo(const Uninstallable& c, std::ostream* out) {
    *out << c.name;
}

class UninstallableFactoryPreset : public SharedObjects,
                                   public ::testing::WithParamInterface<Uninstallable> {};

// A factory preset that cannot be installed is told once and not recorded, the rest installed;
// once the bundle holds the preset, the next start installs it. What stands in its place is
// never opened (a FIFO would wait, a device could act) nor copied past the preset reader's
// bound.
TEST_P(UninstallableFactoryPreset, IsToldAndInstalledOnceTheBundleHoldsIt) {
    Bytes preset = Bytes().tag("QDsk").i32(2).i32(1).f32(5);
    writeFileBytes(bundle.resource("FactoryPresets/Factory.qmp"), preset.data());
    writeFileBytes(home.path("shared/Bank/F2.qmp"), preset.data());
    const std::string at = bundle.resource(std::string("FactoryPresets/") + GetParam().at);
    std::filesystem::create_directories(std::filesystem::path(at).parent_path());
    GetParam().make(home, at);
    ::testing::internal::CaptureStderr();
    {
        PresetTestPlugin plugin;
        EXPECT_NE(nullptr, GenericPlugin::sPresetManager->findPresetByName("Factory"));
        EXPECT_EQ(nullptr, GenericPlugin::sPresetManager->findPresetByName("F2"));
    }
    expectToldOnce(::testing::internal::GetCapturedStderr());
    EXPECT_EQ("(missing)", storedText("InstalledVersion"));
    EXPECT_FALSE(std::filesystem::exists(preset_test::presetFolder() + "Bank/F2.qmp"));

    std::filesystem::remove(at);
    writeFileBytes(bundle.resource("FactoryPresets/Bank/F2.qmp"), preset.data());
    ::testing::internal::CaptureStderr();
    {
        PresetTestPlugin plugin;
        EXPECT_NE(nullptr, GenericPlugin::sPresetManager->findPresetByName("F2"));
    }
    EXPECT_EQ("", ::testing::internal::GetCapturedStderr());
    EXPECT_EQ("1.00", storedText("InstalledVersion"));
}

// A preset that says what it holds, its size past the reader's bound: sparse, so nothing is
// written but its header.
void presetPastTheBound(const std::string& path) {
    writeFileBytes(path, Bytes().tag("QDsk").i32(2).i32(1).f32(5).data());
    ASSERT_EQ(0, truncate(path.c_str(), off_t(PresetValues::cMaxFileBytes + 1)));
}

INSTANTIATE_TEST_SUITE_P(
    Bundles, UninstallableFactoryPreset,
    ::testing::Values(
        Uninstallable{"ALinkToNothing", "Bank/F2.qmp",
                      [](const TemporaryHome&, const std::string& at) {
                          std::filesystem::create_symlink("../../Shared/F2.qmp", at);
                      }},
        Uninstallable{"ALinkToAFolder", "Bank/F2.qmp",
                      [](const TemporaryHome& home, const std::string& at) {
                          std::filesystem::create_symlink(home.path("shared/Bank"), at);
                      }},
        Uninstallable{"ASubfolderThatIsALink", "Bank",
                      [](const TemporaryHome& home, const std::string& at) {
                          std::filesystem::create_symlink(home.path("shared/Bank"), at);
                      }},
        Uninstallable{"ALinkToAFifo", "Bank/F2.qmp",
                      [](const TemporaryHome& home, const std::string& at) {
                          ASSERT_EQ(0, mkfifo(home.path("shared/pipe").c_str(), 0644));
                          std::filesystem::create_symlink(home.path("shared/pipe"), at);
                      }},
        Uninstallable{"ALinkToADevice", "Bank/F2.qmp",
                      [](const TemporaryHome& home, const std::string& at) {
                          std::filesystem::create_symlink(
                              ownDeviceOr(home.path("shared/zero"), 1, 5, "/dev/zero"), at);
                      }},
        Uninstallable{"ALinkToAFilePastTheReadersBound", "Bank/F2.qmp",
                      [](const TemporaryHome& home, const std::string& at) {
                          presetPastTheBound(home.path("shared/large.qmp"));
                          std::filesystem::create_symlink(home.path("shared/large.qmp"), at);
                      }},
        Uninstallable{"AFilePastTheReadersBound", "Bank/F2.qmp",
                      [](const TemporaryHome&, const std::string& at) { presetPastTheBound(at); }}),
    [](const ::testing::TestParamInfo<Uninstallable>& info) {
        return std::string(info.param.name);
    });

TEST_F(SharedObjects, TheStoredPresetFolderBecomesTheRoot) {
    std::string mine = home.path("My Presets/");
    writeFileBytes(mine + "Mine.qmp", Bytes().tag("QDsk").i32(2).i32(0).data());
    struct Case {
        bool stored;
        std::string value;
        std::string root;
    };
    const Case cases[] = {
        {true, mine, mine},
        {true, home.path("Other"), home.path("Other/")},
        {true, "", preset_test::presetFolder()},
        {true, "relative/presets", preset_test::presetFolder()},
        {false, "", preset_test::presetFolder()},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(preset_test::preferencesFile());
        if (c.stored)
            storePreferences({{"PresetFolder", c.value}, {"InstalledVersion", "1.00"}}, {});
        {
            PresetTestPlugin plugin;
            EXPECT_EQ(c.root, GenericPlugin::sPresetManager->getPath()) << c.value;
        }
        // An unusable value is replaced by the folder in use.
        if (c.stored) {
            EXPECT_EQ(c.root, storedText("PresetFolder")) << c.value;
        }
    }
    storePreferences({{"PresetFolder", mine}}, {});
    PresetTestPlugin plugin;
    EXPECT_NE(nullptr, GenericPlugin::sPresetManager->findPresetByName("Mine"));
}

TEST_F(SharedObjects, TheBundlesHelpBookReplacesTheStoredName) {
    storePreferences({{"HelpFileName", "Old Help"}, {"InstalledVersion", "1.00"}},
                     {{"showInteractiveHelp", 0}});
    PresetTestPlugin plugin;
    EXPECT_EQ("Duskvale Help", GenericPlugin::sSettings->HelpFileName.get());
    EXPECT_FALSE(GenericPlugin::sSettings->showInteractiveHelp.get());
    EXPECT_FALSE(GenericPlugin::sSettings->showWelcomeHint.get());
}

TEST_F(SharedObjects, TheUsersMapFileComesFirst) {
    writeFileBytes(userMap(), mapFile({{20, 3}}).data());
    PresetTestPlugin plugin;
    EXPECT_EQ((std::map<int, int>{{20, 3}}), connections(*GenericPlugin::sControllerMapping));
}

TEST_F(SharedObjects, AnUnreadableMapFileIsNotOverwrittenByTheFactoryMap) {
    std::vector<uint8_t> broken = mapFile({{20, 3}}).cut(8).data();
    writeFileBytes(userMap(), broken);
    {
        PresetTestPlugin plugin;
        EXPECT_EQ((std::map<int, int>{{1, 0}, {7, 2}}),
                  connections(*GenericPlugin::sControllerMapping));
    }
    EXPECT_EQ(broken, readFileBytes(userMap()));
    {
        PresetTestPlugin plugin;
        GenericPlugin::sControllerMapping->setConnection(30, 1); // a change of the user's
    }
    EXPECT_EQ(mapFile({{1, 0}, {7, 2}, {30, 1}}).data(), readFileBytes(userMap()));
}

TEST_F(SharedObjects, RevertAndFactorySettings) {
    PresetTestPlugin plugin;
    ControllerMapping& map = *GenericPlugin::sControllerMapping;
    EXPECT_FALSE(plugin.loadMidiSettings()); // nothing saved yet
    map.setConnection(40, 9);
    ASSERT_TRUE(plugin.saveMidiSettings());
    EXPECT_EQ(516u, readFileBytes(userMap()).size());
    map.reset();
    map.setConnection(50, 1);
    EXPECT_TRUE(plugin.loadMidiSettings()); // "Revert"
    EXPECT_EQ((std::map<int, int>{{1, 0}, {7, 2}, {40, 9}}), connections(map));
    plugin.loadMidiFactorySettings(); // "Load Factory Settings"
    EXPECT_EQ((std::map<int, int>{{1, 0}, {7, 2}}), connections(map));
}

// Told in one line, however often the host starts the shared objects (a short-lived instance
// first, as plughost's runs do); the user's "Load Factory Settings" that fails is told again.
TEST_F(SharedObjects, AMissingFactoryMapIsReportedOnStandardError) {
    const std::string told = "'MidiControllerMap.qmm' could not be loaded from resource\n";
    std::filesystem::remove(bundle.resource("MidiControllerMap.qmm"));
    ::testing::internal::CaptureStderr();
    { PresetTestPlugin probe; }
    PresetTestPlugin plugin;
    EXPECT_TRUE(connections(*GenericPlugin::sControllerMapping).empty());
    EXPECT_EQ(told, ::testing::internal::GetCapturedStderr());
    GenericPlugin::sControllerMapping->setConnection(3, 3);
    ::testing::internal::CaptureStderr();
    plugin.loadMidiFactorySettings();
    EXPECT_TRUE(connections(*GenericPlugin::sControllerMapping).empty());
    EXPECT_EQ(told, ::testing::internal::GetCapturedStderr());
}

// A store cut short is not read, so the start sees defaults; but the release must not replace it
// with the few keys it changed. The user's file is kept aside whole, and the user is told.
TEST_F(SharedObjects, ADamagedStoreIsKeptAsideAndTheUserTold) {
    const std::map<std::string, std::string> texts = {{"PresetFolder", home.path("Mine/")},
                                                      {"InstalledVersion", "1.00"},
                                                      {"HelpFileName", "Duskvale Help"},
                                                      {"Foreign", "another part's value"}};
    const std::map<std::string, int> ints = {{"SavePresetItemEnabled", 1},
                                             {"ViewProgramNumbersEnabled", 1},
                                             {"showInteractiveHelp", 0},
                                             {"showWelcomeHint", 0}};
    storePreferences(texts, ints);
    const std::string file = preset_test::preferencesFile();
    std::string whole = readTextFile(file);
    const std::string cut = whole.substr(0, whole.size() - 9);
    writeTextFile(file, cut);
    std::vector<std::string> messages;
    setMessageDialogHandler([&](const std::string& text) { messages.push_back(text); });
    {
        PresetTestPlugin plugin;
        EXPECT_EQ(preset_test::presetFolder(), GenericPlugin::sPresetManager->getPath());
    }
    setMessageDialogHandler(nullptr);
    EXPECT_EQ(cut, readTextFile(file + ".bad"));
    for (const auto& [key, value] : texts) {
        EXPECT_NE(cut.find("<key>" + key + "</key>\n\t<string>" + value + "</string>"),
                  std::string::npos)
            << key;
    }
    for (const auto& [key, value] : ints) {
        EXPECT_NE(
            cut.find("<key>" + key + "</key>\n\t<integer>" + std::to_string(value) + "</integer>"),
            std::string::npos)
            << key;
    }
    ASSERT_EQ(1u, messages.size());
    EXPECT_NE(std::string::npos, messages[0].find(file + ".bad")) << messages[0];
    // The fresh store holds this version, so the next start installs nothing again.
    EXPECT_EQ("1.00", storedText("InstalledVersion"));
}

// A start that fails inside initSharedObjects: the map file cannot be read for a reason other
// than a missing resource.
class FailingStartPlugin : public GenericPlugin {
public:
    FailingStartPlugin() : GenericPlugin(1) { initialize("Test", 256); }
    ~FailingStartPlugin() override { finalize(); }
    std::string getIdentifier() const override { return "QDsk"; }
    bool loadMidiSettings() override { throw std::runtime_error("disk gone"); }
};

TEST_F(SharedObjects, AFailedStartLeavesNoSharedObjectsAndWritesNothing) {
    storePreferences({{"PresetFolder", "/somewhere/else"}}, {{"showInteractiveHelp", 0}});
    std::string before = readTextFile(preset_test::preferencesFile());
    EXPECT_THROW(FailingStartPlugin(), std::runtime_error);
    EXPECT_EQ(0, GenericPlugin::sInstances);
    EXPECT_EQ(nullptr, GenericPlugin::sSettings);
    EXPECT_EQ(nullptr, GenericPlugin::sVersionInfo);
    EXPECT_EQ(nullptr, GenericPlugin::sPresetManager);
    EXPECT_EQ(nullptr, GenericPlugin::sControllerMapping);
    EXPECT_EQ(before, readTextFile(preset_test::preferencesFile()));
    EXPECT_FALSE(std::filesystem::exists(userMap()));
    // The next instance starts afresh and reads what is stored.
    PresetTestPlugin plugin;
    EXPECT_EQ(1, GenericPlugin::sInstances);
    EXPECT_FALSE(GenericPlugin::sSettings->showInteractiveHelp.get());
}

} // namespace

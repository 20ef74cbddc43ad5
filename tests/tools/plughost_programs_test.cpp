#include "foundation/SettingSerializer.h"
#include "foundation/VersionInfo.h"
#include "support/TemporaryHome.h"
#include "support/Unprivileged.h"
#include "tools/support/Plughost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <unistd.h>

using namespace tools_test;
namespace fs = std::filesystem;

namespace {

// In a TemporaryHome there is no Music folder, so the presets live below Documents.
const char* const cDocuments = "home/Documents";
const char* const cPresetRoot = "home/Documents/Quellmark/Duskvale";
const char* const cDataFolder = "data/Quellmark/Duskvale";
const char* const cInstallFailed = "could not all be installed";
const char* const cProgramsHeading =
    "programs of the home in use (number, bank/program, folder/name) in ";
const char* const cStoppedShort = "the plug-in's scan of its presets stopped at its time budget";

// Every file below a folder, hidden ones included, relative to it.
std::vector<std::string> filesBelow(const std::string& root) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (!entry.is_directory())
            files.push_back(fs::relative(entry.path(), root).string());
    std::sort(files.begin(), files.end());
    return files;
}

std::string bundleResources(const std::string& folder) {
    return builtBundle() + "/Contents/Resources/" + folder;
}

// Every file of a folder of the bundle's resources (the factory presets, the application data),
// relative to that folder.
std::vector<std::string> bundleFiles(const std::string& resources) {
    return filesBelow(bundleResources(resources));
}

size_t countOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

void replaceByFile(const std::string& path) {
    fs::remove_all(path);
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "not a folder\n";
}

class PlughostPrograms : public ::testing::Test {
public:
    void SetUp() override { home.setVariable("DUSKVALE_RANDOM_SEED", "1"); }

    std::string path(const std::string& relative) const { return home.path(relative); }
    std::string preset(const std::string& relative) const {
        return path(cPresetRoot) + "/" + relative;
    }
    RunResult run(const std::vector<std::string>& arguments) {
        return runPlughost(arguments, home.root(), unprivileged ? &*unprivileged : nullptr);
    }
    // A first start, which installs the factory presets.
    void start() {
        RunResult result = run({"info"});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        ASSERT_EQ(result.err, "");
    }
    // The preset folder the plug-in's preferences name, stored as the plug-in stores it (the
    // editor's "Change Preset Folder..."); the bundle's major version is 1.
    void choosePresetFolder(const std::string& folder) {
        std::unique_ptr<SettingSerializer> writer(
            createSettingWriter(getProductSettingsPath("Duskvale", 1)));
        writer->serializeString("PresetFolder", folder, std::string());
    }
    RunResult info() {
        RunResult result = run({"info"});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return result;
    }
    Audio renderProgram(int number, const std::string& name) {
        RunResult result = run({"render", "--program", std::to_string(number), "--length", "1",
                                "--tail", "1", "clicks", path(name)});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return readAudio(path(name));
    }

protected:
    TemporaryHome home;
    // Set for a case that rests on permissions: plughost then runs as a user they bind.
    std::optional<Unprivileged> unprivileged;
};

// A table's cases; those that rest on permissions, which do not bind root, run plughost as an
// unprivileged user where the tests run as root.
template <class Case>
class PlughostProgramCases : public PlughostPrograms, public ::testing::WithParamInterface<Case> {
public:
    void SetUp() override {
        PlughostPrograms::SetUp();
        if (this->GetParam().permissions)
            unprivileged.emplace();
    }
};

// A program the home's store cannot load is an error, however it came to be missing or broken:
// one line with the number, the preset and its file and why, and nothing written.
struct UnloadableCase {
    const char* name;
    int program;
    std::function<void(const PlughostPrograms&, const std::string& root)> damage;
    std::vector<std::string> message; // parts of the one line
    bool permissions = false;         // a case that root's rights pass by
    // Where the folder yields no program: parts of info's line that says why.
    std::vector<std::string> noneBecause = {};
};

void PrintTo(const UnloadableCase& c, std::ostream* out) {
    *out << c.name;
}

using PlughostUnloadablePrograms = PlughostProgramCases<UnloadableCase>;

TEST_P(PlughostUnloadablePrograms, FailWithOneLineAndWriteNothing) {
    const UnloadableCase& c = GetParam();
    start();
    c.damage(*this, path(cPresetRoot));
    fs::create_directory(path("out"));
    RunResult result = run({"render", "--program", std::to_string(c.program), "silence",
                            path("out/out.wav"), "--state-out", path("out/state")});
    EXPECT_NE(result.exitCode, 0);
    EXPECT_LT(result.exitCode, 128) << "killed by a signal";
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    for (const std::string& part : c.message)
        EXPECT_NE(result.err.find(part), std::string::npos) << part << "\n" << result.err;
    EXPECT_EQ(folderEntries(path("out")), std::vector<std::string>{});
}

// info says why it lists no program where the folder yields none; where it does, the others
// are still listed.
TEST_P(PlughostUnloadablePrograms, InfoSaysWhyItListsNone) {
    const UnloadableCase& c = GetParam();
    start();
    c.damage(*this, path(cPresetRoot));
    RunResult info = run({"info"});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    const size_t list = info.out.find("\nprograms of ");
    ASSERT_NE(list, std::string::npos) << info.out;
    if (c.noneBecause.empty()) {
        EXPECT_EQ(info.out.find("\n  none", list), std::string::npos) << info.out;
        return;
    }
    // The line of the list that gives the reason holds every part of it.
    std::istringstream lines(info.out.substr(list + 1));
    std::string line;
    while (std::getline(lines, line) && line.find(c.noneBecause[0]) == std::string::npos) {
    }
    for (const std::string& part : c.noneBecause)
        EXPECT_NE(line.find(part), std::string::npos) << part << "\n" << info.out;
}

const char* const cProgram3 = "Dub/Filtered Dub Delay.qmp";

INSTANTIATE_TEST_SUITE_P(
    Programs, PlughostUnloadablePrograms,
    ::testing::Values(
        UnloadableCase{"DamagedPreset",
                       3,
                       [](const PlughostPrograms&, const std::string& root) {
                           std::ofstream(root + "/" + cProgram3) << "no preset at all";
                       },
                       {"--program 3 (0/3) Dub/Filtered Dub Delay: ",
                        "/Duskvale/Dub/Filtered Dub Delay.qmp: the plug-in could not load it",
                        "the plug-in refused its contents"}},
        UnloadableCase{"PresetCutShort",
                       3,
                       [](const PlughostPrograms&, const std::string& root) {
                           std::string file = root + "/" + cProgram3;
                           fs::resize_file(file, fs::file_size(file) - 4);
                       },
                       {"--program 3 (0/3) Dub/Filtered Dub Delay: ", "could not load it"}},
        UnloadableCase{"UnreadablePreset",
                       3,
                       [](const PlughostPrograms&, const std::string& root) {
                           fs::permissions(root + "/" + cProgram3, fs::perms::none);
                       },
                       {"--program 3 (0/3) Dub/Filtered Dub Delay: ", "Permission denied"},
                       true},
        UnloadableCase{"LastPresetMissing",
                       17,
                       [](const PlughostPrograms&, const std::string& root) {
                           fs::remove(root + "/Default Setting.qmp");
                       },
                       {"--program 17 (0/17): the plug-in has 17 programs, 0 to 16 in ",
                        "/Duskvale/ (plughost info lists them)"}},
        UnloadableCase{"OnePastTheLastProgram",
                       18,
                       [](const PlughostPrograms&, const std::string&) {},
                       {"--program 18 (0/18): the plug-in has 18 programs, 0 to 17 in "}},
        UnloadableCase{
            "PresetFolderGone",
            3,
            [](const PlughostPrograms&, const std::string& root) { fs::remove_all(root); },
            {"--program 3 (0/3): the plug-in has 0 programs", "/Quellmark/Duskvale does not exist"},
            false,
            {"/Quellmark/Duskvale does not exist"}},
        UnloadableCase{
            "PresetFolderAFile",
            3,
            [](const PlughostPrograms&, const std::string& root) { replaceByFile(root); },
            {"--program 3 (0/3): the plug-in has 0 programs",
             "/Quellmark/Duskvale is not a folder"},
            false,
            {"/Quellmark/Duskvale is not a folder"}},
        UnloadableCase{"PresetFolderUnreadable",
                       3,
                       [](const PlughostPrograms&, const std::string& root) {
                           fs::permissions(root, fs::perms::none);
                       },
                       {"--program 3 (0/3): the plug-in has 0 programs",
                        "/Quellmark/Duskvale/ cannot be read: Permission denied"},
                       true,
                       {"/Quellmark/Duskvale/ cannot be read: Permission denied"}},
        UnloadableCase{
            "DocumentsAFile",
            0,
            [](const PlughostPrograms& test, const std::string&) {
                replaceByFile(test.path(cDocuments));
            },
            {"--program 0 (0/0): the plug-in has 0 programs", "home/Documents is not a folder"},
            false,
            {"home/Documents is not a folder"}}));

// A folder of the user's own that sorts first shifts every number: info lists the store as
// --program counts it, and --program 0 plays what info lists as 0.
TEST_F(PlughostPrograms, InfoListsTheHomesProgramsAsProgramNumbersThem) {
    start();
    Audio filtered = renderProgram(3, "filtered.wav");
    Audio other = renderProgram(4, "other.wav");
    ASSERT_NE(filtered.channels, other.channels);
    fs::create_directories(preset("_ Mine"));
    fs::copy_file(preset(cProgram3), preset("_ Mine/Mine.qmp"));

    RunResult info = run({"info"});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("programs of the home in use (number, bank/program, folder/name) in " +
                            path(cPresetRoot) + "/:\n"),
              std::string::npos)
        << info.out;
    for (const char* line :
         {"\n   0  (0/0)      _ Mine/Mine\n", "\n   4  (0/4)      Dub/Filtered Dub Delay\n",
          "\n  18  (0/18)     Default Setting\n"})
        EXPECT_NE(info.out.find(line), std::string::npos) << line << info.out;
    EXPECT_EQ(renderProgram(0, "mine.wav").channels, filtered.channels);
    EXPECT_EQ(renderProgram(4, "shifted.wav").channels, filtered.channels);
}

// A factory install that fails is reported once, recorded as not done, and tried again at the
// next start, which installs what is missing (the presets and the application data) and keeps
// every file the user already had.
struct InstallCase {
    const char* name;
    std::function<void(const PlughostPrograms&)> breakHome;
    std::function<void(const PlughostPrograms&)> mendHome;
    bool permissions = false;
    const char* failed = cPresetRoot; // the folder the line names
};

void PrintTo(const InstallCase& c, std::ostream* out) {
    *out << c.name;
}

using PlughostFactoryInstall = PlughostProgramCases<InstallCase>;

TEST_P(PlughostFactoryInstall, IsRetriedAtTheNextStartKeepingTheUsersFiles) {
    const InstallCase& c = GetParam();
    c.breakHome(*this);
    RunResult first = run({"info"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(countOf(first.err, cInstallFailed), 1u) << first.err;
    EXPECT_EQ(std::count(first.err.begin(), first.err.end(), '\n'), 1) << first.err;
    EXPECT_NE(first.err.find(path(c.failed)), std::string::npos) << first.err;

    c.mendHome(*this);
    fs::create_directories(preset("Dub"));
    std::ofstream(preset(cProgram3)) << "the user's own";
    RunResult second = run({"info"});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(second.err, "");
    for (const std::string& file : bundleFiles("FactoryPresets"))
        EXPECT_TRUE(fileExists(preset(file))) << file;
    const std::vector<std::string> data = bundleFiles("ApplicationData");
    EXPECT_FALSE(data.empty());
    for (const std::string& file : data)
        EXPECT_TRUE(fileExists(path(cDataFolder) + "/" + file)) << file;
    EXPECT_EQ(readText(preset(cProgram3)), "the user's own");
    EXPECT_NE(second.out.find("\n  17  (0/17)     Default Setting\n"), std::string::npos)
        << second.out;
}

INSTANTIATE_TEST_SUITE_P(
    Programs, PlughostFactoryInstall,
    ::testing::Values(
        InstallCase{"DocumentsAFile",
                    [](const PlughostPrograms& t) { replaceByFile(t.path(cDocuments)); },
                    [](const PlughostPrograms& t) { fs::remove(t.path(cDocuments)); }},
        InstallCase{"PresetFolderAFile",
                    [](const PlughostPrograms& t) { replaceByFile(t.path(cPresetRoot)); },
                    [](const PlughostPrograms& t) { fs::remove(t.path(cPresetRoot)); }},
        InstallCase{"SubfolderAFile",
                    [](const PlughostPrograms& t) { replaceByFile(t.preset("Tape")); },
                    [](const PlughostPrograms& t) { fs::remove(t.preset("Tape")); }},
        InstallCase{"DocumentsReadOnly",
                    [](const PlughostPrograms& t) {
                        fs::create_directories(t.path(cDocuments));
                        fs::permissions(t.path(cDocuments),
                                        fs::perms::owner_read | fs::perms::owner_exec);
                    },
                    [](const PlughostPrograms& t) {
                        fs::permissions(t.path(cDocuments), fs::perms::owner_all);
                    },
                    true},
        InstallCase{"VendorDataFolderAFile",
                    [](const PlughostPrograms& t) { replaceByFile(t.path("data/Quellmark")); },
                    [](const PlughostPrograms& t) { fs::remove(t.path("data/Quellmark")); }, false,
                    cDataFolder}));

// First starts at one moment in one fresh home (a session that starts several hosts at once)
// each install what another has not yet: a file that another one installed meanwhile counts as
// installed, so none says the install failed, and each factory file lands once, whole, with no
// temporary file left beside it. A real failure is still told, by each of them.
struct ConcurrentStartsCase {
    const char* name;
    std::function<void(const PlughostPrograms&)> breakHome;
    bool permissions = false;
    size_t told = 0; // lines about the install in each start's errors
};

void PrintTo(const ConcurrentStartsCase& c, std::ostream* out) {
    *out << c.name;
}

using PlughostConcurrentFirstStarts = PlughostProgramCases<ConcurrentStartsCase>;

TEST_P(PlughostConcurrentFirstStarts, TellOnlyWhatIsReallyMissing) {
    const ConcurrentStartsCase& c = GetParam();
    c.breakHome(*this);
    const Unprivileged* as = unprivileged ? &*unprivileged : nullptr;
    std::vector<std::string> scratches;
    for (int i = 0; i < 8; ++i) {
        scratches.push_back(path("start" + std::to_string(i)));
        fs::create_directory(scratches.back());
    }
    if (as)
        as->handOver(home.root());
    std::vector<std::unique_ptr<BackgroundRun>> starts;
    for (const std::string& scratch : scratches)
        starts.push_back(
            std::make_unique<BackgroundRun>(std::vector<std::string>{"info"}, scratch, as));
    for (auto& start : starts) {
        RunResult result = start->finish();
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(countOf(result.err, cInstallFailed), c.told) << result.err;
        EXPECT_EQ(size_t(std::count(result.err.begin(), result.err.end(), '\n')), c.told)
            << result.err;
    }
    // The application data lands whole also where the presets cannot.
    const struct {
        const char* folder;
        const char* installed;
        bool whole;
    } installs[] = {{"ApplicationData", cDataFolder, true},
                    {"FactoryPresets", cPresetRoot, c.told == 0}};
    for (const auto& install : installs) {
        if (!install.whole)
            continue;
        const std::vector<std::string> files = bundleFiles(install.folder);
        EXPECT_EQ(filesBelow(path(install.installed)), files) << install.folder;
        for (const std::string& file : files)
            EXPECT_EQ(readText(path(install.installed) + "/" + file),
                      readText(bundleResources(install.folder) + "/" + file))
                << file;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Programs, PlughostConcurrentFirstStarts,
    ::testing::Values(ConcurrentStartsCase{"FreshHome", [](const PlughostPrograms&) {}},
                      ConcurrentStartsCase{"DocumentsReadOnly",
                                           [](const PlughostPrograms& t) {
                                               fs::create_directories(t.path(cDocuments));
                                               fs::permissions(t.path(cDocuments),
                                                               fs::perms::owner_read |
                                                                   fs::perms::owner_exec);
                                           },
                                           true, 1}));

// What info lists, line by line after its heading: each program's folder/name.
std::vector<std::string> listedPrograms(const std::string& out) {
    std::vector<std::string> names;
    size_t at = out.find(cProgramsHeading);
    if (at == std::string::npos)
        return names;
    for (at = out.find('\n', at) + 1; at < out.size();) {
        size_t end = out.find('\n', at);
        std::string line = out.substr(at, end - at);
        // "%4zu  %-9s  NAME"
        if (line.size() < 17 || line[4] != ' ' || line.compare(6, 1, "(") != 0)
            break;
        names.push_back(line.substr(17));
        at = end + 1;
    }
    return names;
}

// The folder the plug-in's preferences name is the one numbered, also where the default folder
// does not exist.
TEST_F(PlughostPrograms, TheFolderThePreferencesNameIsNumbered) {
    choosePresetFolder(path("mine"));
    start();
    ASSERT_TRUE(fileExists(path("mine/") + cProgram3));
    ASSERT_FALSE(fs::exists(path(cDocuments)));
    RunResult listed = info();
    EXPECT_NE(listed.out.find(cProgramsHeading + path("mine") + "/:\n"), std::string::npos)
        << listed.out;
    EXPECT_NE(listed.out.find("\n   3  (0/3)      Dub/Filtered Dub Delay\n"), std::string::npos)
        << listed.out;
    RunResult result = run(
        {"render", "--program", "3", "--length", "0.1", "--tail", "0", "silence", path("out.wav")});
    EXPECT_EQ(result.exitCode, 0) << result.err;
}

// A preset of the same name in the default folder, at the number the chosen folder gives
// another preset, does not stand in for it: info and --program both number the chosen folder.
TEST_F(PlughostPrograms, ASameNamedPresetElsewhereDoesNotStandInForTheListedOne) {
    choosePresetFolder(path("mine"));
    start();
    Audio filtered = renderProgram(3, "filtered.wav");
    Audio other = renderProgram(4, "other.wav");
    ASSERT_NE(filtered.channels, other.channels);
    fs::create_directories(path("mine/_ First"));
    fs::copy_file(path("mine/") + cProgram3, path("mine/_ First/Echo.qmp"));
    fs::create_directories(path(cPresetRoot));
    fs::copy_file(path("mine/Default Setting.qmp"), preset("Echo.qmp"));

    RunResult listed = info();
    EXPECT_NE(listed.out.find(cProgramsHeading + path("mine") + "/:\n"), std::string::npos)
        << listed.out;
    std::vector<std::string> names = listedPrograms(listed.out);
    ASSERT_GT(names.size(), 4u) << listed.out;
    EXPECT_EQ(names[0], "_ First/Echo");
    EXPECT_EQ(names[4], "Dub/Filtered Dub Delay");
    EXPECT_EQ(renderProgram(0, "echo.wav").channels, filtered.channels);
    EXPECT_EQ(renderProgram(4, "shifted.wav").channels, filtered.channels);
}

// Where the plug-in's scan ran out of time, info says so and lists what the plug-in numbers (the
// root's own presets, always read, last); --program numbers the same list.
TEST_F(PlughostPrograms, AScanThatStoppedShortIsSaidAndNumberedAsThePlugInNumbersIt) {
    start();
    constexpr int cFolders = 3000;
    for (int i = 0; i < cFolders; ++i) {
        std::string folder = "_ Many/" + std::to_string(10000 + i);
        fs::create_directories(preset(folder));
        fs::copy_file(preset(cProgram3), preset(folder + "/P" + std::to_string(i) + ".qmp"));
    }
    RunResult whole = info();
    EXPECT_EQ(whole.out.find(cStoppedShort), std::string::npos) << whole.out;
    EXPECT_EQ(listedPrograms(whole.out).size(), size_t(cFolders + 18));

    home.setVariable("DUSKVALE_PRESET_SCAN_BUDGET", "1");
    RunResult listed = info();
    EXPECT_NE(listed.out.find(cStoppedShort), std::string::npos) << listed.out;
    std::vector<std::string> names = listedPrograms(listed.out);
    ASSERT_FALSE(names.empty()) << listed.out;
    ASSERT_LT(names.size(), size_t(cFolders + 18));
    // The root's own presets are always scanned, and come last.
    EXPECT_EQ(names.back(), "Default Setting");

    // With no time at all the plug-in reads not even the root: info and --program agree on none.
    home.setVariable("DUSKVALE_PRESET_SCAN_BUDGET", "0");
    listed = info();
    EXPECT_NE(
        listed.out.find(cProgramsHeading + path(cPresetRoot) + "/:\n  none\n  " + cStoppedShort),
        std::string::npos)
        << listed.out;
    // The presets are there: the line says only that the scan did not reach them.
    RunResult result = run({"render", "--program", "3", "silence", path("out.wav")});
    EXPECT_EQ(result.exitCode, 1);
    for (const char* wrong : {"could not load", "not there"})
        EXPECT_EQ(result.err.find(wrong), std::string::npos) << wrong << "\n" << result.err;
    for (std::string part : {std::string("--program 3 (0/3): the plug-in has 0 programs in "),
                             std::string(cStoppedShort)})
        EXPECT_NE(result.err.find(part), std::string::npos) << part << "\n" << result.err;
}

// A Music folder made after the presets went to Documents hides none of them: the factory
// presets and the user's own stay listed and playable.
TEST_F(PlughostPrograms, PresetsInDocumentsStayReachableWhenAMusicFolderAppears) {
    start();
    Audio filtered = renderProgram(3, "filtered.wav");
    fs::copy_file(preset(cProgram3), preset("My Own.qmp"));
    fs::create_directories(path("home/Music"));

    RunResult listed = info();
    EXPECT_NE(listed.out.find(cProgramsHeading + path(cPresetRoot) + "/:\n"), std::string::npos)
        << listed.out;
    std::vector<std::string> names = listedPrograms(listed.out);
    ASSERT_EQ(names.size(), 19u) << listed.out;
    EXPECT_EQ(names[3], "Dub/Filtered Dub Delay");
    EXPECT_NE(std::find(names.begin(), names.end(), "My Own"), names.end());
    EXPECT_EQ(renderProgram(3, "again.wav").channels, filtered.channels);
    int own = int(std::find(names.begin(), names.end(), "My Own") - names.begin());
    EXPECT_EQ(renderProgram(own, "own.wav").channels, filtered.channels);
    EXPECT_FALSE(fs::exists(path("home/Music/Presets")));
}

// A name of 32 two-byte characters fills the plug-in's 64-byte name field: it keeps the 31 that
// fit whole, and --program takes that for the preset it listed.
TEST_F(PlughostPrograms, ANameOfTwoByteCharactersFillingItsFieldLoads) {
    start();
    std::string name;
    for (int i = 0; i < 32; ++i)
        name += "\xc3\x84"; // Ä
    fs::create_directories(preset("_ Long"));
    fs::copy_file(preset(cProgram3), preset("_ Long/" + name + ".qmp"));
    RunResult result = run({"render", "--program", "0", "--length", "0.1", "--tail", "0", "silence",
                            path("out.wav"), "--state-out", path("state")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::string state = readText(path("state"));
    EXPECT_NE(state.find(name.substr(0, 62) + '\0'), std::string::npos);
    EXPECT_EQ(state.find(name), std::string::npos);
}

// info lists the programs, or says "none" and why: never both.
struct NoneCase {
    const char* name;
    std::function<void(const PlughostPrograms&, const std::string& root)> change;
    const char* none; // the line after the heading; null: a full list
};

void PrintTo(const NoneCase& c, std::ostream* out) {
    *out << c.name;
}

class PlughostProgramsNone : public PlughostPrograms,
                             public ::testing::WithParamInterface<NoneCase> {};

TEST_P(PlughostProgramsNone, InfoSaysNoneOnlyWhenThereAreNone) {
    start();
    GetParam().change(*this, path(cPresetRoot));
    RunResult listed = info();
    std::string heading = cProgramsHeading + path(cPresetRoot) + "/:\n";
    size_t at = listed.out.find(heading);
    ASSERT_NE(at, std::string::npos) << listed.out;
    std::string list = listed.out.substr(at + heading.size());
    if (GetParam().none) {
        std::string none = GetParam().none;
        size_t root = none.find("{root}");
        if (root != std::string::npos)
            none.replace(root, 6, path(cPresetRoot));
        EXPECT_EQ(list, none) << listed.out;
    } else {
        EXPECT_EQ(listedPrograms(listed.out).size(), 18u) << listed.out;
        EXPECT_EQ(list.find("none"), std::string::npos) << listed.out;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Programs, PlughostProgramsNone,
    ::testing::Values(
        NoneCase{"FullList", [](const PlughostPrograms&, const std::string&) {}, nullptr},
        NoneCase{"EmptyFolder",
                 [](const PlughostPrograms&, const std::string& root) {
                     fs::remove_all(root);
                     fs::create_directories(root);
                 },
                 "  none\n"},
        NoneCase{"FolderGone",
                 [](const PlughostPrograms&, const std::string& root) { fs::remove_all(root); },
                 "  none: {root} does not exist\n"},
        NoneCase{"FolderAFile",
                 [](const PlughostPrograms&, const std::string& root) { replaceByFile(root); },
                 "  none: {root} is not a folder\n"}));

// info prints names that are valid UTF-8 as they are; only bytes that are not valid UTF-8,
// control characters and the format characters that reorder or hide text are shown as \xNN.
TEST_F(PlughostPrograms, InfoPrintsValidUtf8NamesAsTheyAre) {
    struct Name {
        std::string file;
        std::string shown;
    };
    const std::vector<Name> names{
        {"\xc3\x89"
         "chos",
         "\xc3\x89"
         "chos"},                                                 // Échos
        {"\xe6\x97\xa5\xe6\x9c\xac", "\xe6\x97\xa5\xe6\x9c\xac"}, // three-byte characters
        {"smile \xf0\x9f\x98\x80", "smile \xf0\x9f\x98\x80"},     // a four-byte character
        {"bell\x07", "bell\\x07"},
        {"escape\x1b[31m", "escape\\x1b[31m"},
        {"delete\x7f", "delete\\x7f"},
        {"next line \xc2\x85", "next line \\xc2\\x85"}, // a control character of its own
        // Format characters that would reorder or hide the rest of the line.
        {"override \xe2\x80\xae", "override \\xe2\\x80\\xae"},     // U+202E
        {"embedding \xe2\x80\xaa", "embedding \\xe2\\x80\\xaa"},   // U+202A
        {"isolate \xe2\x81\xa6", "isolate \\xe2\\x81\\xa6"},       // U+2066
        {"pop \xe2\x81\xa9", "pop \\xe2\\x81\\xa9"},               // U+2069
        {"mark \xe2\x80\x8f", "mark \\xe2\\x80\\x8f"},             // U+200F
        {"arabic mark \xd8\x9c", "arabic mark \\xd8\\x9c"},        // U+061C
        {"zero width \xe2\x80\x8b", "zero width \\xe2\\x80\\x8b"}, // U+200B
        {"order mark \xef\xbb\xbf", "order mark \\xef\\xbb\\xbf"}, // U+FEFF
        {"tag \xf3\xa0\x81\x81", "tag \\xf3\\xa0\\x81\\x81"},      // U+E0041
        // A joiner belongs to the text it joins.
        {"family \xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7",
         "family \xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7"},
    };
    start();
    fs::create_directories(preset("_ \xc3\x9c"));
    for (const Name& name : names)
        fs::copy_file(preset(cProgram3), preset("_ \xc3\x9c/" + name.file + ".qmp"));
    RunResult listed = info();
    for (const Name& name : names)
        EXPECT_NE(listed.out.find("  _ \xc3\x9c/" + name.shown + "\n"), std::string::npos)
            << name.shown << "\n"
            << listed.out;

    // The folder's path may have bytes that are not valid UTF-8 too.
    struct Root {
        std::string documents;
        std::string shown;
    };
    for (const Root& root :
         std::vector<Root>{{"D\xc3\xb6k \xff", "D\xc3\xb6k \\xff"},
                           {"lone \x80 byte", "lone \\x80 byte"},
                           {"overlong \xc0\xaf", "overlong \\xc0\\xaf"},
                           {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
                           {"beyond \xf4\x90\x80\x80", "beyond \\xf4\\x90\\x80\\x80"},
                           {"cut \xe2\x82", "cut \\xe2\\x82"}}) {
        home.setVariable("XDG_DOCUMENTS_DIR", path(root.documents).c_str());
        RunResult other = info();
        EXPECT_NE(other.out.find(cProgramsHeading + home.root() + "/" + root.shown +
                                 "/Quellmark/Duskvale/:\n"),
                  std::string::npos)
            << root.shown << "\n"
            << other.out;
    }
}

// A preset whose file name is not valid UTF-8 is the plug-in's as any other: info lists it with
// those bytes escaped, beside one whose name holds a line separator, and --program loads it.
TEST_F(PlughostPrograms, APresetNamedOutsideUtf8IsListedAndLoads) {
    start();
    Audio filtered = renderProgram(3, "filtered.wav");
    Audio other = renderProgram(4, "other.wav");
    ASSERT_NE(filtered.channels, other.channels);
    fs::create_directories(preset("_ Odd\xfe"));
    fs::copy_file(preset(cProgram3), preset("_ Odd\xfe/Dub \xff.qmp"));
    fs::copy_file(preset("Dub/Self-Oscillating Spiral.qmp"),
                  preset("_ Odd\xfe/Line\xe2\x80\xa8Two.qmp"));

    RunResult listed = info();
    std::vector<std::string> names = listedPrograms(listed.out);
    ASSERT_GT(names.size(), 5u) << listed.out;
    EXPECT_EQ(names[0], "_ Odd\\xfe/Dub \\xff") << listed.out;
    EXPECT_EQ(names[1], "_ Odd\\xfe/Line\\xe2\\x80\\xa8Two") << listed.out;
    EXPECT_EQ(names[5], "Dub/Filtered Dub Delay") << listed.out;
    EXPECT_EQ(renderProgram(0, "odd.wav").channels, filtered.channels);
    EXPECT_EQ(renderProgram(1, "line.wav").channels, other.channels);
    EXPECT_EQ(renderProgram(5, "shifted.wav").channels, filtered.channels);
}

} // namespace

#include "support/TemporaryHome.h"
#include "support/Unprivileged.h"
#include "tools/support/Plughost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

using namespace tools_test;
namespace fs = std::filesystem;

namespace {

// In a TemporaryHome there is no Music folder, so the presets live below Documents.
const char* const cDocuments = "home/Documents";
const char* const cPresetRoot = "home/Documents/Quellmark/Duskvale";
const char* const cDataFolder = "data/Quellmark/Duskvale";
const char* const cInstallFailed = "could not all be installed";

// Every file of a folder of the bundle's resources (the factory presets, the application data),
// relative to that folder.
std::vector<std::string> bundleFiles(const std::string& resources) {
    const std::string root = builtBundle() + "/Contents/Resources/" + resources;
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files.push_back(fs::relative(entry.path(), root).string());
    std::sort(files.begin(), files.end());
    return files;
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
                        "a fresh home's program 17 is ", "/Duskvale/Default Setting.qmp"}},
        UnloadableCase{
            "PresetFolderGone",
            3,
            [](const PlughostPrograms&, const std::string& root) { fs::remove_all(root); },
            {"--program 3 (0/3): the plug-in has 0 programs", "/Quellmark/Duskvale does not exist",
             "/Duskvale/Dub/Filtered Dub Delay.qmp, which is not there"},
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

} // namespace

// Folder tests, folder chains and the user's standard folders.

#include "foundation/Files.h"
#include "support/FileContents.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// gtest builds a new fixture object for each test, so every test gets its own TemporaryHome. Paths
// are built with home.path(), and the folders and files a test needs are made there by the test
// itself.
class Folders : public ::testing::Test {
protected:
    TemporaryHome home;
};

TEST_F(Folders, CreateFolderMakesEveryMissingLevel) {
    // Neither a nor a/b exists yet, so one call has to make three levels. Checking a as well as
    // the full path shows that the upper level was made as a real folder.
    std::string path = home.path("a/b/c");
    EXPECT_TRUE(createFolder(path));
    EXPECT_TRUE(folderExists(home.path("a")));
    EXPECT_TRUE(folderExists(path));
    EXPECT_TRUE(createFolder(path)); // already there
    // A trailing slash must not count as one more, empty level: the folder is then found under the
    // name without it.
    EXPECT_TRUE(createFolder(home.path("d/e/")));
    EXPECT_TRUE(folderExists(home.path("d/e")));
}

TEST_F(Folders, TheRootAndTheEmptyPathCountAsExisting) {
    // createFolder("") succeeds because there is nothing to make, although folderExists("") is
    // false in ExistenceTests. A caller therefore cannot take true from createFolder as proof that
    // folderExists holds for the same path.
    EXPECT_TRUE(createFolder(""));
    EXPECT_TRUE(createFolder("/"));
    EXPECT_TRUE(createFolder("//"));
    EXPECT_TRUE(createFolder("/tmp"));
}

TEST_F(Folders, CreateFolderFailsOnAFileAndOnRelativePaths) {
    writeTextFile(home.path("file"), "x");
    EXPECT_FALSE(createFolder(home.path("file")));
    // Here the parent is a regular file, so the chain breaks one level above the folder asked for.
    EXPECT_FALSE(createFolder(home.path("file/below")));
    EXPECT_FALSE(createFolder("relative-folder-never-made"));
    EXPECT_FALSE(createFolder("relative/folder"));
    // The false result alone would not show that nothing was made in the working directory of the
    // test run, so this looks for the folder there.
    EXPECT_FALSE(folderExists("relative-folder-never-made"));
}

TEST_F(Folders, ExistenceTests) {
    writeTextFile(home.path("file"), "x");
    EXPECT_TRUE(fileExists(home.path("file")));
    EXPECT_FALSE(folderExists(home.path("file")));
    EXPECT_TRUE(folderExists(home.path("home")));
    EXPECT_FALSE(fileExists(home.path("home")));
    EXPECT_FALSE(fileExists(home.path("missing")));
    EXPECT_FALSE(folderExists(home.path("missing")));
    EXPECT_FALSE(fileExists(""));
    EXPECT_FALSE(folderExists(""));
}

TEST_F(Folders, StandardFoldersFollowTheEnvironmentAtEachCall) {
    EXPECT_EQ(getApplicationDataFolder(), home.path("data"));
    EXPECT_EQ(getDocumentsFolder(), home.path("home/Documents"));
    // The variable changes between two calls in one process, so a result remembered from the first
    // call would fail the next check.
    home.setVariable("XDG_DATA_HOME", home.path("other").c_str());
    EXPECT_EQ(getApplicationDataFolder(), home.path("other"));
    // Unset, empty or relative XDG values fall back to the home folder's defaults.
    for (const char* value : {static_cast<const char*>(nullptr), "", "relative"}) {
        home.setVariable("XDG_DATA_HOME", value);
        home.setVariable("XDG_DOCUMENTS_DIR", value);
        EXPECT_EQ(getApplicationDataFolder(), home.path("home/.local/share"));
        EXPECT_EQ(getDocumentsFolder(), home.path("home/Documents"));
    }
    // Trailing slashes are stripped: a value ending in slashes// gives a path ending in slashes,
    // so callers can append "/name" without doubling the separator.
    home.setVariable("XDG_DATA_HOME", (home.path("slashes") + "//").c_str());
    EXPECT_EQ(getApplicationDataFolder(), home.path("slashes"));
}

TEST_F(Folders, PresetFolderIsUnderTheMusicFolderWhereItExists) {
    // No Music folder exists at this point, so the answer is below Documents. Both forms of the
    // result end in a slash, and the product folder is named differently in each: Duskvale here,
    // Quellmark Duskvale below Music.
    EXPECT_EQ(getProductDefaultPresetFolder("Duskvale"),
              home.path("home/Documents/Quellmark/Duskvale/"));
    // Only Music itself is made, with no preset folder in it or in Documents. That is enough to
    // switch the answer for a home without presets.
    mkdir(home.path("home/Music").c_str(), 0777);
    EXPECT_EQ(getProductDefaultPresetFolder("Duskvale"),
              home.path("home/Music/Presets/Quellmark/Quellmark Duskvale/"));
    home.setVariable("XDG_MUSIC_DIR", nullptr); // ~/Music
    EXPECT_EQ(getProductDefaultPresetFolder("Duskvale"),
              home.path("home/Music/Presets/Quellmark/Quellmark Duskvale/"));
    // ~/Music still exists here, yet the answer goes back to Documents: a folder named by the
    // variable is not replaced by the default one when it is missing.
    home.setVariable("XDG_MUSIC_DIR", home.path("elsewhere").c_str()); // named but missing
    EXPECT_EQ(getProductDefaultPresetFolder("Duskvale"),
              home.path("home/Documents/Quellmark/Duskvale/"));
}

// Presets a user has stay where they are: a Music folder that appears after the presets went
// to Documents does not hide them. Only a fresh home follows the Music folder.
struct DefaultPresetFolderCase {
    const char* name;
    std::vector<const char*> folders; // made below the temporary root, in order
    const char* expected;             // below the temporary root
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of the type.
// Without it a failing case would be shown as raw bytes instead of its name.
void PrintTo(const DefaultPresetFolderCase& c, std::ostream* out) {
    *out << c.name;
}

class DefaultPresetFolder : public Folders,
                            public ::testing::WithParamInterface<DefaultPresetFolderCase> {};

TEST_P(DefaultPresetFolder, KeepsTheFolderThatHoldsThePresets) {
    // createFolder makes the missing parents too, so a case that lists only cMusicPresets also
    // gets its home/Music folder.
    for (const char* folder : GetParam().folders)
        ASSERT_TRUE(createFolder(home.path(folder))) << folder;
    EXPECT_EQ(getProductDefaultPresetFolder("Duskvale"), home.path(GetParam().expected));
}

// These two serve both as folders to create and as expected results, so they keep the trailing
// slash that getProductDefaultPresetFolder returns.
const char* const cMusicPresets = "home/Music/Presets/Quellmark/Quellmark Duskvale/";
const char* const cDocumentsPresets = "home/Documents/Quellmark/Duskvale/";

// Music wins when it already holds this product's presets, or when Documents holds none and Music
// exists. In MusicWithOtherPresets the Music tree holds only another product's folder, which does
// not count, so Documents is kept.
INSTANTIATE_TEST_SUITE_P(
    Homes, DefaultPresetFolder,
    ::testing::Values(
        DefaultPresetFolderCase{"FreshHomeWithoutMusic", {}, cDocumentsPresets},
        DefaultPresetFolderCase{"FreshHomeWithMusic", {"home/Music"}, cMusicPresets},
        DefaultPresetFolderCase{"DocumentsOnly", {cDocumentsPresets}, cDocumentsPresets},
        DefaultPresetFolderCase{
            "MusicAppearingLater", {cDocumentsPresets, "home/Music"}, cDocumentsPresets},
        DefaultPresetFolderCase{"MusicWithOtherPresets",
                                {cDocumentsPresets, "home/Music/Presets/Quellmark/Quellmark Other"},
                                cDocumentsPresets},
        DefaultPresetFolderCase{"BothPresent", {cDocumentsPresets, cMusicPresets}, cMusicPresets},
        DefaultPresetFolderCase{"MusicOnly", {cMusicPresets}, cMusicPresets}));

TEST_F(Folders, AHomeThatIsNoAbsolutePathGivesWayToTheAccountsHome) {
    // An absolute XDG_DATA_HOME would be used before the home folder is ever consulted, and the
    // fallback under test would not be reached.
    home.setVariable("XDG_DATA_HOME", nullptr);
    home.setVariable("HOME", "not/absolute");
    // Only the path is computed here; nothing under the account's home is touched.
    passwd* account = getpwuid(getuid());
    // getpwuid returns null for a user ID without an account entry, so the test must stop here
    // before pw_dir is read.
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(getApplicationDataFolder(), std::string(account->pw_dir) + "/.local/share");
}

} // namespace

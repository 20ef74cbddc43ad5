// Listing a folder with a wildcard pattern.

#include "foundation/Files.h"
#include "support/FileContents.h"
#include "support/TemporaryHome.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Names = std::vector<std::string>;

// Collects all names a pattern yields, sorted, because the order in which a folder is read is not
// fixed. The sort is by byte, so capitals come before small letters, and expected lists must be
// written that way: Fixed.qmp before fixed.qmp, song.QMP before song.qmp.
Names list(const std::string& pattern, FileEnumerator::Type type) {
    std::unique_ptr<FileEnumerator> enumerator(createFileEnumerator(pattern, type));
    Names names;
    // findNext must come before each getFileName, as the enumerator starts ahead of its first
    // entry.
    while (enumerator->findNext())
        names.push_back(enumerator->getFileName());
    std::sort(names.begin(), names.end());
    return names;
}

class FileEnumeration : public ::testing::Test {
protected:
    void SetUp() override {
        folder = home.path("presets");
        mkdir(folder.c_str(), 0777);
        // Pairs that differ only in case need a case-sensitive file system; elsewhere the second
        // write would replace the first file.
        for (const char* file : {"song.qmp", "song.QMP", "song.qmp.bak", "noext", "two.dots.qmp",
                                 ".hidden.qmp", ".hidden", "Fixed.qmp", "fixed.qmp"})
            writeTextFile(folder + "/" + file, "x");
        for (const char* sub : {"folder.qmp", "plain", "dotted.name", ".hiddenfolder"})
            mkdir((folder + "/" + sub).c_str(), 0777);
        // Lies one level down, so it would show up in the table's results if a listing went into
        // subfolders.
        writeTextFile(folder + "/dotted.name/inside.qmp", "x");
        // Links and special files are neither files nor folders to a listing; links list as
        // links, whatever they lead to.
        symlink("song.qmp", (folder + "/link.qmp").c_str());
        // Link targets are relative to the link's own folder, so this leads to the plain folder
        // made above.
        symlink("plain", (folder + "/linkdir").c_str());
        symlink("missing", (folder + "/dangling.qmp").c_str());
        // Matches *.qmp by name but is in no expected list, which shows that the type is checked
        // as well as the name.
        mkfifo((folder + "/pipe.qmp").c_str(), 0666);
    }
    TemporaryHome home;
    std::string folder;
};

TEST_F(FileEnumeration, WildcardTable) {
    using T = FileEnumerator;
    struct Case {
        const char* pattern;
        FileEnumerator::Type type;
        Names expected;
    };
    // A name is split at its last dot and the two parts are matched separately. song.qmp.bak has
    // the base song.qmp and the extension bak, so *.bak finds it and the pattern song does not.
    // The pattern *.qmp.bak has the base *.qmp, where the star is an ordinary character, and finds
    // nothing.
    const Case cases[] = {
        // "*" with an extension: exact, case-sensitive, last extension only; no folders.
        {"*.qmp", T::files, {"Fixed.qmp", "fixed.qmp", "song.qmp", "two.dots.qmp"}},
        // Any name that does not start with ".", with or without extension.
        {"*",
         T::files,
         {"Fixed.qmp", "fixed.qmp", "noext", "song.QMP", "song.qmp", "song.qmp.bak",
          "two.dots.qmp"}},
        {"*.*",
         T::files,
         {"Fixed.qmp", "fixed.qmp", "noext", "song.QMP", "song.qmp", "song.qmp.bak",
          "two.dots.qmp"}},
        {"Fixed.qmp", T::files, {"Fixed.qmp"}},
        {"fixed.*", T::files, {"fixed.qmp"}},
        {"two.dots.*", T::files, {"two.dots.qmp"}},
        {"noext", T::files, {"noext"}},
        // A base without extension pattern takes any extension.
        {"song", T::files, {"song.QMP", "song.qmp"}},
        // "*" inside a longer pattern is an ordinary character.
        {"s*.qmp", T::files, {}},
        {"*.QMP", T::files, {"song.QMP"}},
        {"*.bak", T::files, {"song.qmp.bak"}},
        {"*.qmp.bak", T::files, {}},
        // Folders: a "." in the name is rebuilt from base and extension.
        {"*", T::folders, {"dotted.name", "folder.qmp", "plain"}},
        {"*.qmp", T::folders, {"folder.qmp"}},
        {"*.name", T::folders, {"dotted.name"}},
        {"plain", T::folders, {"plain"}},
        {"*", T::links, {"dangling.qmp", "link.qmp", "linkdir"}},
        {"*.qmp", T::links, {"dangling.qmp", "link.qmp"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(list(folder + "/" + c.pattern, c.type), c.expected)
            << c.pattern << " type " << c.type;
}

// Only the part after the last slash is the pattern; the dot in the folder's name must not be
// taken for the start of an extension.
TEST_F(FileEnumeration, AFolderWithADotInItsNameIsListedInside) {
    EXPECT_EQ(list(folder + "/dotted.name/*", FileEnumerator::files), Names{"inside.qmp"});
}

// A folder that does not exist, a regular file used as a folder, and an empty pattern: each must
// still give an enumerator, since list calls it without a null check, and its first findNext must
// return false.
TEST_F(FileEnumeration, AFolderThatCannotBeOpenedListsNothing) {
    EXPECT_TRUE(list(folder + "/missing/*", FileEnumerator::files).empty());
    EXPECT_TRUE(list(folder + "/noext/*", FileEnumerator::files).empty());
    EXPECT_TRUE(list("", FileEnumerator::files).empty());
}

// A name is the file's: one that is not UTF-8 is listed with its bytes, so it can be opened.
TEST_F(FileEnumeration, NamesOutsideUtf8AreListedWithTheirBytes) {
    // A folder of its own keeps the fixture's files out of the expected names.
    std::string mixed = home.path("mixed");
    mkdir(mixed.c_str(), 0777);
    Names expected;
    // Makes ten pairs, 20 files in all, so that valid and invalid names are mixed in one listing
    // and one bad name cannot hide the ones after it.
    for (int i = 0; i < 10; ++i) {
        expected.push_back("good" + std::to_string(i) + ".qmp");
        writeTextFile(mixed + "/" + expected.back(), "x");
        // The byte 0xff never occurs in UTF-8. The digit is appended at run time, because a digit
        // written directly after the escape would be read as part of it.
        expected.push_back("bad\xff" + std::to_string(i) + ".qmp");
        writeTextFile(mixed + "/" + expected.back(), "x");
    }
    mkdir((mixed + "/folder\xfe").c_str(), 0777);
    // Uses the same ordering as list, so the two can be compared element by element.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(list(mixed + "/*.qmp", FileEnumerator::files), expected);
    EXPECT_EQ(list(mixed + "/*", FileEnumerator::folders), Names{"folder\xfe"});
}

TEST_F(FileEnumeration, NameIsEmptyBeforeTheFirstAndAfterTheLastEntry) {
    std::unique_ptr<FileEnumerator> enumerator(
        createFileEnumerator(folder + "/Fixed.qmp", FileEnumerator::files));
    EXPECT_EQ(enumerator->getFileName(), "");
    // Asserted, since the name checked next means nothing if no entry was found.
    ASSERT_TRUE(enumerator->findNext());
    EXPECT_EQ(enumerator->getFileName(), "Fixed.qmp");
    EXPECT_FALSE(enumerator->findNext());
    // The last name must not linger once findNext has returned false.
    EXPECT_EQ(enumerator->getFileName(), "");
}

TEST_F(FileEnumeration, ALinkedFolderCanBeListedItself) {
    // The link is followed when it is the folder to list, though a listing of its parent shows it
    // only as a link. The result is empty here because plain has no subfolders.
    EXPECT_EQ(list(folder + "/linkdir/*", FileEnumerator::folders), Names{});
    // Written through the real folder and then listed through the link, which shows that both lead
    // to the same place.
    writeTextFile(folder + "/plain/a.qmp", "x");
    EXPECT_EQ(list(folder + "/linkdir/*", FileEnumerator::files), Names{"a.qmp"});
}

} // namespace

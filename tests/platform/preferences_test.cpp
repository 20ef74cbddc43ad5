// The preferences store: an XML property list per application ID under the XDG config folder,
// merged on every write and replaced in one rename.

#include "foundation/SettingSerializer.h"
#include "platform/posix/Preferences.h"
#include "support/FileContents.h"
#include "support/TemporaryHome.h"

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char* const kId = "com.quellmark.Test.1";

class Preferences : public ::testing::Test {
protected:
    std::string storePath() const { return home.path("config/") + kId + ".plist"; }
    void writeStore(const std::string& dictBody) {
        mkdir(home.path("config").c_str(), 0777);
        writeTextFile(storePath(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                   "<plist version=\"1.0\"><dict>" +
                                       dictBody + "</dict></plist>\n");
    }
    std::unique_ptr<SettingSerializer> reader() {
        return std::unique_ptr<SettingSerializer>(createSettingReader(kId));
    }
    std::unique_ptr<SettingSerializer> writer() {
        return std::unique_ptr<SettingSerializer>(createSettingWriter(kId));
    }
    TemporaryHome home;
};

// Floats keep 15 significant digits.
double toFifteenDigits(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", value);
    return std::strtod(text, nullptr);
}

TEST_F(Preferences, EveryTypeButBinaryRoundTrips) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> floats = {0.1, 1.0 / 3.0, -1e-300, 123456789.125, inf, -inf};
    const std::vector<int> ints = {0, -5, std::numeric_limits<int>::min(),
                                   std::numeric_limits<int>::max()};
    const std::vector<std::string> strings = {
        "", "plain", "<&>\"' ]]>", "tab\tnew\nline\rcr\r\n", "Grüße ✓", "   ", " x ", "\x01\x1f"};
    {
        auto w = writer();
        EXPECT_TRUE(w->isWriting());
        w->serializeBool("BoolOn", true, false);
        w->serializeBool("BoolOff", false, true);
        for (size_t i = 0; i < ints.size(); ++i)
            EXPECT_EQ(w->serializeInt("Int" + std::to_string(i), ints[i], 1), ints[i]);
        for (size_t i = 0; i < floats.size(); ++i)
            EXPECT_EQ(w->serializeFloat("Float" + std::to_string(i), floats[i], 1),
                      toFifteenDigits(floats[i]));
        for (size_t i = 0; i < strings.size(); ++i)
            EXPECT_EQ(w->serializeString("String" + std::to_string(i), strings[i], "d"),
                      strings[i]);
    }
    auto r = reader();
    EXPECT_FALSE(r->isWriting());
    EXPECT_TRUE(r->serializeBool("BoolOn", false, false));
    EXPECT_FALSE(r->serializeBool("BoolOff", true, true));
    for (size_t i = 0; i < ints.size(); ++i)
        EXPECT_EQ(r->serializeInt("Int" + std::to_string(i), 1, 1), ints[i]);
    for (size_t i = 0; i < floats.size(); ++i)
        EXPECT_EQ(r->serializeFloat("Float" + std::to_string(i), 1, 1), toFifteenDigits(floats[i]));
    for (size_t i = 0; i < strings.size(); ++i)
        EXPECT_EQ(r->serializeString("String" + std::to_string(i), "d", "d"), strings[i]) << i;
}

TEST_F(Preferences, StoreIsAPropertyListWithIntegersAndFloatTexts) {
    {
        auto w = writer();
        w->serializeBool("Shortcuts", true);
        w->serializeFloat("Tenth", 0.1);
        w->serializeString("Name", "Default Setting");
    }
    std::string text = readTextFile(storePath());
    EXPECT_NE(text.find("<plist version=\"1.0\">"), std::string::npos);
    EXPECT_NE(text.find("<key>Shortcuts</key>"), std::string::npos);
    EXPECT_NE(text.find("<integer>1</integer>"), std::string::npos);
    EXPECT_NE(text.find("<string>0.1</string>"), std::string::npos);
    EXPECT_NE(text.find("<string>Default Setting</string>"), std::string::npos);
}

TEST_F(Preferences, StoreFallsBackToDotConfigInHome) {
    for (const char* configHome : {static_cast<const char*>(nullptr), "", "relative/config"}) {
        home.setVariable("XDG_CONFIG_HOME", configHome);
        writer()->serializeInt("k", 3);
        EXPECT_EQ(readTextFile(home.path("home/.config/") + kId + ".plist").empty(), false);
        EXPECT_EQ(reader()->serializeInt("k", 0), 3);
        unlink((home.path("home/.config/") + kId + ".plist").c_str());
    }
}

TEST_F(Preferences, MissingOrMistypedKeysReadAsTheDefault) {
    writeStore("<key>Letters</key><string>abc</string>"
               "<key>Number</key><integer>5</integer>"
               "<key>Two</key><integer>2</integer>"
               "<key>Real</key><real>2.7</real>"
               "<key>Huge</key><integer>99999999999</integer>"
               "<key>Digits</key><string>42</string>"
               "<key>True</key><true/>"
               "<key>List</key><array><integer>1</integer></array>");
    auto r = reader();
    EXPECT_EQ(r->serializeInt("Missing", 0, -1), -1);
    EXPECT_EQ(r->serializeString("Missing", "", "def"), "def");
    EXPECT_EQ(r->serializeInt("Letters", 0, -1), -1);
    EXPECT_EQ(r->serializeFloat("Letters", 0, 2.5), 2.5);
    EXPECT_EQ(r->serializeString("Number", "", "def"), "def");
    EXPECT_EQ(r->serializeFloat("Real", 0, 2.5), 2.5);
    EXPECT_EQ(r->serializeInt("Huge", 0, -1), -1);
    EXPECT_EQ(r->serializeInt("List", 0, -1), -1);
    EXPECT_EQ(r->serializeString("List", "", "def"), "def");
    // Values that convert to an integer do.
    EXPECT_EQ(r->serializeInt("Number", 0, -1), 5);
    EXPECT_EQ(r->serializeInt("Real", 0, -1), 2);
    EXPECT_EQ(r->serializeInt("Digits", 0, -1), 42);
    EXPECT_TRUE(r->serializeBool("Two", false, false));
    EXPECT_TRUE(r->serializeBool("True", false, false));
}

TEST_F(Preferences, WriterKeepsKeysItDidNotSet) {
    writeStore("<key>UseProToolsShortcuts</key><integer>0</integer>"
               "<key>Foreign</key><array><string>kept</string></array>"
               "<key>Level</key><integer>1</integer>");
    writer()->serializeInt("Level", 2);
    std::string text = readTextFile(storePath());
    EXPECT_NE(text.find("<string>kept</string>"), std::string::npos);
    auto r = reader();
    EXPECT_EQ(r->serializeInt("Level", 0), 2);
    EXPECT_FALSE(r->serializeBool("UseProToolsShortcuts", true));
}

TEST_F(Preferences, WriterMergesWithWhatOthersWroteWhileItWasOpen) {
    auto first = writer();
    first->serializeInt("First", 1);
    writer()->serializeInt("Second", 2);
    first.reset();
    auto r = reader();
    EXPECT_EQ(r->serializeInt("First", 0), 1);
    EXPECT_EQ(r->serializeInt("Second", 0), 2);
}

TEST_F(Preferences, ValuesReachTheStoreWhenTheWriterIsDeleted) {
    writer()->serializeInt("Count", 1);
    auto w = writer();
    w->serializeInt("Count", 2);
    w->serializeInt("Count", 3); // the last value set counts, stored once
    EXPECT_EQ(reader()->serializeInt("Count", 0), 1);
    w.reset();
    EXPECT_EQ(reader()->serializeInt("Count", 0), 3);
    std::string text = readTextFile(storePath());
    EXPECT_EQ(text.find("<key>Count</key>"), text.rfind("<key>Count</key>"));
}

TEST_F(Preferences, ReaderReadsTheStoreOnce) {
    writer()->serializeInt("Count", 1);
    auto r = reader();
    writer()->serializeInt("Count", 2);
    EXPECT_EQ(r->serializeInt("Count", 0), 1);
}

TEST_F(Preferences, BinarySettingsDoNothing) {
    std::vector<uint8_t> data = {1, 2, 3};
    writer()->serializeBinary("Blob", data);
    EXPECT_EQ(data, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_TRUE(listFolder(home.path("config")).empty()); // nothing set, nothing written
    reader()->serializeBinary("Blob", data);
    EXPECT_EQ(data, (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(Preferences, TextsTheFileCannotHoldAreNotStored) {
    {
        auto w = writer();
        EXPECT_EQ(w->serializeInt(std::string("bad\xff", 4), 5), 5);
        EXPECT_EQ(w->serializeString("Value", "bad\xff"), "bad\xff");
        EXPECT_EQ(w->serializeString("Nul", std::string("a\0b", 3)), std::string("a\0b", 3));
        w->serializeInt("Good", 1);
    }
    auto r = reader();
    EXPECT_EQ(r->serializeInt(std::string("bad\xff", 4), -1), -1);
    EXPECT_EQ(r->serializeString("Value", "", "def"), "def");
    EXPECT_EQ(r->serializeString("Nul", "", "def"), "def");
    EXPECT_EQ(r->serializeInt("Good", 0), 1);
}

TEST_F(Preferences, ApplicationIdsThatAreNotOneFileNameStoreNothing) {
    for (const char* id : {"", "../escape", "a/b", ".hidden", "bad\xff"}) {
        {
            std::unique_ptr<SettingSerializer> w(createSettingWriter(id));
            EXPECT_EQ(w->serializeInt("k", 4), 4);
        }
        std::unique_ptr<SettingSerializer> r(createSettingReader(id));
        EXPECT_EQ(r->serializeInt("k", 0, -1), -1);
    }
    EXPECT_EQ(listFolder(home.root()), (std::vector<std::string>{"home"}));
}

TEST_F(Preferences, DamagedStoresReadAsDefaultsAndAreReplacedOnWrite) {
    {
        auto w = writer();
        w->serializeInt("Number", 7);
        w->serializeString("Text", "value");
    }
    const std::string whole = readTextFile(storePath());
    for (size_t length = 0; length < whole.size(); ++length) {
        writeTextFile(storePath(), whole.substr(0, length));
        auto r = reader();
        int number = r->serializeInt("Number", 0, -1);
        EXPECT_TRUE(number == 7 || number == -1) << length;
    }
    writeTextFile(storePath(), "\x89PNG not a property list <<<");
    EXPECT_EQ(reader()->serializeInt("Number", 0, -1), -1);
    writer()->serializeInt("Number", 8);
    EXPECT_EQ(reader()->serializeInt("Number", 0, -1), 8);
}

TEST_F(Preferences, DeeplyNestedForeignValuesAreReadAndKept) {
    const int depth = 200000;
    std::string nested;
    for (int i = 0; i < depth; ++i)
        nested += "<array>";
    for (int i = 0; i < depth; ++i)
        nested += "</array>";
    writeStore("<key>Deep</key>" + nested + "<key>Number</key><integer>3</integer>");
    EXPECT_EQ(reader()->serializeInt("Number", 0, -1), 3);
    writer()->serializeInt("Other", 1);
    auto r = reader();
    EXPECT_EQ(r->serializeInt("Number", 0, -1), 3);
    EXPECT_EQ(r->serializeInt("Other", 0, -1), 1);
}

TEST_F(Preferences, SpecialItemsUnderTheStoreNameAreNotRead) {
    mkdir(home.path("config").c_str(), 0777);
    ASSERT_EQ(mkfifo(storePath().c_str(), 0666), 0);
    EXPECT_EQ(reader()->serializeInt("k", 0, -1), -1); // returns instead of waiting for a writer
    unlink(storePath().c_str());
    ASSERT_EQ(mkdir(storePath().c_str(), 0777), 0);
    EXPECT_EQ(reader()->serializeInt("k", 0, -1), -1);
    PreferencesWriter w(kId);
    w.serializeInt("k", 1);
    EXPECT_FALSE(w.synchronize());
}

TEST_F(Preferences, AFailedWriteIsReportedAndLeavesNoFile) {
    writeTextFile(home.path("config"), "a file where the folder should be");
    PreferencesWriter w(kId);
    w.serializeInt("k", 1);
    EXPECT_FALSE(w.synchronize());
    EXPECT_EQ(readTextFile(home.path("config")), "a file where the folder should be");
}

// Runs the body in a child process and returns its exit status (or the signal that ended it).
template <class Body> int inChild(Body body) {
    pid_t child = fork();
    if (child == 0) {
        body();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

TEST_F(Preferences, AWriterInterruptedMidWriteLeavesThePreviousStore) {
    {
        auto w = writer();
        w->serializeInt("Kept", 1);
        w->serializeString("Name", "before");
    }
    const std::string before = readTextFile(storePath());
    int status = inChild([] {
        // The file-size limit makes the write fail part of the way through.
        rlimit limit = {512, 512};
        setrlimit(RLIMIT_FSIZE, &limit);
        signal(SIGXFSZ, SIG_IGN);
        PreferencesWriter w(kId);
        w.serializeString("Name", std::string(100000, 'x'));
        w.serializeInt("Kept", 2);
        _exit(w.synchronize() ? 1 : 0);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write should have failed";
    EXPECT_EQ(readTextFile(storePath()), before);
    EXPECT_EQ(listFolder(home.path("config")),
              (std::vector<std::string>{std::string(kId) + ".plist"}));
    EXPECT_EQ(reader()->serializeInt("Kept", 0), 1);
}

TEST_F(Preferences, AWriterKilledBeforeItIsDeletedLeavesThePreviousStore) {
    writer()->serializeInt("Kept", 1);
    const std::string before = readTextFile(storePath());
    int status = inChild([] {
        PreferencesWriter w(kId);
        w.serializeInt("Kept", 2);
        raise(SIGKILL);
    });
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(readTextFile(storePath()), before);
}

} // namespace

// The preferences store: an XML property list per application ID under the XDG config folder,
// merged on every write and replaced in one rename.

#include "foundation/SettingSerializer.h"
#include "foundation/System.h"
#include "platform/posix/Preferences.h"
#include "support/DeviceNodes.h"
#include "support/FileContents.h"
#include "support/OpenDescriptors.h"
#include "support/TemporaryHome.h"
#include "support/Unprivileged.h"

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <atomic>
#include <dlfcn.h>

// A store cut right after its reader opened it and before it read it, every time: the next
// look at the opened file (the one that tells the reader its size) answers as always, then cuts
// the file, once. Where asked, the file is then written again in place, as `cat >` does, once a
// read has met the cut, or before the next read. No other file is touched, and none at all
// unless a test asks.
namespace {

struct CutAfterOpen {
    std::string path;
    off_t length = 0;
    std::atomic<ino_t> inode{0}; // the file to cut; 0 once cut, or when none is
    std::string rewrite;
    bool beforeRead = false;
    std::atomic<ino_t> rewriteInode{0}; // the file to write again; 0 once written, or when none is
};
CutAfterOpen cutAfterOpen;

// The file at `path` is cut to `length` bytes when it is next looked at through a descriptor,
// and then, where `rewrite` is not empty, written again with it when a read meets its end, or
// `beforeRead` the next read.
void cutWhenNextOpened(const std::string& path, off_t length, const std::string& rewrite = "",
                       bool beforeRead = false) {
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    cutAfterOpen.path = path;
    cutAfterOpen.length = length;
    cutAfterOpen.rewrite = rewrite;
    cutAfterOpen.beforeRead = beforeRead;
    cutAfterOpen.inode.store(info.st_ino, std::memory_order_release);
}

template <class Function> Function nextFunction(std::atomic<Function>& next, const char* name) {
    Function function = next.load(std::memory_order_acquire);
    if (!function) {
        function = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
        next.store(function, std::memory_order_release);
    }
    return function;
}

using Look = int (*)(int, struct stat*);
std::atomic<Look> nextFstat{nullptr};

} // namespace

// noexcept, as the C library declares it.
extern "C" int fstat(int descriptor, struct stat* info) noexcept {
    const int result = nextFunction(nextFstat, "fstat")(descriptor, info);
    ino_t inode = cutAfterOpen.inode.load(std::memory_order_acquire);
    if (result == 0 && inode != 0 && info->st_ino == inode &&
        cutAfterOpen.inode.compare_exchange_strong(inode, 0)) {
        truncate(cutAfterOpen.path.c_str(), cutAfterOpen.length);
        if (!cutAfterOpen.rewrite.empty())
            cutAfterOpen.rewriteInode.store(inode, std::memory_order_release);
    }
    return result;
}

namespace {

// Writes the file again where `descriptor` is the one to write again and has not been yet.
void rewriteIfDue(int descriptor) {
    ino_t inode = cutAfterOpen.rewriteInode.load(std::memory_order_acquire);
    struct stat info;
    if (inode != 0 && nextFunction(nextFstat, "fstat")(descriptor, &info) == 0 &&
        info.st_ino == inode && cutAfterOpen.rewriteInode.compare_exchange_strong(inode, 0)) {
        const int out = open(cutAfterOpen.path.c_str(), O_WRONLY | O_CLOEXEC);
        if (out >= 0) {
            [[maybe_unused]] const ssize_t written =
                write(out, cutAfterOpen.rewrite.data(), cutAfterOpen.rewrite.size());
            close(out);
        }
    }
}

} // namespace

extern "C" ssize_t pread(int descriptor, void* data, size_t count, off_t offset) {
    using Read = ssize_t (*)(int, void*, size_t, off_t);
    static std::atomic<Read> next{nullptr};
    if (cutAfterOpen.beforeRead)
        rewriteIfDue(descriptor);
    const ssize_t result = nextFunction(next, "pread")(descriptor, data, count, offset);
    if (result == 0 && !cutAfterOpen.beforeRead)
        rewriteIfDue(descriptor);
    return result;
}

namespace {

const char* const kId = "com.quellmark.Test.1";

class Preferences : public ::testing::Test {
protected:
    void SetUp() override {
        setMessageDialogHandler([this](const std::string& text) { messages.push_back(text); });
    }
    void TearDown() override {
        setMessageDialogHandler(nullptr);
        // A test that failed before its store was looked at or written again leaves no trap set.
        cutAfterOpen.inode = 0;
        cutAfterOpen.rewriteInode = 0;
    }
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
    std::vector<std::string> messages;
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

TEST_F(Preferences, DamagedStoresReadAsDefaults) {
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
    EXPECT_TRUE(messages.empty()); // reading moves nothing
}

// A store that cannot be read whole is never merged into (that would keep only the keys the
// writer sets): it is kept as "<name>.bad", and each later damaged store under a name of its own,
// "<name>.bad-2" and on, never replacing a copy kept before.
TEST_F(Preferences, DamagedStoresAreSetAsideNotMergedInto) {
    {
        auto w = writer();
        w->serializeInt("Number", 7);
        w->serializeString("Text", "value");
    }
    const std::string whole = readTextFile(storePath());
    std::string withNul = whole;
    withNul[withNul.find("value")] = '\0';
    std::string utf16 = "\xff\xfe";
    for (char c : whole)
        utf16 += std::string{c, '\0'};
    std::string oversized = whole;
    oversized.insert(oversized.find("<plist"), "<!--" + std::string(16 << 20, '-') + "-->");
    const struct {
        const char* name;
        std::string contents;
    } cases[] = {
        {"cut by 9 bytes", whole.substr(0, whole.size() - 9)},
        {"a NUL inside", withNul},
        {"UTF-16", utf16},
        {"over 16 MiB", oversized},
        {"not a property list", "\x89PNG <<<"},
        {"XML but no dictionary", "<plist version=\"1.0\"><array/></plist>"},
    };
    std::vector<std::string> kept;
    for (const auto& damaged : cases) {
        SCOPED_TRACE(damaged.name);
        const std::string aside =
            storePath() + ".bad" + (kept.empty() ? "" : "-" + std::to_string(kept.size() + 1));
        messages.clear();
        writeTextFile(storePath(), damaged.contents);
        const std::set<int> before = openDescriptors();
        EXPECT_EQ(reader()->serializeInt("Number", 0, -1), -1);
        EXPECT_EQ(openDescriptors(), before) << "a descriptor was left open";
        writer()->serializeInt("Fresh", 1);
        EXPECT_TRUE(readTextFile(aside) == damaged.contents) << "the damaged file was not kept";
        auto r = reader();
        EXPECT_EQ(r->serializeInt("Fresh", 0, -1), 1);
        EXPECT_EQ(r->serializeInt("Number", 0, -1), -1);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find(aside), std::string::npos) << messages[0];
        EXPECT_EQ(messages[0].find('\n'), std::string::npos);
        // The fresh store is merged into as usual; the copy aside stays as it is.
        writer()->serializeInt("Later", 2);
        EXPECT_EQ(reader()->serializeInt("Fresh", 0, -1), 1);
        EXPECT_TRUE(readTextFile(aside) == damaged.contents);
        EXPECT_EQ(messages.size(), 1u);
        unlink(storePath().c_str());
        kept.push_back(aside);
    }
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_TRUE(readTextFile(kept[i]) == cases[i].contents) << kept[i] << " was replaced";
    EXPECT_EQ(listFolder(home.path("config")),
              (std::vector<std::string>{
                  std::string(kId) + ".plist.bad", std::string(kId) + ".plist.bad-2",
                  std::string(kId) + ".plist.bad-3", std::string(kId) + ".plist.bad-4",
                  std::string(kId) + ".plist.bad-5", std::string(kId) + ".plist.bad-6",
                  std::string(kId) + ".plist.lock"}));
}

// A store another program cuts after the reader opened it and before it read it is not whole:
// it is read as damaged, kept aside, the user told, and the run's changes are written to a fresh
// store.
TEST_F(Preferences, AStoreCutAfterItWasOpenedIsSetAside) {
    writeStore("<key>Number</key><integer>7</integer>");
    const std::string whole = readTextFile(storePath());
    const std::string cut = whole.substr(0, whole.size() / 2);
    cutWhenNextOpened(storePath(), off_t(cut.size()));
    EXPECT_EQ(reader()->serializeInt("Number", 0, -1), -1);
    ASSERT_EQ(cutAfterOpen.inode.load(), 0u) << "the store was not cut";
    writer()->serializeInt("Fresh", 1);
    EXPECT_EQ(readTextFile(storePath() + ".bad"), cut);
    EXPECT_EQ(reader()->serializeInt("Fresh", 0, -1), 1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(storePath() + ".bad"), std::string::npos) << messages[0];
}

// A store another program rewrites in place while the writer merges with it, as `cat >` or an
// editor saving in place does, was not what its size said when read: it is set aside as a
// damaged one is, keeping what the other program wrote, the user told, and the run's keys are
// written, never dropped as though the store were a file the system makes as it is read.
TEST_F(Preferences, AStoreRewrittenInPlaceWhileItIsMergedWithIsSetAsideAndTheKeysWritten) {
    writeStore("<key>Number</key><integer>7</integer>");
    const std::string whole = readTextFile(storePath());
    const std::string longer = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">"
                               "<dict><key>Number</key><integer>8</integer><key>Other</key>"
                               "<string>written meanwhile</string></dict></plist>\n";
    ASSERT_GT(longer.size(), whole.size());
    const struct {
        const char* name;
        bool emptyWhenLooked; // cut to nothing before the writer looks, else just after
        std::string rewrite;
        bool beforeRead; // written again before the writer's read, else once a read meets the cut
    } cases[] = {
        {"cut, then written again longer", false, longer, false},
        {"cut to nothing as it is opened, then written again", true, whole, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeStore("<key>Number</key><integer>7</integer>");
        std::remove((storePath() + ".bad").c_str());
        messages.clear();
        {
            PreferencesWriter w(kId);
            w.serializeInt("Fresh", 1);
            if (c.emptyWhenLooked) {
                ASSERT_EQ(truncate(storePath().c_str(), 0), 0);
            }
            cutWhenNextOpened(storePath(), c.emptyWhenLooked ? 0 : off_t(whole.size() / 2),
                              c.rewrite, c.beforeRead);
            EXPECT_TRUE(w.synchronize());
        }
        ASSERT_EQ(cutAfterOpen.inode.load(), 0u) << "the store was not looked at";
        ASSERT_EQ(cutAfterOpen.rewriteInode.load(), 0u) << "the store was not written again";
        EXPECT_EQ(reader()->serializeInt("Fresh", 0, -1), 1);
        EXPECT_EQ(readTextFile(storePath() + ".bad"), c.rewrite);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find(storePath() + ".bad"), std::string::npos) << messages[0];
    }
}

// Ways an intact store cannot be read for a while: it is no damaged store.
struct Unreadable {
    const char* name;
    const char* skipWhy;                           // a reason to skip it here, or null
    std::function<void(const std::string&)> begin; // makes the store at that path unreadable
    std::function<void(const std::string&)> end;
    const char* reason;       // as the line gives it
    bool permissions = false; // a case that root's rights pass by: run as a user they bind
};

void PrintTo(const Unreadable& c, std::ostream* out) {
    *out << c.name;
}

class UnreadablePreferences : public Preferences,
                              public ::testing::WithParamInterface<Unreadable> {};

// It stays where it is, byte for byte; this run uses the defaults and writes nothing over it,
// even once it could be read again; one line says why.
TEST_P(UnreadablePreferences, AreLeftAsTheyAreForTheRunWithOneLineSayingWhy) {
    if (GetParam().skipWhy)
        GTEST_SKIP() << GetParam().skipWhy;
    writeStore("<key>Number</key><integer>7</integer>");
    const std::string before = readTextFile(storePath());
    auto run = [&] {
        GetParam().begin(storePath());
        const int read = reader()->serializeInt("Number", 0, -1);
        bool written = true;
        {
            PreferencesWriter w(kId);
            w.serializeInt("Fresh", 1);
            written = w.synchronize();
        }
        GetParam().end(storePath());
        EXPECT_EQ(read, -1);
        EXPECT_FALSE(written);
        EXPECT_EQ(reader()->serializeInt("Number", 0, -1), -1);
        writer()->serializeInt("Later", 2);
        EXPECT_TRUE(readTextFile(storePath()) == before) << readTextFile(storePath());
        EXPECT_EQ(listFolder(home.path("config")),
                  (std::vector<std::string>{std::string(kId) + ".plist",
                                            std::string(kId) + ".plist.lock"}));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find(storePath() + " cannot be read (" + GetParam().reason + ")"),
                  std::string::npos)
            << messages[0];
        EXPECT_EQ(messages[0].find('\n'), std::string::npos);
    };
    if (!GetParam().permissions)
        return run();
    Unprivileged user;
    user.handOver(home.root());
    user.run(run);
}

rlimit savedFileLimit;

// The sanitizers check memory through a pipe of their own, which a process with no descriptor
// left cannot make: they would report what they could not read.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr const char* cNeedsDescriptors = "the sanitizers need file descriptors of their own";
#else
constexpr const char* cNeedsDescriptors = nullptr;
#endif

INSTANTIATE_TEST_SUITE_P(
    Stores, UnreadablePreferences,
    ::testing::Values(
        Unreadable{
            "PermissionDenied", nullptr, [](const std::string& path) { chmod(path.c_str(), 0); },
            [](const std::string& path) { chmod(path.c_str(), 0644); }, "Permission denied", true},
        // The folder that holds the store cannot be looked into: the store is there all the same.
        Unreadable{"FolderPermissionDenied", nullptr,
                   [](const std::string& path) {
                       chmod(std::filesystem::path(path).parent_path().c_str(), 0);
                   },
                   [](const std::string& path) {
                       chmod(std::filesystem::path(path).parent_path().c_str(), 0755);
                   },
                   "Permission denied", true},
        // Fails for every user, root too: no file descriptor is left to open the store with.
        Unreadable{"NoFileDescriptorLeft", cNeedsDescriptors,
                   [](const std::string&) {
                       getrlimit(RLIMIT_NOFILE, &savedFileLimit);
                       int lowest = open("/dev/null", O_RDONLY | O_CLOEXEC);
                       close(lowest);
                       rlimit limit = savedFileLimit;
                       limit.rlim_cur = rlim_t(lowest);
                       setrlimit(RLIMIT_NOFILE, &limit);
                   },
                   [](const std::string&) { setrlimit(RLIMIT_NOFILE, &savedFileLimit); },
                   "Too many open files"}),
    [](const ::testing::TestParamInfo<Unreadable>& info) { return std::string(info.param.name); });

TEST_F(Preferences, AnEmptyStoreIsReplacedWithoutAMessage) {
    mkdir(home.path("config").c_str(), 0777);
    writeTextFile(storePath(), "");
    writer()->serializeInt("k", 1);
    EXPECT_EQ(reader()->serializeInt("k", 0, -1), 1);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(
        listFolder(home.path("config")),
        (std::vector<std::string>{std::string(kId) + ".plist", std::string(kId) + ".plist.lock"}));
}

// The store may be a link into the user's own folder of settings: the link stays, its target is
// written, and a damaged target is set aside beside itself.
TEST_F(Preferences, AStoreBehindALinkIsWrittenThroughIt) {
    const std::string target = home.path("home/dotfiles/duskvale.plist");
    writeTextFile(target, "<plist version=\"1.0\"><dict><key>Mine</key><integer>5</integer>"
                          "</dict></plist>\n");
    chmod(target.c_str(), 0600);
    mkdir(home.path("config").c_str(), 0777);
    ASSERT_EQ(symlink("../home/dotfiles/duskvale.plist", storePath().c_str()), 0);
    writer()->serializeInt("Added", 1);
    struct stat info;
    ASSERT_EQ(lstat(storePath().c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    auto r = reader();
    EXPECT_EQ(r->serializeInt("Mine", 0, -1), 5);
    EXPECT_EQ(r->serializeInt("Added", 0, -1), 1);

    writeTextFile(target, "<plist><dict><key>Mine</key>");
    writer()->serializeInt("Added", 2);
    EXPECT_EQ(readTextFile(target + ".bad"), "<plist><dict><key>Mine</key>");
    ASSERT_EQ(lstat(storePath().c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(reader()->serializeInt("Added", 0, -1), 2);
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

// Neither read (a FIFO would block, a device would never end, a file the system makes as it is
// read would be taken as empty) nor renamed or replaced: such an item is no store of ours, so the
// save fails and leaves it as it was.
TEST_F(Preferences, SpecialItemsUnderTheStoreNameAreLeftAlone) {
    mkdir(home.path("config").c_str(), 0777);
    // The test's own zero device where it may make one: a save that replaced it would not
    // replace the machine's.
    const std::string zero = ownDeviceOr(home.path("zero"), 1, 5, "/dev/zero");
    const struct {
        const char* name;
        std::function<int(const char* path)> make;
        mode_t type;
    } cases[] = {
        {"FIFO", [](const char* path) { return mkfifo(path, 0666); }, S_IFIFO},
        {"link to a zero device", [&](const char* path) { return symlink(zero.c_str(), path); },
         S_IFLNK},
        {"link to itself", [](const char* path) { return symlink(path, path); }, S_IFLNK},
        {"link to a file the system makes",
         [](const char* path) { return symlink("/proc/self/status", path); }, S_IFLNK},
        // Where there is none here, the one under /proc stands in.
        {"link to a file the system makes that says more than it holds",
         [](const char* path) {
             const std::string sys = fileHoldingLessThanItsSize();
             return symlink(sys.empty() ? "/proc/self/status" : sys.c_str(), path);
         },
         S_IFLNK},
        {"folder", [](const char* path) { return mkdir(path, 0777); }, S_IFDIR},
    };
    for (const auto& special : cases) {
        SCOPED_TRACE(special.name);
        ASSERT_EQ(special.make(storePath().c_str()), 0);
        const std::set<int> before = openDescriptors();
        EXPECT_EQ(reader()->serializeInt("k", 0, -1), -1); // returns at once
        EXPECT_EQ(openDescriptors(), before) << "a descriptor was left open";
        {
            PreferencesWriter w(kId);
            w.serializeInt("k", 1);
            EXPECT_FALSE(w.synchronize());
        }
        struct stat info;
        ASSERT_EQ(lstat(storePath().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & S_IFMT, special.type);
        EXPECT_EQ(listFolder(home.path("config")),
                  (std::vector<std::string>{std::string(kId) + ".plist",
                                            std::string(kId) + ".plist.lock"}));
        if (special.type == S_IFDIR)
            rmdir(storePath().c_str());
        else
            unlink(storePath().c_str());
    }
    EXPECT_TRUE(messages.empty());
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
    EXPECT_EQ(
        listFolder(home.path("config")),
        (std::vector<std::string>{std::string(kId) + ".plist", std::string(kId) + ".plist.lock"}));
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

// Instances in several hosts release at the same moment: each merges its own key, and the lock
// keeps one from renaming over what another wrote after it read the store.
TEST_F(Preferences, ProcessesWritingAtOnceKeepEachOthersKeys) {
    const int processes = 4;
    const int rounds = 10;
    writer()->serializeInt("Start", 1);
    int roundsWithALoss = 0;
    for (int round = 0; round < rounds; ++round) {
        int start[2];
        ASSERT_EQ(pipe(start), 0);
        std::vector<pid_t> children;
        for (int p = 0; p < processes; ++p) {
            pid_t child = fork();
            if (child == 0) {
                close(start[1]);
                char go;
                (void)!read(start[0], &go, 1); // returns when the parent closes its end
                PreferencesWriter w(kId);
                w.serializeInt("Process" + std::to_string(p), round);
                _exit(w.synchronize() ? 0 : 1);
            }
            children.push_back(child);
        }
        close(start[0]);
        close(start[1]);
        for (pid_t child : children) {
            int status = 0;
            waitpid(child, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        auto r = reader();
        bool lost = r->serializeInt("Start", 0, -1) != 1;
        for (int p = 0; p < processes; ++p)
            lost = lost || r->serializeInt("Process" + std::to_string(p), 0, -1) != round;
        roundsWithALoss += lost ? 1 : 0;
    }
    EXPECT_EQ(roundsWithALoss, 0) << "of " << rounds << " rounds";
}

} // namespace

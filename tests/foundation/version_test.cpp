// Product identity: version texts, build date, settings path and the bundle's Info.plist.

#include "foundation/Files.h"
#include "foundation/System.h"
#include "foundation/VersionInfo.h"
#include "support/TemporaryHome.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

namespace {

TEST(VersionNumber, StartsAtOnePointZeroZero) {
    VersionNumber version;
    EXPECT_EQ(version.getText(), "1.00");
    EXPECT_EQ(version.major, 1);
    EXPECT_EQ(version.beta, 0);
    EXPECT_FALSE(version.pressPreview);
}

TEST(VersionNumber, TextTable) {
    struct Case {
        const char* text;
        bool accepted;
        int major, minor, revision, beta;
        bool press;
        const char* shown;
    };
    // Each digit after the point is a field of its own: "1.23" gives minor 2 and revision 3. A
    // lone last digit counts for nothing, so "1.2" reads as 1.00, while "1.2x" has two characters
    // there and keeps minor 2. A major below 1, or a point followed by a letter, is refused.
    const Case cases[] = {
        {"1.23", true, 1, 2, 3, 0, false, "1.23"},
        {"1.2", true, 1, 0, 0, 0, false, "1.00"}, // a major, a point and two digits
        {"10.5", true, 10, 0, 0, 0, false, "10.00"},
        {"3", true, 3, 0, 0, 0, false, "3.00"},
        {"1.2x", true, 1, 2, 0, 0, false, "1.20"},
        {" 1.23", true, 1, 2, 3, 0, false, "1.23"},
        {"1.05 beta 3", true, 1, 0, 5, 3, false, "1.05 beta 3"},
        {"1.23 beta 12", true, 1, 2, 3, 12, false, "1.23 beta 12"},
        {"1.23 beta 123", true, 1, 2, 3, 12, false, "1.23 beta 12"}, // two characters only
        {"1.23 beta x", true, 1, 2, 3, 0, false, "1.23"},
        {"1.23beta 4", true, 1, 2, 3, 4, false, "1.23 beta 4"},
        {"2.10 press", true, 2, 1, 0, 0, true, "2.10 (press preview)"},
        {"1.23 press preview beta 2", true, 1, 2, 3, 2, true, "1.23 beta 2 (press preview)"},
        {"0.99", false, 0, 0, 0, 0, false, nullptr},
        {"1.x3", false, 0, 0, 0, 0, false, nullptr},
        {"", false, 0, 0, 0, 0, false, nullptr},
        {"abc", false, 0, 0, 0, 0, false, nullptr},
        {"-2.00", false, 0, 0, 0, 0, false, nullptr},
    };
    for (const Case& c : cases) {
        VersionNumber version;
        // Starts from a text that sets each field to something other than its default, so a field
        // that setText forgets to reset shows up: after "3" the 8, the 9, beta 5 and the press
        // flag must all be gone.
        ASSERT_TRUE(version.setText("7.89 beta 5 press"));
        EXPECT_EQ(version.setText(c.text), c.accepted) << c.text;
        if (!c.accepted) {
            // A refused text must leave the earlier version whole, not partly overwritten; shown
            // is null in these rows and is not read.
            EXPECT_EQ(version.getText(), "7.89 beta 5 (press preview)") << c.text;
            continue;
        }
        EXPECT_EQ(version.major, c.major) << c.text;
        EXPECT_EQ(version.minor, c.minor) << c.text;
        EXPECT_EQ(version.revision, c.revision) << c.text;
        EXPECT_EQ(version.beta, c.beta) << c.text;
        EXPECT_EQ(version.pressPreview, c.press) << c.text;
        EXPECT_EQ(version.getText(), c.shown) << c.text;
    }
}

// getText puts the press preview mark in brackets, a form the table above does not feed in, so
// this shows that setText takes it too.
TEST(VersionNumber, ItsOwnTextReadsBackUnchanged) {
    for (const char* text :
         {"1.23", "4.56 beta 7", "2.00 (press preview)", "12.34 beta 9 (press preview)"}) {
        VersionNumber version;
        ASSERT_TRUE(version.setText(text));
        EXPECT_EQ(version.getText(), text);
    }
}

TEST(ProductSettingsPath, IsThePrefixTheShortNameAndTheMajorVersion) {
    EXPECT_EQ(getReverseDomainPrefix(), "com.quellmark.");
    EXPECT_EQ(getProductSettingsPath("Duskvale", 1), "com.quellmark.Duskvale.1");
    EXPECT_EQ(getProductSettingsPath("Duskvale", 12), "com.quellmark.Duskvale.12");
    // The prefix outlasts this call, so the last line puts the first one back; otherwise later
    // tests in the same process would see "org.example.".
    setReverseDomainPrefix("org.example.");
    EXPECT_EQ(getProductSettingsPath("Duskvale", 2), "org.example.Duskvale.2");
    setReverseDomainPrefix("com.quellmark.");
}

class ProductIdentity : public ::testing::Test {
protected:
    // Runs before the fixture's members are destroyed, so the registration is dropped while the
    // characters it points to still exist.
    void TearDown() override { registerModuleInstance(nullptr); }
    // A bundle whose Info.plist holds the given dictionary entries, registered as the plug-in's.
    void makeBundle(const std::string& entries) {
        bundle = temporary.path("Test.bundle");
        // Has to create Contents on the way, because the plist is written there and an ofstream
        // makes no folders.
        createFolder(bundle + "/Contents/Resources");
        // The stream is a temporary that closes at the end of the statement, so the plist is
        // complete before the bundle is registered. The entries go in as they are and must already
        // be valid XML.
        std::ofstream(bundle + "/Contents/Info.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
            << "<key>CFBundleIdentifier</key><string>com.quellmark.Duskvale.Digi.1</string>"
            << entries << "</dict></plist>\n";
        // Hands over the address of the characters in bundle, which is why bundle is a member and
        // not a local. A second makeBundle in one test changes the string and then registers it
        // afresh.
        registerModuleInstance(const_cast<char*>(bundle.c_str()));
    }
    TemporaryHome temporary;
    std::string bundle;
};

TEST_F(ProductIdentity, ReadsVersionAndCopyrightFromTheBundle) {
    makeBundle("<key>CFBundleShortVersionString</key><string>2.05 beta 3</string>"
               "<key>NSHumanReadableCopyright</key><string>© 2009 Quellmark</string>");
    VersionInfo info("Duskvale");
    EXPECT_EQ(info.getVendorName(), "Quellmark");
    EXPECT_EQ(info.getProductName(), "Quellmark Duskvale");
    EXPECT_EQ(info.getShortProductName(), "Duskvale");
    EXPECT_EQ(info.getVersion().getText(), "2.05 beta 3");
    EXPECT_EQ(info.getCopyrightString(), "© 2009 Quellmark");
    // Only the major number enters the path: 2.05 beta 3 ends in ".2".
    EXPECT_EQ(info.getSettingsPath(), "com.quellmark.Duskvale.2");
    EXPECT_EQ(getVersionInformation(kVersionProduct), "2.05 beta 3");
    // These kinds give an empty text even though a bundle with a version is registered.
    for (int kind : {0, 1, 2, 4})
        EXPECT_EQ(getVersionInformation(VersionInformation(kind)), "") << kind;
}

TEST_F(ProductIdentity, FoldersComeFromTheUsersDataAndPresetFolders) {
    makeBundle("");
    VersionInfo info("Duskvale");
    // Needs XDG_DATA_HOME to be set, since a std::string cannot be built from a null pointer. This
    // folder ends without a slash, whereas the preset folder below ends with one.
    EXPECT_EQ(info.getDataFolder(),
              std::string(std::getenv("XDG_DATA_HOME")) + "/Quellmark/Duskvale");
    EXPECT_EQ(info.getDefaultPresetFolder(), getProductDefaultPresetFolder("Duskvale"));
    EXPECT_EQ(info.getDefaultPresetFolder().back(), '/');
}

TEST_F(ProductIdentity, MissingOrUnusableKeysGiveOnePointZeroZeroAndNoCopyright) {
    // Three cases: no keys at all, a version whose major is below 1, and an integer and a boolean
    // where strings belong. Each falls back to 1.00, so the settings path ends in ".1".
    for (const char* entries : {"", "<key>CFBundleShortVersionString</key><string>0.5</string>",
                                "<key>CFBundleShortVersionString</key><integer>2</integer>"
                                "<key>NSHumanReadableCopyright</key><true/>"}) {
        makeBundle(entries);
        VersionInfo info("Duskvale");
        EXPECT_EQ(info.getVersion().getText(), "1.00") << entries;
        EXPECT_EQ(info.getCopyrightString(), "") << entries;
        EXPECT_EQ(info.getSettingsPath(), "com.quellmark.Duskvale.1");
    }
}

TEST_F(ProductIdentity, BuildDateReadsAsMonthDayYear) {
    makeBundle("");
    VersionInfo info("Duskvale");
    // The order is day, month, year, with months counted from 1: 5, 3, 2009 is March 5, not May 3.
    info.setBuildDate(5, 3, 2009);
    EXPECT_EQ(info.getBuildDate(), "March 5, 2009");
    info.setBuildDate(31, 12, 2010);
    EXPECT_EQ(info.getBuildDate(), "December 31, 2010");
}

} // namespace

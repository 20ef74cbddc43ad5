/*
 * Checks how the platform layer finds the plug-in bundle, its resources and its Info.plist
 * strings. Each fixture test builds a bundle folder in a temporary home and registers its path,
 * and the lookups then work from that registration. The registration is global to the program, so
 * it is taken back after each test.
 */
#include "foundation/BinaryData.h"
#include "foundation/System.h"
#include "support/FileContents.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Must equal the CFBundleIdentifier in the plist below, as lookups by identifier compare against
// it.
const char* const kIdentifier = "com.quellmark.Duskvale.Digi.1";

// Holds more than plain strings on purpose: an integer value, an escaped ampersand, a nested
// dictionary and an empty element each have a row in InfoPlistStrings.
const char* const kInfoPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>CFBundleIdentifier</key>
	<string>com.quellmark.Duskvale.Digi.1</string>
	<key>CFBundleShortVersionString</key>
	<string>1.0.0</string>
	<key>NSHumanReadableCopyright</key>
	<string>© 2024 Quellmark &amp; Friends</string>
	<key>CFBundleHelpBookName</key>
	<string>Duskvale Help</string>
	<key>CFBundleVersion</key>
	<integer>7</integer>
	<key>Nested</key>
	<dict>
		<key>Inner</key>
		<string>inside</string>
	</dict>
	<key>Empty</key>
	<string/>
</dict>
</plist>
)";

// A bundle folder in a temporary home: Contents/Info.plist and a few resources.
class Bundle : public ::testing::Test {
protected:
    void SetUp() override {
        bundle = home.path("Duskvale.bundle");
        fs::create_directories(bundle + "/Contents/Resources/Folder");
        writeTextFile(bundle + "/Contents/Info.plist", kInfoPlist);
        // The length is given because the bytes include zeros: four letters and four bytes make 8,
        // while a bare literal would end after the fifth.
        writeTextFile(resources() + "/Filter.fil", std::string("FiLt\x01\x00\x00\x00", 8));
        writeTextFile(resources() + "/Folder/Inside.fil", "inside");
        // Registers the string's own buffer, so bundle must not be changed or destroyed while it
        // is registered.
        registerModuleInstance(const_cast<char*>(bundle.c_str()));
    }
    // Runs before the fixture's members are destroyed, so no pointer into bundle stays registered,
    // and BundleUnregistered can expect null whatever the test order.
    void TearDown() override { registerModuleInstance(nullptr); }

    std::string resources() const { return bundle + "/Contents/Resources"; }

    TemporaryHome home;
    std::string bundle;
};

TEST(BundleUnregistered, IsTheMainProgramsFolder) {
    EXPECT_EQ(getModuleInstance(), nullptr);
    // With nothing registered the bundle path falls back to the folder of the running executable,
    // which Linux gives through the /proc link.
    EXPECT_EQ(getBundlePath(), fs::read_symlink("/proc/self/exe").parent_path().string());
    EXPECT_EQ(getBundle(), getBundle()); // one value for the life of the process
}

TEST_F(Bundle, RegisteredFolderIsTheModuleInstanceAndTheBundle) {
    // Compares addresses, not text: the very pointer that was registered must come back.
    EXPECT_EQ(getModuleInstance(), bundle.c_str());
    EXPECT_EQ(getBundle(), bundle.c_str());
    EXPECT_EQ(getBundlePath(), bundle);
}

TEST_F(Bundle, ResourcePathNamesAFileInResources) {
    EXPECT_EQ(getResourcePath("Filter.fil"), resources() + "/Filter.fil");
}

TEST_F(Bundle, NamesThatAreNotResources) {
    // Some of these exist on disk and are still refused: a folder, a file in a subfolder, and the
    // plist reached through the parent. The last name is 12 bytes, the 10 of Filter.fil, a zero
    // and an x; cut at the zero it would wrongly match a real resource.
    const std::vector<std::string> names = {
        "",   "Missing.fil", "Folder", "Folder/Inside.fil", "../Info.plist",
        "..", ".",           "a..b",   "/etc/passwd",       std::string("Filter.fil\0x", 12)};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(getResourcePath(name), "");
        // The delete only matters if no exception comes: the stream is then freed and the check
        // fails.
        EXPECT_THROW(delete createResourceStream(name), EResource);
    }
}

TEST_F(Bundle, ResourceStreamReadsTheFileBinary) {
    std::unique_ptr<std::istream> stream(createResourceStream("Filter.fil"));
    std::string bytes((std::istreambuf_iterator<char>(*stream)), std::istreambuf_iterator<char>());
    // All 8 bytes must arrive, so the zeros neither end the read nor get lost.
    EXPECT_EQ(bytes, std::string("FiLt\x01\x00\x00\x00", 8));
}

TEST_F(Bundle, MissingResourceThrowsResourceNotFound) {
    try {
        delete createResourceStream("Missing.fil");
        FAIL() << "no exception";
    } catch (const EResource& e) {
        EXPECT_STREQ(e.what(), "Resource not found");
    }
}

TEST_F(Bundle, PathLongerThanItsBufferIsNotHandedOut) {
    std::string deep = bundle;
    // Each round adds 101 characters until the path has at least 1100. Single names stay at 100,
    // short enough for common file systems, so only the total length is unusual.
    while (deep.size() < 1100)
        deep += "/" + std::string(100, 'd');
    fs::create_directories(deep + "/Contents/Resources");
    // The file really exists, so the empty path below comes from the length and not from a missing
    // resource.
    writeTextFile(deep + "/Contents/Resources/Filter.fil", "x");
    registerModuleInstance(const_cast<char*>(deep.c_str()));
    EXPECT_EQ(getResourcePath("Filter.fil"), "");
    EXPECT_THROW(delete createResourceStream("Filter.fil"), EResource);
}

TEST_F(Bundle, InfoPlistStrings) {
    struct Case {
        const char* key;
        const char* value;
    } cases[] = {
        {"CFBundleShortVersionString", "1.0.0"},
        {"NSHumanReadableCopyright", "© 2024 Quellmark & Friends"},
        {"CFBundleHelpBookName", "Duskvale Help"},
        {"CFBundleVersion", ""}, // not a string
        {"Inner", ""},           // not a key of the top level
        {"Empty", ""},
        {"NoSuchKey", ""},
    };
    // The key is added to the message because several rows expect the same empty value.
    for (const Case& c : cases)
        EXPECT_EQ(getInfoPlistString(kIdentifier, c.key), c.value) << c.key;
    EXPECT_EQ(getHelpBookName(kIdentifier), "Duskvale Help");
}

TEST_F(Bundle, OtherIdentifierFindsNoBundle) {
    for (const char* identifier : {"com.quellmark.Other", ""}) {
        EXPECT_EQ(getInfoPlistString(identifier, "CFBundleShortVersionString"), "");
        EXPECT_EQ(getHelpBookName(identifier), "");
        // -43 is the result when no bundle has the identifier; the matching one below gives 0.
        EXPECT_EQ(registerHelpBook(identifier), -43);
    }
    EXPECT_EQ(registerHelpBook(kIdentifier), 0);
}

TEST_F(Bundle, DamagedOrMissingInfoPlistFindsNoBundle) {
    // A plist cut off inside its identifier, an empty file, and text that is no plist: all must
    // act like a bundle that is not there.
    for (const char* text :
         {"<plist><dict><key>CFBundleIdentifier</key><string>com.qu", "", "garbage <<>>"}) {
        writeTextFile(bundle + "/Contents/Info.plist", text);
        EXPECT_EQ(getHelpBookName(kIdentifier), "");
        EXPECT_EQ(registerHelpBook(kIdentifier), -43);
    }
    // A missing file must give the same result as a damaged one.
    fs::remove(bundle + "/Contents/Info.plist");
    EXPECT_EQ(registerHelpBook(kIdentifier), -43);
}

} // namespace

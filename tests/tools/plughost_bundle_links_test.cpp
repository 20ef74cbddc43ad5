// A bundle whose library is a link, as packages install libraries: the plug-in finds its bundle
// where plughost loaded it from, whatever the library links to.

#include "support/TemporaryHome.h"
#include "tools/support/Plughost.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace tools_test;
namespace fs = std::filesystem;

namespace {

class PlughostBundleLinks : public ::testing::Test {
protected:
    // A bundle of the built one's Info.plist (with `identifier` in it) and resources, whose
    // library is a link `link`; `library`, a place inside home, gets a copy of the built library.
    std::string makeBundle(const std::string& library, const std::string& link,
                           const std::string& identifier = "com.quellmark.Duskvale.Digi.1") {
        const fs::path built = builtBundle() + "/Contents";
        const fs::path contents = home.path("Duskvale.bundle/Contents");
        fs::create_directories(contents / "Linux");
        fs::copy(built / "Resources", contents / "Resources", fs::copy_options::recursive);
        std::string plist = readText(built / "Info.plist");
        const std::string ours = "com.quellmark.Duskvale.Digi.1";
        plist.replace(plist.find(ours), ours.size(), identifier);
        std::ofstream(contents / "Info.plist") << plist;
        if (!library.empty()) {
            fs::create_directories(fs::path(home.path(library)).parent_path());
            fs::copy_file(built / "Linux/Duskvale.so", home.path(library));
        }
        fs::create_symlink(link, contents / "Linux/Duskvale.so");
        return home.path("Duskvale.bundle");
    }

    TemporaryHome home;
};

TEST_F(PlughostBundleLinks, ALibraryLinkedFromOutsideOrInsideTheBundleStartsAndRenders) {
    const struct {
        const char* name;
        std::string library; // inside home
        std::string link;    // Contents/Linux/Duskvale.so's target
    } cases[] = {
        {"absolute, outside", "lib/Duskvale.so.1", home.path("lib/Duskvale.so.1")},
        {"relative, inside", "Duskvale.bundle/Contents/Libraries/Duskvale.so.1",
         "../Libraries/Duskvale.so.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bundle = makeBundle(c.library, c.link);
        RunResult result = runPlughost({"render", "--bundle", bundle, "--length", "0.05", "--tail",
                                        "0", "noise", home.path("out.wav")},
                                       home.root());
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_GT(readAudio(home.path("out.wav")).frames(), 0u);
        fs::remove_all(home.path("Duskvale.bundle"));
        fs::remove_all(home.path("lib"));
        fs::remove(home.path("out.wav"));
    }
}

// The Info.plist read is the loaded bundle's own, not the one beside the file the link leads to.
TEST_F(PlughostBundleLinks, ABundleWithoutTheIdentifierIsRefusedWhateverItsLibraryLinksTo) {
    const std::string linked = builtBundle() + "/Contents/Linux/Duskvale.so";
    const std::string bundle = makeBundle("", linked, "com.example.Other.Digi.1");
    RunResult result = runPlughost({"info", "--bundle", bundle}, home.root());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("No bundle with the identifier com.quellmark.Duskvale.Digi.1 holds "
                              "the plug-in (CFBundleIdentifier in Info.plist)"),
              std::string::npos)
        << result.err;
}

} // namespace

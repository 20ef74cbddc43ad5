// A bundle whose library or factory presets are links, as packages install libraries and shared
// data: the plug-in finds its bundle where plughost loaded it from, whatever the library links
// to, and installs the files its presets' links lead to.

#include "support/TemporaryHome.h"
#include "tools/support/Plughost.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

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

// Every factory preset a link, half of them to files inside the bundle, half to files outside
// it: the first start installs them all as files of their own and info lists them.
TEST_F(PlughostBundleLinks, FactoryPresetsThatAreLinksAreInstalledAndListed) {
    const fs::path built = builtBundle() + "/Contents/Resources/FactoryPresets";
    const fs::path bundle = makeBundle("", builtBundle() + "/Contents/Linux/Duskvale.so");
    const fs::path factory = bundle / "Contents/Resources/FactoryPresets";
    std::vector<fs::path> presets;
    for (const auto& entry : fs::recursive_directory_iterator(factory))
        if (entry.is_regular_file() && entry.path().extension() == ".qmp")
            presets.push_back(fs::relative(entry.path(), factory));
    ASSERT_GT(presets.size(), 1u);
    for (size_t i = 0; i < presets.size(); ++i) {
        const fs::path link = factory / presets[i];
        const fs::path file = i % 2 ? bundle / "Contents/Shared" / presets[i]
                                    : fs::path(home.path("shared")) / presets[i];
        fs::create_directories(file.parent_path());
        fs::rename(link, file);
        fs::create_symlink(i % 2 ? fs::relative(file, link.parent_path()) : file, link);
    }

    RunResult result = runPlughost({"info", "--bundle", bundle.string()}, home.root());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const fs::path installed = home.path("home/Documents/Quellmark/Duskvale");
    for (const fs::path& preset : presets) {
        const std::string listed = fs::path(preset).replace_extension().string();
        EXPECT_NE(result.out.find("  " + listed + "\n"), std::string::npos) << listed;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(installed / preset))) << preset;
        EXPECT_EQ(readText(installed / preset), readText(built / preset)) << preset;
    }
}

} // namespace

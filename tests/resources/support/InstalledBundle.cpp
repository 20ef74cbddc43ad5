#include "resources/support/InstalledBundle.h"

#include "foundation/System.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

const char* const cInfoPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
	<key>CFBundleShortVersionString</key>
	<string>1.0.0</string>
</dict>
</plist>
)";

std::string root;
std::string bundle;

class InstalledBundle : public ::testing::Environment {
public:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "duskvale-resources-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a temporary folder");
        root = pattern;
        fs::create_directories(root + "/home");
        setenv("HOME", (root + "/home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
        setenv("XDG_MUSIC_DIR", (root + "/home/Music").c_str(), 1);
        setenv("XDG_DOCUMENTS_DIR", (root + "/home/Documents").c_str(), 1);
        bundle = root + "/Duskvale.bundle";
        fs::create_directories(bundle + "/Contents");
        fs::copy(DUSKVALE_BUILT_RESOURCES, resources_test::bundleResourcesPath(),
                 fs::copy_options::recursive);
        std::ofstream(bundle + "/Contents/Info.plist") << cInfoPlist;
        registerModuleInstance(bundle.data());
    }
    void TearDown() override {
        registerModuleInstance(nullptr);
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new InstalledBundle());

} // namespace

namespace resources_test {

const std::string& temporaryRoot() {
    return root;
}

std::string bundleResourcesPath() {
    return bundle + "/Contents/Resources";
}

} // namespace resources_test

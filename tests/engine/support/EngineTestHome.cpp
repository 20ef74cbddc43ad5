#include "engine/support/EngineTestHome.h"

#include "dsp/filters/DesignFilter.h"
#include "foundation/System.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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

class EngineTestHome : public TemporaryHomeForAllTests {
public:
    void SetUp() override {
        TemporaryHomeForAllTests::SetUp();
        root = home->root();
        bundle = home->path("Test.bundle");
        fs::create_directories(engine_test::bundleResourcesPath());
        std::ofstream(bundle + "/Contents/Info.plist") << cInfoPlist;
        engine_test::writeCharacteristicFiles();
        registerModuleInstance(bundle.data());
    }
    void TearDown() override {
        registerModuleInstance(nullptr);
        TemporaryHomeForAllTests::TearDown();
    }
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new EngineTestHome());

} // namespace

namespace engine_test {

const std::string& temporaryRoot() {
    return root;
}

std::string bundleResourcesPath() {
    return bundle + "/Contents/Resources";
}

void writeCharacteristicFiles() {
    DesignFilter::Style neutral("", 1.0f);
    for (const char* name : {"Lumo", "Gentle", "Raw", "Tube", "Metal", "EasyGoing"})
        if (!neutral.saveToFile(bundleResourcesPath() + "/" + name + ".fil"))
            throw std::runtime_error("cannot write a characteristic file");
}

} // namespace engine_test

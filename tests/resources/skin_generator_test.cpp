// The skin generator is repeatable: two runs write the same bytes as the build did.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "resources/skins/SkinManifest.h"
#include "resources/support/InstalledBundle.h"
#include "support/FileContents.h"

// Each run gets its own folder, and both are compared with the bundle's copy, which also proves
// them equal to each other.
TEST(SkinGenerator, SameInputsGiveIdenticalFiles) {
    const std::string first = resources_test::temporaryRoot() + "/skins-first";
    const std::string second = resources_test::temporaryRoot() + "/skins-second";
    for (const std::string& folder : {first, second}) {
        std::filesystem::create_directories(folder);
        const std::string command =
            std::string(DUSKVALE_MAKE_SKINS) + " " + folder + " > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    for (const auto& file : skins::cSkinFiles) {
        const std::string name(file.name);
        SCOPED_TRACE(name);
        const auto built = readFileBytes(resources_test::bundleResourcesPath() + "/" + name);
        // An empty result must stop the test here, as it would otherwise match two equally empty
        // outputs.
        ASSERT_FALSE(built.empty());
        EXPECT_EQ(readFileBytes(first + "/" + name), built);
        EXPECT_EQ(readFileBytes(second + "/" + name), built);
    }
}

// The parent folders are never created by this test, so the tool has to report failure through its
// exit status; its error text is discarded.
TEST(SkinGenerator, FailsWithoutAFolderToWriteInto) {
    const std::string command = std::string(DUSKVALE_MAKE_SKINS) + " " +
                                resources_test::temporaryRoot() + "/no/such/folder 2> /dev/null";
    EXPECT_NE(std::system(command.c_str()), 0);
}

TEST(SkinGenerator, AMissingFaceFailsNamingTheFile) {
    // A fontconfig setup that knows no fonts at all.
    const std::string root = resources_test::temporaryRoot() + "/no-fonts";
    // The output folder must exist, or the run could fail for the reason tested above and not for
    // the fonts.
    std::filesystem::create_directories(root + "/out");
    // The configuration lists no font folders and keeps its cache under the test's own root.
    writeTextFile(root + "/fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>" + root +
                                            "/cache</cachedir></fontconfig>\n");
    // The variable is set for this one command only, and the error output goes to a file to be
    // searched.
    const std::string command = "FONTCONFIG_FILE=" + root + "/fonts.conf " +
                                std::string(DUSKVALE_MAKE_SKINS) + " " + root + "/out 2> " + root +
                                "/errors.txt";
    EXPECT_NE(std::system(command.c_str()), 0);
    const std::string errors = readTextFile(root + "/errors.txt");
    // The message has to name both the skin being drawn and the face it lacked.
    EXPECT_NE(errors.find("Background.png"), std::string::npos) << errors;
    EXPECT_NE(errors.find("DejaVu Sans"), std::string::npos) << errors;
}

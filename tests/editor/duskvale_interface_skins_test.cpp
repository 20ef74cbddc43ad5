// The product editor needs every one of the built skins and nothing else: without any one of
// them it fails to open with the resource exception (without the dialog's background, the About
// dialog fails to show).

#include "editor/support/ProductEditorFixture.h"

#include "foundation/BinaryData.h"
#include "support/TemporaryHome.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace editor_test {
namespace {

namespace fs = std::filesystem;

TEST_F(ProductEditorTest, EachBuiltSkinIsNeededAndTogetherTheySuffice) {
    closeEditor();
    const fs::path built = fs::path(builtBundlePath()) / "Contents";
    std::vector<std::string> skins;
    for (const auto& entry : fs::directory_iterator(built / "Resources"))
        if (entry.path().extension() == ".png")
            skins.push_back(entry.path().filename().string());
    std::sort(skins.begin(), skins.end());
    EXPECT_EQ(107u, skins.size());

    // A bundle with the skins alone.
    TemporaryBundle bundle(std::string(std::getenv("HOME")) + "/Skins.bundle");
    fs::copy_file(built / "Info.plist", fs::path(bundle.root()) / "Contents" / "Info.plist");
    for (const std::string& skin : skins)
        fs::copy_file(built / "Resources" / skin, bundle.resource(skin));
    ASSERT_NO_THROW(openEditor());
    ASSERT_NO_THROW(editor->showAboutDialog());
    closeEditor();

    for (const std::string& skin : skins) {
        SCOPED_TRACE(skin);
        const fs::path file = bundle.resource(skin);
        const fs::path aside = fs::path(bundle.root()) / "aside.png";
        fs::rename(file, aside);
        if (skin == "DialogGeneric.png") {
            ASSERT_NO_THROW(openEditor());
            EXPECT_THROW(editor->showAboutDialog(), EResource);
            closeEditor();
        } else {
            EXPECT_THROW(openEditor(), EResource);
            EXPECT_EQ(nullptr, editor);
        }
        fs::rename(aside, file);
    }
}

} // namespace
} // namespace editor_test

// Pictures of the product editor for review, written into the build folder's editor-shots:
// the defaults and a factory preset with tempo sync, a delay offset and both links on.

#include "editor/support/ProductEditorFixture.h"

#include "gui/Image.h"
#include "gui/Knob.h"

#include <filesystem>

namespace editor_test {
namespace {

std::string shotPath(const std::string& name) {
    std::filesystem::path folder =
        std::filesystem::path(builtBundlePath()).parent_path() / "editor-shots";
    std::filesystem::create_directories(folder);
    return (folder / name).string();
}

class ProductEditorShots : public ProductEditorTest {};

TEST_F(ProductEditorShots, Defaults) {
    deliver();
    EXPECT_TRUE(ui->saveScreenshot(shotPath("defaults.png")));
}

TEST_F(ProductEditorShots, DottedEighths) {
    ASSERT_TRUE(engine->loadPresetWithName("Dotted Eighths"));
    deliver();
    // What the preset shows: the left line synchronised with its offset knob, both links on.
    EXPECT_TRUE(editor->getDelayOffsetKnob(0)->visible.get());
    EXPECT_FALSE(editor->getDelayTimeKnob(0)->visible.get());
    EXPECT_TRUE(editor->getDelayDimmer()->visible.get());
    EXPECT_TRUE(editor->getFeedbackDimmer()->visible.get());
    EXPECT_TRUE(ui->saveScreenshot(shotPath("dotted-eighths.png")));
}

} // namespace
} // namespace editor_test

/*
 * Compares saved screenshots with the editor drawn in this process, and saved states with each
 * other. A state file goes through BundleView, which yields a picture or control values; a
 * screenshot goes through readPng, and both pictures have the lights masked before their pixels
 * are compared.
 */
#include "tools/support/EditorFixture.h"

#include <algorithm>
#include <sstream>

namespace tools_test {

void PlughostEditor::expectShotShowsState(const std::string& shot, const std::string& state) {
    expectSamePicture(BundleView(state).draw(), shot);
}

// The drawn picture comes by value because masking changes it. A failed ASSERT leaves the method,
// so masking and indexing run only on a readable screenshot of the same size.
void PlughostEditor::expectSamePicture(Picture drawn, const std::string& shot) {
    Picture picture = readPng(shot);
    ASSERT_GT(picture.width, 0) << shot;
    ASSERT_EQ(drawn.width, picture.width);
    ASSERT_EQ(drawn.height, picture.height);
    maskLights(picture.rgb, picture.width);
    maskLights(drawn.rgb, drawn.width);
    // Where they differ, as a rectangle.
    int left = drawn.width, top = drawn.height, right = -1, bottom = -1;
    // Pixels differing at (3, 7) and (9, 5) give the rectangle (3, 5) to (9, 7); with none, right
    // stays -1.
    for (int y = 0; y < drawn.height; ++y)
        for (int x = 0; x < drawn.width; ++x) {
            const size_t at = (size_t(y) * size_t(drawn.width) + size_t(x)) * 3;
            if (std::equal(&drawn.rgb[at], &drawn.rgb[at] + 3, &picture.rgb[at]))
                continue;
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x);
            bottom = std::max(bottom, y);
        }
    EXPECT_EQ(-1, right) << "the screenshot " << shot << " differs in (" << left << ", " << top
                         << ") to (" << right << ", " << bottom << ")";
}

std::set<std::string> printedControls(const std::string& out) {
    std::set<std::string> names;
    std::istringstream lines(out);
    // A line without " = " goes in whole, as find gives npos.
    for (std::string line; std::getline(lines, line);)
        names.insert(line.substr(0, line.find(" = ")));
    return names;
}

std::set<std::string> differingControls(const std::string& stateBefore,
                                        const std::string& stateAfter) {
    BundleView before(stateBefore), after(stateAfter);
    const std::vector<int32_t> a = before.controlValues(), b = after.controlValues();
    std::set<std::string> names;
    // The values start at control 1, so index 2 is control 3.
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i])
            names.insert(before.controlName(int32_t(i) + 1));
    return names;
}

} // namespace tools_test

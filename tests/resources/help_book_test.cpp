// The help book the bundle ships: the page "Help Topics" opens, with every hinted parameter.
#include "engine/DuskvalePlugin.h"

#include "resources/support/InstalledBundle.h"
#include "support/FileContents.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The scan at the end of the test looks up each tag as its whole text, attributes included, so an
// html tag without its lang attribute would not match. New markup in the page needs its exact
// spelling added here.
const std::set<std::string> cPageTags = {"<!DOCTYPE html>",
                                         "<html lang=\"en\">",
                                         "<head>",
                                         "<meta charset=\"utf-8\">",
                                         "<title>",
                                         "</title>",
                                         "</head>",
                                         "<body>",
                                         "<h1>",
                                         "</h1>",
                                         "<dl>",
                                         "<dt>",
                                         "</dt>",
                                         "<dd>",
                                         "</dd>",
                                         "</dl>",
                                         "</body>",
                                         "</html>"};

// Each name is searched for just as the parameter gives it, wrapped in its term tags, so it must
// stand in the page with the same characters.
TEST(HelpBook, ThePageListsEveryHintedParameterEscaped) {
    const std::string page =
        readTextFile(resources_test::bundleResourcesPath() + "/Duskvale Help/index.html");
    ASSERT_FALSE(page.empty());
    EXPECT_NE(std::string::npos, page.find("<title>Duskvale Help</title>"));
    DuskvalePlugin plugin;
    int listed = 0;
    for (int i = 0; i < plugin.getNumParameters(); ++i) {
        const AbstractPluginParameter* parameter = plugin.getParameter(i);
        // A parameter without a hint needs no entry, and it is passed over before the count.
        if (parameter->getHint().empty())
            continue;
        ++listed;
        EXPECT_NE(std::string::npos, page.find("<dt>" + parameter->getName() + "</dt>"))
            << parameter->getName();
    }
    // Without this the loop would also pass if no parameter had a hint.
    EXPECT_GT(listed, 0);
    // No markup comes from the texts themselves: every tag is one the page writes.
    for (size_t at = page.find('<'); at != std::string::npos; at = page.find('<', at + 1)) {
        // An opening bracket at 10 and a closing one at 13 give a length of 4. If no closing
        // bracket follows, the result is the rest of the page or an empty string; neither is in
        // the set, so the test fails.
        const std::string tag = page.substr(at, page.find('>', at) - at + 1);
        EXPECT_TRUE(cPageTags.count(tag)) << tag;
    }
}

} // namespace

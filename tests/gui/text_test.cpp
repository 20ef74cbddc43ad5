/*
 * Checks how FreeTypeText announces changes, measures, cuts or wraps its text and renders it into
 * a bitmap. Expected sizes are worked out from the font's units and truncated to whole pixels, so
 * they hold only while the default face is DejaVu Sans. A property assignment marks the text as
 * changed, a size query lays it out and getBitmap draws it, so the tests set properties first and
 * query afterwards. The helper class counts change notifications, and two functions reduce a
 * bitmap to its total ink or the ink's horizontal centre. The last test takes its text object from
 * the interface and draws it through a canvas.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "gui/Bitmap.h"
#include "gui/FreeTypeText.h"
#include "gui/offscreen/OffscreenBitmap.h"
#include "gui/offscreen/OffscreenInterface.h"

using gui::Color;
using gui::FreeTypeText;
using gui::Point;

namespace {

// DejaVu Sans, the default face: 2048 units per em, ascender 1901, descender 483, digits 1303
// wide, the ellipsis one em. A text of size s is set at s x 1.25 pixels.
constexpr double cLineHeightEm = (1901.0 + 483.0) / 2048.0;
// Ten digits at 10 pixels come to 10 x 0.6362 x 10 = 63.62, which is the source of the width 63 in
// the tests below.
constexpr double cDigitEm = 1303.0 / 2048.0;

class Text : public FreeTypeText {
public:
    Text() : FreeTypeText(new gui::OffscreenBitmap()) {
        onChange = makeHandler(this, &Text::changed);
    }
    // The delegated constructor has already installed the change handler, so both assignments may
    // be counted; resetting the count lets a test start from zero.
    Text(const std::string& value, int size = 8) : Text() {
        text = value;
        this->size = size;
        changes = 0;
    }
    void changed(void*) { ++changes; }
    // Encodes the characters left after layout, so an ellipsis cut shows up here while the text
    // property still holds the full string.
    std::string laidOut() { return gui::encodeUtf8(getCharacters()); }
    int changes = 0;
};

// Sums alpha rather than counting pixels, so the soft edges of glyphs weigh in by their coverage.
// A bitmap without pixels gives 0.
int inkOf(gui::Bitmap* bitmap) {
    int sum = 0;
    for (int y = 0; y < bitmap->getHeight(); ++y)
        for (int x = 0; x < bitmap->getWidth(); ++x)
            sum += bitmap->getPixel(Point(x, y)).a;
    return sum;
}

// The mean x of the ink in rows [y0, y1).
double inkCentre(gui::Bitmap* bitmap, int y0, int y1) {
    double weighted = 0, total = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < bitmap->getWidth(); ++x) {
            const int a = bitmap->getPixel(Point(x, y)).a;
            // Half a pixel is added to weigh each column at its middle; ink in column 0 alone
            // gives 0.5.
            weighted += a * (x + 0.5);
            total += a;
        }
    // Real centres are at least 0.5, so -1 can stand for rows without ink.
    return total > 0 ? weighted / total : -1;
}

} // namespace

TEST(TextProperties, DefaultsAndCoalescedChanges) {
    Text t;
    EXPECT_FALSE(t.bold);
    EXPECT_EQ(t.color.get(), Color(0, 0, 0, 255));
    EXPECT_EQ(t.fontName.get(), "");
    EXPECT_EQ(t.widthMode, 0);
    EXPECT_EQ(t.maxWidth, 0);
    EXPECT_EQ(t.size, 8);
    EXPECT_EQ(t.text.get(), "");
    EXPECT_FALSE(t.underline);
    EXPECT_EQ(t.getWidth(), 0);
    EXPECT_EQ(t.getHeight(), 0);

    t.text = "Delay";
    EXPECT_EQ(t.changes, 1);
    t.text = "Delay"; // the same value is no change
    EXPECT_EQ(t.changes, 1);
    // beginUpdate returns an object whose deletion closes the bracket, so the caller has to delete
    // it. Until then changes are held back: bold and size both change below, yet the count goes
    // from 1 to 2 only at the reset.
    std::unique_ptr<Update> outer(t.beginUpdate());
    delete t.beginUpdate(); // a nested bracket closing fires nothing while the outer is open
    t.bold = true;
    t.size = 12;
    EXPECT_EQ(t.changes, 1);
    outer.reset();
    EXPECT_EQ(t.changes, 2);
}

TEST(TextMeasure, DefaultFaceAtSizeTimesOnePointTwoFive) {
    struct Case {
        int size;
        const char* text;
    };
    for (const Case& c : {Case{8, "0000000000"}, Case{12, "0123"}, Case{16, "90"}, Case{33, "7"}}) {
        Text t(c.text, c.size);
        const double pixels = c.size * 1.25;
        // The truncation comes after the sum of the fractional advances. Rounding each digit to 6
        // pixels would give 60 for the first case instead of 63. strlen may serve as the character
        // count because the texts are plain ASCII.
        EXPECT_EQ(t.getWidth(), int(std::strlen(c.text) * cDigitEm * pixels)) << c.size;
        EXPECT_NEAR(t.getLineHeight(), cLineHeightEm * pixels, 1e-9);
        // Heights are cut down as well: size 33 is 41.25 pixels, and 41.25 x 1.1641 = 48.02
        // becomes 48.
        EXPECT_EQ(t.getHeight(), int(cLineHeightEm * pixels)) << c.size;
    }
    Text eight("0", 8);
    EXPECT_EQ(eight.getHeight(), 11); // 10 pixels: 11.64 tall
}

TEST(TextMeasure, EmptyNameIsTheDefaultFace) {
    Text byDefault("Quellmark Duskvale 1.0", 11);
    Text named("Quellmark Duskvale 1.0", 11);
    named.fontName = "DejaVu Sans";
    EXPECT_EQ(byDefault.getWidth(), named.getWidth());
    EXPECT_EQ(byDefault.getHeight(), named.getHeight());
}

TEST(TextMeasure, BoldIsWiderAndUtf8CountsCharacters) {
    Text regular("0000000000", 8), strong("0000000000", 8);
    strong.bold = true;
    // 1425 / 2048 x 10 pixels x 10 digits = 69.58, truncated to 69. A regular face thickened
    // without its own advances would not give this number.
    EXPECT_EQ(strong.getWidth(), 69); // DejaVu Sans Bold digits are 1425 units
    EXPECT_GT(strong.getWidth(), regular.getWidth());
    Text accented("\xC3\xA9t\xC3\xA9", 8); // "été": three characters
    EXPECT_EQ(accented.getCharacters().size(), 3u);
    // The literal is split because a hex escape takes in as many hex digits as follow, and "b" is
    // one of them.
    Text broken("a\xFF"
                "b",
                8); // a stray byte becomes one replacement character
    EXPECT_EQ(broken.laidOut(), "a\xEF\xBF\xBD"
                                "b");
}

TEST(TextWidthMode, NotCutReportsTheLimit) {
    Text t("0000000000", 8);
    // The mode is still 0 here, so the limit replaces the reported width of 63 while the
    // characters stay untouched.
    t.maxWidth = 20;
    EXPECT_EQ(t.getWidth(), 20);
    EXPECT_EQ(t.laidOut(), "0000000000");
    t.widthMode = 7; // an unknown mode keeps the measured width
    EXPECT_EQ(t.getWidth(), 63);
    t.maxWidth = 0; // no limit: no mode applies
    t.widthMode = 1;
    EXPECT_EQ(t.getWidth(), 63);
}

TEST(TextWidthMode, EllipsisCutsFromTheEndUntilItFits) {
    const std::string full = "Hello World";
    Text fitting(full, 8);
    fitting.widthMode = 1;
    // The limit is the width already truncated to whole pixels. A fit test against the fractional
    // width would cut this text whenever that width has a fraction.
    fitting.maxWidth = fitting.getWidth();
    EXPECT_EQ(fitting.laidOut(), full); // exactly fitting is not cut

    Text target("Hel\xE2\x80\xA6", 8);
    Text cut(full, 8);
    cut.widthMode = 1;
    // The expected cut is measured as a text of its own, so the test needs no advances for the
    // letters.
    cut.maxWidth = target.getWidth();
    EXPECT_EQ(cut.laidOut(), "Hel\xE2\x80\xA6");
    EXPECT_EQ(cut.getWidth(), target.getWidth());
    EXPECT_EQ(cut.text.get(), full); // the property keeps the whole text

    // One pixel less and "Hel" with its ellipsis no longer fits, so another character goes from
    // the end.
    cut.maxWidth = target.getWidth() - 1;
    EXPECT_EQ(cut.laidOut(), "He\xE2\x80\xA6");
    EXPECT_LE(cut.getWidth(), cut.maxWidth);
}

TEST(TextWidthMode, EllipsisEdgeCases) {
    Text never("Hello", 8);
    never.widthMode = 1;
    never.maxWidth = 1;
    EXPECT_EQ(never.laidOut(), "\xE2\x80\xA6"); // never fits: a single ellipsis
    // The reported width is that of the ellipsis, not the limit of 1, so in this mode a result can
    // be wider than maxWidth.
    EXPECT_EQ(never.getWidth(), 10);            // one em at 10 pixels

    Text single("W", 8);
    single.widthMode = 1;
    single.maxWidth = 3;
    EXPECT_EQ(single.laidOut(), "W"); // one character stays as it is
    EXPECT_GT(single.getWidth(), 3);
}

TEST(TextWidthMode, WrapsAtSpacesIntoLinesOfTheLimit) {
    Text twoWords("aaa aaa", 8);
    Text t("aaa aaa aaa", 8);
    t.widthMode = 2;
    t.maxWidth = twoWords.getWidth();
    // Entries are character indices: the words start at 0, 4 and 8, and the second line begins
    // after the space at index 7.
    EXPECT_EQ(t.getLineStarts(), (std::vector<int>{0, 8}));
    // That space is not part of the first line's width; otherwise the result would exceed the
    // limit.
    EXPECT_EQ(t.getWidth(), t.maxWidth.get());
    // Line heights are added before truncating: 2 x 11.64 = 23.28 gives 23, where two truncated
    // lines would give 22.
    EXPECT_EQ(t.getHeight(), int(2 * cLineHeightEm * 10));

    Text oneWord("aaa", 8);
    t.maxWidth = oneWord.getWidth();
    EXPECT_EQ(t.getLineStarts(), (std::vector<int>{0, 4, 8})); // two soft breaks
    EXPECT_EQ(t.getHeight(), int(3 * cLineHeightEm * 10));     // three line heights
    EXPECT_EQ(t.getWidth(), oneWord.getWidth());
}

TEST(TextWidthMode, WrapBreaksInsideAWordWiderThanTheLimit) {
    Text t("0000000000", 8); // digits 6.36 pixels: three fit in 20
    t.widthMode = 2;
    t.maxWidth = 20;
    // Three digits take 19.09 pixels and a fourth would make 25.45, so the last line is left with
    // a single digit.
    EXPECT_EQ(t.getLineStarts(), (std::vector<int>{0, 3, 6, 9}));
    t.maxWidth = 1; // not even one fits: one character per line
    // Each line has to take at least one character even when it is too wide, or the layout would
    // never get to the end of the text.
    EXPECT_EQ(t.getLineStarts().size(), 10u);
}

TEST(TextWidthMode, LineFeedsAlwaysEndALine) {
    Text t("ab\ncd\n\nef", 8);
    t.widthMode = 2;
    t.maxWidth = 500;
    // The limit of 500 is far too wide to matter, so the breaks come from the line feeds at 2, 5
    // and 6. The third line holds nothing but its line feed and still adds a full line height.
    EXPECT_EQ(t.getLineStarts(), (std::vector<int>{0, 3, 6, 7}));
    EXPECT_EQ(t.getHeight(), int(4 * cLineHeightEm * 10));
    // Spaces at a break hang past the limit instead of starting the next line.
    Text spaces("aaa      aaa", 8);
    Text aaa("aaa", 8);
    spaces.widthMode = 2;
    spaces.maxWidth = aaa.getWidth();
    // Six spaces fill indices 3 to 8, so the second word starts at 9.
    EXPECT_EQ(spaces.getLineStarts(), (std::vector<int>{0, 9}));
}

TEST(TextRendering, InkTakesTheTextsColourAsAlpha) {
    Text t("H", 20);
    t.color = Color(200, 10, 20, 255);
    gui::Bitmap* bitmap = t.getBitmap();
    ASSERT_EQ(bitmap->getWidth(), t.getWidth());
    ASSERT_EQ(bitmap->getHeight(), t.getHeight());
    EXPECT_TRUE(bitmap->hasAlpha);
    int opaque = 0, clear = 0;
    for (int y = 0; y < bitmap->getHeight(); ++y)
        for (int x = 0; x < bitmap->getWidth(); ++x) {
            const Color c = bitmap->getPixel(Point(x, y));
            // The colour is checked in transparent pixels too: coverage goes into alpha alone, and
            // red, green and blue are the same across the bitmap.
            ASSERT_EQ(c.r, 200);
            ASSERT_EQ(c.g, 10);
            ASSERT_EQ(c.b, 20);
            opaque += c.a == 255;
            clear += c.a == 0;
        }
    EXPECT_GT(opaque, 20); // the stems of the H
    EXPECT_GT(clear, 100);
    EXPECT_EQ(bitmap->getPixel(Point(0, 0)).a, 0);

    // Coverage is scaled by the colour's alpha, so a fully covered pixel ends at 128. The bitmap
    // is fetched again because the colour change calls for a new rendering.
    t.color = Color(0, 0, 0, 128);
    int most = 0;
    bitmap = t.getBitmap();
    for (int y = 0; y < bitmap->getHeight(); ++y)
        for (int x = 0; x < bitmap->getWidth(); ++x)
            most = std::max<int>(most, bitmap->getPixel(Point(x, y)).a);
    EXPECT_EQ(most, 128);
}

TEST(TextRendering, RendersOnlyAfterAChange) {
    Text t("A", 12);
    EXPECT_EQ(t.getState(), FreeTypeText::cChanged);
    t.getWidth();
    EXPECT_EQ(t.getState(), FreeTypeText::cMeasured);
    gui::Bitmap* bitmap = t.getBitmap();
    EXPECT_EQ(t.getState(), FreeTypeText::cUpToDate);
    // The sum has to be taken now, since the same bitmap object is drawn over after the next
    // change.
    const int ink = inkOf(bitmap);
    EXPECT_GT(ink, 0);
    t.text = "AA";
    EXPECT_EQ(t.getState(), FreeTypeText::cChanged);
    EXPECT_EQ(t.getBitmap(), bitmap);
    // A second letter should about double the ink; asking for half as much again leaves room for
    // rounding.
    EXPECT_GT(inkOf(bitmap), ink * 3 / 2);
}

TEST(TextRendering, UnderlineBoldAndItalic) {
    Text plain("nnnn", 16);
    Text underlined("nnnn", 16);
    underlined.underline = true;
    // Under the baseline, where "n" has no ink, the underline runs across the whole text.
    gui::Bitmap* u = underlined.getBitmap();
    gui::Bitmap* p = plain.getBitmap();
    bool fullRow = false;
    for (int y = 0; y < u->getHeight(); ++y) {
        bool full = true, empty = true;
        // The outermost columns are left out, as an underline may cover them only in part.
        for (int x = 1; x < u->getWidth() - 1; ++x) {
            full = full && u->getPixel(Point(x, y)).a > 100;
            empty = empty && p->getPixel(Point(x, y)).a == 0;
        }
        // Both conditions must hold in the same row, so a row filled by the letters themselves
        // cannot pass for the underline.
        fullRow = fullRow || (full && empty);
    }
    EXPECT_TRUE(fullRow);

    Text strong("nnnn", 16);
    strong.bold = true;
    EXPECT_GT(inkOf(strong.getBitmap()), inkOf(p) * 11 / 10);

    // A slanted vertical stem leans right at the top.
    Text upright("l", 40), slanted("l", 40);
    slanted.italic = true;
    gui::Bitmap* s = slanted.getBitmap();
    gui::Bitmap* r = upright.getBitmap();
    const int h = s->getHeight();
    // At size 40 the bitmap is 58 rows high, so rows 0 to 18 are compared with rows 29 to 42,
    // which lie above the baseline at about row 46.
    EXPECT_GT(inkCentre(s, 0, h / 3) - inkCentre(s, h / 2, 3 * h / 4), 1.5);
    EXPECT_NEAR(inkCentre(r, 0, h / 3), inkCentre(r, h / 2, 3 * h / 4), 0.5);
}

TEST(TextRendering, WrappedLinesAreStackedFromTheTop) {
    Text t("00\n00", 16);
    t.widthMode = 2;
    t.maxWidth = 100;
    gui::Bitmap* bitmap = t.getBitmap();
    ASSERT_EQ(bitmap->getHeight(), int(2 * cLineHeightEm * 20));
    // The height is 46, so the halves meet at row 23, close to the line pitch of 23.28. Equal
    // lines should then leave nearly equal ink in both.
    const int half = bitmap->getHeight() / 2;
    int top = 0, bottom = 0;
    for (int y = 0; y < bitmap->getHeight(); ++y)
        for (int x = 0; x < bitmap->getWidth(); ++x)
            (y < half ? top : bottom) += bitmap->getPixel(Point(x, y)).a;
    EXPECT_GT(top, 0);
    EXPECT_NEAR(double(top) / bottom, 1.0, 0.1);
}

TEST(TextRendering, UnusableSizesRenderNothing) {
    for (int size : {0, -4, 100000}) {
        Text t("abc", size);
        EXPECT_EQ(t.getWidth(), 0);
        EXPECT_EQ(t.getHeight(), 0);
        // getBitmap has to return a bitmap even for these sizes, because inkOf reads its
        // dimensions without a null check.
        EXPECT_EQ(inkOf(t.getBitmap()), 0);
    }
}

// The headless interface hands out this text, and the canvas blends its rendering like any
// bitmap: ink where the glyphs are, the background elsewhere.
TEST(TextRendering, DrawnThroughTheCanvasOfTheHeadlessInterface) {
    gui::OffscreenInterface ui(gui::Rect(100, 40));
    // Declared after the interface, so the text is destroyed before the interface that created it.
    std::unique_ptr<gui::Text> text(ui.createText());
    ASSERT_NE(text, nullptr);
    text->text = "0000000000";
    EXPECT_EQ(text->getWidth(), 63);
    gui::OffscreenBitmap target;
    target.resize(80, 20);
    target.fillRect(target.getRect(), Color(255));
    target.getCanvas()->drawText(text.get(), Point(5, 3), 255);
    int dark = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 80; ++x) {
            const Color c = target.getPixel(Point(x, y));
            EXPECT_EQ(c.a, 255);
            // The text's own box, 63 by 11 pixels at (5, 3), covers columns 5 to 67 and rows 3 to
            // 13; outside it the white background must be untouched.
            const bool inside = x >= 5 && x < 5 + 63 && y >= 3 && y < 3 + 11;
            if (!inside) {
                EXPECT_EQ(c.r, 255) << x << "," << y;
            }
            dark += c.r < 64;
        }
    EXPECT_GT(dark, 60);
}

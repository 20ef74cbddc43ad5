#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gui/FontRenderer.h"
#include "gui/Text.h"

namespace gui {

// The platform text on Linux: laid out and rendered with FreeType, faces chosen through
// fontconfig, DejaVu Sans by default. The font size is the text's size x 1.25 at 72 dpi, i.e.
// that many pixels. The text is rendered black on white and then turned into the text's colour
// with the ink as alpha, so the canvas blends it like any other bitmap.
class FreeTypeText : public Text {
public:
    // 0 the bitmap is up to date, 1 the size is measured but the bitmap is stale, 2 a property
    // changed and everything must be redone.
    enum State { cUpToDate = 0, cMeasured = 1, cChanged = 2 };

    // Takes ownership of bitmap, the platform's bitmap into which the text renders.
    explicit FreeTypeText(Bitmap* bitmap);
    ~FreeTypeText() override;

    Bitmap* getBitmap() override;
    int getHeight() override;
    int getWidth() override;

    // The laid-out characters (after cutting with an ellipsis) and where each line starts.
    const std::u32string& getCharacters();
    const std::vector<int>& getLineStarts();
    double getLineHeight();
    State getState() const { return state; }

protected:
    void change() override;

private:
    void updateStyle();
    void updateLayout();
    void updateSize();
    void updateBitmap();
    void drawText();
    void calculateSize();
    int64_t advanceOf(size_t from, size_t to) const; // in 1/64 pixel
    void breakLines(int limit);

    double descent = 0;
    std::unique_ptr<Bitmap> bitmap;
    std::unique_ptr<Font> font;
    std::string cachedFontName = "?";
    bool cachedBold = false;
    bool cachedItalic = false;
    int cachedSize = 0;
    int height = 0;
    size_t length = 0;
    double lineHeight = 0;
    std::vector<int> lineStarts{0};
    State state = cUpToDate;
    std::u32string characters;
    std::vector<int64_t> advances; // one per character, 1/64 pixel
    int width = 0;
};

} // namespace gui

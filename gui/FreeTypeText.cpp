#include "gui/FreeTypeText.h"

#include <climits>
#include <cmath>

#include "gui/Bitmap.h"

namespace gui {

namespace {

constexpr char32_t cEllipsis = U'\u2026';
constexpr char32_t cLineFeed = U'\n';

int pixels(int64_t units) {
    const int64_t whole = units / Font::cUnit;
    return whole > INT_MAX ? INT_MAX : static_cast<int>(whole);
}

bool isSpace(char32_t c) {
    return c == U' ' || c == U'\t';
}

} // namespace

FreeTypeText::FreeTypeText(Bitmap* bitmap) : bitmap(bitmap) {}

FreeTypeText::~FreeTypeText() = default;

void FreeTypeText::change() {
    state = cChanged;
    Text::change();
}

int FreeTypeText::getWidth() {
    updateSize();
    return width;
}

int FreeTypeText::getHeight() {
    updateSize();
    return height;
}

Bitmap* FreeTypeText::getBitmap() {
    updateBitmap();
    return bitmap.get();
}

const std::u32string& FreeTypeText::getCharacters() {
    updateSize();
    return characters;
}

const std::vector<int>& FreeTypeText::getLineStarts() {
    updateSize();
    return lineStarts;
}

double FreeTypeText::getLineHeight() {
    updateSize();
    return lineHeight;
}

// The face is looked up again only when one of its properties changed.
void FreeTypeText::updateStyle() {
    if (font && cachedFontName == fontName.get() && cachedBold == bold && cachedItalic == italic &&
        cachedSize == size)
        return;
    cachedFontName = fontName;
    cachedBold = bold;
    cachedItalic = italic;
    cachedSize = size;
    font = std::make_unique<Font>(cachedFontName, cachedBold, cachedItalic, cachedSize * 1.25);
}

void FreeTypeText::updateLayout() {
    characters = decodeUtf8(text);
    length = characters.size();
    advances.resize(length);
    for (size_t i = 0; i < length; ++i)
        advances[i] = font->getAdvance(characters[i]);
}

int64_t FreeTypeText::advanceOf(size_t from, size_t to) const {
    int64_t sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += advances[i];
    return sum;
}

// The whole text on one line: its advance, and ascent + descent of the face.
void FreeTypeText::calculateSize() {
    lineStarts.assign(1, 0);
    if (length == 0) {
        width = height = 0;
        lineHeight = descent = 0;
        return;
    }
    width = pixels(advanceOf(0, length));
    descent = font->getDescent();
    lineHeight = font->getAscent() + descent;
    height = static_cast<int>(lineHeight);
}

void FreeTypeText::updateSize() {
    if (state != cChanged)
        return;
    updateStyle();
    updateLayout();
    calculateSize();
    const int limit = maxWidth;
    if (limit > 0) {
        switch (widthMode) {
        case 0: // not cut: the reported width is the limit
            width = limit;
            break;
        case 1: {
            // Cut from the end, the last kept character replaced by an ellipsis, until it fits;
            // with no kerning the prefix advances measure what a new layout would.
            const int64_t ellipsis = font->getAdvance(cEllipsis);
            int64_t kept = advanceOf(0, length);
            while (width > limit && length >= 2) {
                --length;
                kept -= advances[length] + advances[length - 1];
                characters[length - 1] = cEllipsis;
                advances[length - 1] = ellipsis;
                kept += ellipsis;
                width = pixels(kept);
            }
            characters.resize(length);
            advances.resize(length);
            break;
        }
        case 2:
            breakLines(limit);
            width = limit;
            height = static_cast<int>(lineStarts.size() * lineHeight);
            break;
        default:
            break;
        }
    }
    state = cMeasured;
}

// Greedy breaking: a line ends after its last space run that fits, or inside a word that is
// wider than the limit by itself; spaces at the end of a line hang past the limit, and a line
// feed always ends a line.
void FreeTypeText::breakLines(int limit) {
    lineStarts.assign(1, 0);
    // A line fits while its width in whole pixels, as measured, is within the limit.
    const int64_t room = (int64_t(limit) + 1) * Font::cUnit;
    size_t lineStart = 0;
    size_t lastBreak = 0; // where a line could start after a space run; 0: none in this line
    int64_t lineWidth = 0;
    for (size_t i = 0; i < length; ++i) {
        const char32_t c = characters[i];
        if (c == cLineFeed) {
            lineStarts.push_back(static_cast<int>(i + 1));
            lineStart = i + 1;
            lastBreak = 0;
            lineWidth = 0;
            continue;
        }
        if (isSpace(c)) {
            lineWidth += advances[i];
            lastBreak = i + 1;
            continue;
        }
        if (lineWidth + advances[i] >= room && i > lineStart) {
            const size_t next = lastBreak > lineStart ? lastBreak : i;
            lineStarts.push_back(static_cast<int>(next));
            lineStart = next;
            lastBreak = 0;
            lineWidth = advanceOf(next, i);
        }
        lineWidth += advances[i];
    }
}

void FreeTypeText::updateBitmap() {
    if (state == cUpToDate)
        return;
    updateSize();
    bitmap->resize(width, height);
    drawText();
    bitmap->convertGrayscaleToTransparency(color);
    state = cUpToDate;
}

// Black on white; the last line's baseline lies descent above the bottom, each earlier line one
// line height higher.
void FreeTypeText::drawText() {
    InkImage ink;
    ink.reset(bitmap->getWidth(), bitmap->getHeight());
    const size_t lines = lineStarts.size();
    for (size_t line = 0; line < lines && length > 0; ++line) {
        const size_t from = static_cast<size_t>(lineStarts[line]);
        const size_t to = line + 1 < lines ? static_cast<size_t>(lineStarts[line + 1]) : length;
        const double fromBottom = lineHeight * double(lines - 1 - line) + descent;
        const int baseline = static_cast<int>(std::lround(height - fromBottom));
        int64_t pen = 0;
        for (size_t i = from; i < to && i < length; ++i) {
            font->drawGlyph(characters[i], pen, baseline, ink);
            pen += advances[i];
        }
        if (underline)
            font->drawUnderline(0, pen, baseline, ink);
    }
    std::vector<Color> row(static_cast<size_t>(ink.width));
    for (int y = 0; y < ink.height; ++y) {
        for (int x = 0; x < ink.width; ++x)
            row[x] = Color(static_cast<unsigned char>(255 - ink.at(x, y)));
        bitmap->writeLine(y, row.data());
    }
}

} // namespace gui

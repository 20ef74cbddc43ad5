#pragma once

#include <cstdint>
#include <string>
#include <vector>

// FreeType and fontconfig stay behind this header.
struct FT_FaceRec_;
struct FT_SizeRec_;

namespace gui {

// An 8-bit coverage image: 0 no ink, 255 full ink. Glyphs add into it, saturating.
struct InkImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> ink;

    void reset(int newWidth, int newHeight);
    unsigned char at(int x, int y) const { return ink[static_cast<size_t>(y) * width + x]; }
    void add(int x, int y, int amount);
};

// One face found through fontconfig and opened with FreeType, at one pixel size. Advances are
// the unhinted design advances in 1/64 pixel, so a layout measures the same at every hinting
// setting and glyphs sit at fractional pen positions. A font whose face was not found measures
// and draws nothing.
class Font {
public:
    static constexpr int cUnit = 64; // 1/64 pixel per unit of advance and pen position

    // family "" is the default face, DejaVu Sans.
    Font(const std::string& family, bool bold, bool italic, double pixelSize);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    bool isValid() const { return face != nullptr; }
    double getAscent() const { return ascent; }   // above the baseline, pixels
    double getDescent() const { return descent; } // below the baseline, pixels, >= 0
    int64_t getAdvance(char32_t character) const; // in 1/64 pixel
    // Adds the glyph's ink with its origin at (pen / 64, baseline).
    void drawGlyph(char32_t character, int64_t pen, int baseline, InkImage& target) const;
    // A full-ink bar under the baseline from pen x0 to x1.
    void drawUnderline(int64_t x0, int64_t x1, int baseline, InkImage& target) const;

private:
    bool loadGlyph(char32_t character) const;
    FT_FaceRec_* face = nullptr; // shared, cached while any font holds a size of it
    FT_SizeRec_* size = nullptr; // this font's own size object on the face
    bool syntheticBold = false;
    bool syntheticOblique = false;
    double ascent = 0;
    double descent = 0;
    double underlinePosition = 0; // below the baseline, pixels
    double underlineThickness = 0;
};

// Decodes UTF-8; each byte of a malformed sequence becomes U+FFFD.
std::u32string decodeUtf8(const std::string& text);
std::string encodeUtf8(const std::u32string& text);

} // namespace gui

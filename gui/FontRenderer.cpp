/*
 * Looks up a face for a family and style, opens it, and draws its glyphs and underlines into a
 * coverage image; UTF-8 conversion sits beside it. Fonts that match the same file share one
 * FreeType face but own separate sizes on it, so a font must activate its size before using the
 * face. The slot that a glyph is loaded into belongs to the face too, so it must be read before
 * the next load. The cache counts the sizes, and the later of the exit handler and the last
 * release frees the faces.
 */
#include "gui/FontRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <tuple>

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H

namespace gui {

namespace {

const char* const cDefaultFamily = "DejaVu Sans";

// The face is borrowed from the cache and is null when nothing usable matched.
struct FaceChoice {
    FT_Face face = nullptr;
    bool syntheticBold = false;
    bool syntheticOblique = false;
};

// The FreeType library, the faces it opened and the fontconfig answers, kept until the code
// that made them goes (the process ends, or the plug-in bundle holding it is unloaded), and
// beyond that until the last font that holds a size of its faces goes (GUI thread only): a
// face is opened once however many texts use it.
class FontCache {
public:
    // Null once the cache has closed: fonts made then find no face.
    static FontCache* get() {
        State& s = state();
        // After closing no new cache is made, but one kept by live sizes is still returned.
        if (!s.cache && !s.closed)
            s.cache = new FontCache();
        return s.cache;
    }

    // A font made a size on one of the faces, or released it.
    static void sizeMade() {
        if (FontCache* cache = state().cache)
            ++cache->liveSizes;
    }
    static void sizeReleased() {
        // Call this after FT_Done_Size: at zero in a closed cache it frees the faces and the
        // library.
        State& s = state();
        if (s.cache && --s.cache->liveSizes == 0 && s.closed)
            release();
    }

    FaceChoice find(const std::string& family, bool bold, bool italic) {
        auto key = std::make_tuple(family, bold, italic);
        auto found = choices.find(key);
        if (found != choices.end())
            return found->second;
        FaceChoice choice = lookUp(family.empty() ? cDefaultFamily : family, bold, italic);
        // A failed lookup is remembered as well, so a font installed later is not noticed while
        // this cache lives.
        choices[key] = choice;
        return choice;
    }

private:
    struct State {
        FontCache* cache = nullptr;
        bool closed = false;
    };
    static State& state() {
        static State s; // trivially destructible: still there while the others go
        return s;
    }

    // Registered from the code that holds the cache, so it runs when that code goes: at exit,
    // or when the bundle is unloaded, whose data would otherwise take the only pointer to
    // FreeType's library and faces with it.
    FontCache() {
        if (FT_Init_FreeType(&library) != 0)
            library = nullptr;
        config = FcInitLoadConfigAndFonts();
        // fontconfig keeps process-wide caches that only FcFini frees, which would pull them
        // from under anyone else in the process using it: it stays loaded instead, so that
        // unloading the plug-in does not strand them.
        Dl_info info{};
        // RTLD_NOLOAD finds the library already in memory instead of loading it, and RTLD_NODELETE
        // makes it stay there.
        if (dladdr(reinterpret_cast<void*>(&FcInitLoadConfigAndFonts), &info) && info.dli_fname)
            dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
        std::atexit([] {
            State& s = state();
            // Set before anything is freed, so that get cannot build a second cache afterwards.
            s.closed = true;
            if (s.cache && s.cache->config) // fontconfig's tables go now in any case
                FcConfigDestroy(s.cache->config);
            if (s.cache)
                s.cache->config = nullptr;
            // With sizes still alive the faces must stay; the last sizeReleased then calls
            // release.
            if (s.cache && s.cache->liveSizes == 0)
                release();
        });
    }

    // Requires that no font holds a size, since FT_Done_Face frees the sizes of its face too.
    // Faces go before the library that made them, and config was already destroyed by the exit
    // handler.
    static void release() {
        State& s = state();
        FontCache* cache = s.cache;
        s.cache = nullptr;
        for (auto& [key, face] : cache->faces)
            FT_Done_Face(face);
        if (cache->library)
            FT_Done_FreeType(cache->library);
        delete cache;
    }

    FaceChoice lookUp(const std::string& family, bool bold, bool italic) {
        FaceChoice choice;
        // config is null once the exit handler has run, so a cache kept for live sizes answers
        // only from its stored choices.
        if (!library || !config)
            return choice;
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        // This gives the closest font rather than an exact one, so an unknown family normally
        // still yields a face.
        FcPattern* match = FcFontMatch(config, pattern, &result);
        FcPatternDestroy(pattern);
        if (!match)
            return choice;
        // The string belongs to match, so it must be used before match is destroyed; open copies
        // it into its key.
        FcChar8* file = nullptr;
        int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
            FcPatternGetInteger(match, FC_SLANT, 0, &slant);
            choice.face = open(reinterpret_cast<const char*>(file), index);
            // Without a bold or slanted face installed the regular one is thickened or sheared.
            choice.syntheticBold = bold && weight < FC_WEIGHT_DEMIBOLD;
            // An oblique face satisfies an italic request; only an upright match is sheared.
            choice.syntheticOblique = italic && slant == FC_SLANT_ROMAN;
        }
        FcPatternDestroy(match);
        // Font divides by units_per_EM and scales outlines, so other faces are refused here. They
        // stay in faces, which still owns them.
        if (choice.face && (!FT_IS_SCALABLE(choice.face) || choice.face->units_per_EM == 0))
            choice.face = nullptr;
        return choice;
    }

    FT_Face open(const std::string& file, int index) {
        // The index is part of the key because one font file can hold several faces.
        auto key = std::make_pair(file, index);
        auto found = faces.find(key);
        if (found != faces.end())
            return found->second;
        FT_Face face = nullptr;
        if (FT_New_Face(library, file.c_str(), index, &face) != 0)
            face = nullptr;
        // Glyphs are looked up by code point, which needs a Unicode character map.
        if (face && FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
            FT_Done_Face(face);
            face = nullptr;
        }
        if (face)
            faces[key] = face;
        return face;
    }

    FT_Library library = nullptr;
    FcConfig* config = nullptr;
    std::map<std::pair<std::string, int>, FT_Face> faces;
    std::map<std::tuple<std::string, bool, bool>, FaceChoice> choices;
    int liveSizes = 0;
};

// FreeType's own synthetic strengths: a 12 degree shear, and 1/24 em of extra stroke.
const FT_Matrix cOblique = {0x10000, 0x0366A, 0, 0x10000};

} // namespace

void InkImage::reset(int newWidth, int newHeight) {
    width = newWidth > 0 ? newWidth : 0;
    height = newHeight > 0 ? newHeight : 0;
    ink.assign(static_cast<size_t>(width) * height, 0);
}

void InkImage::add(int x, int y, int amount) {
    if (x < 0 || y < 0 || x >= width || y >= height || amount <= 0)
        return;
    unsigned char& cell = ink[static_cast<size_t>(y) * width + x];
    // Summed as int so that overlapping ink saturates instead of wrapping: 200 + 100 gives 255,
    // not 44.
    int sum = cell + amount;
    cell = static_cast<unsigned char>(sum > 255 ? 255 : sum);
}

Font::Font(const std::string& family, bool bold, bool italic, double pixelSize) {
    // Written as a negation so that NaN is refused too; the font then stays invalid.
    if (!(pixelSize > 0) || pixelSize > 4096)
        return;
    FontCache* cache = FontCache::get();
    FaceChoice choice = cache ? cache->find(family, bold, italic) : FaceChoice();
    if (!choice.face || FT_New_Size(choice.face, &size) != 0) {
        size = nullptr;
        return;
    }
    FontCache::sizeMade();
    FT_Activate_Size(size);
    // At 72 dpi a point is a pixel, and sizes are in 1/64: 15 pixels pass as 960. The zero width
    // means the same as the height.
    if (FT_Set_Char_Size(choice.face, 0, std::lround(pixelSize * cUnit), 72, 72) != 0) {
        FT_Done_Size(size);
        FontCache::sizeReleased();
        size = nullptr;
        return;
    }
    // Set only once the size is usable, since isValid, loadGlyph and drawUnderline go by the face
    // alone.
    face = choice.face;
    syntheticBold = choice.syntheticBold;
    syntheticOblique = choice.syntheticOblique;
    // Design units to pixels: at 20 pixels with 1000 units per em, an ascender of 800 gives 16 and
    // a descender of -200 gives a descent of 4.
    const double scale = pixelSize / face->units_per_EM;
    ascent = face->ascender * scale;
    descent = -face->descender * scale;
    if (descent < 0)
        descent = 0;
    underlinePosition = -face->underline_position * scale;
    underlineThickness = face->underline_thickness * scale;
}

Font::~Font() {
    if (size) {
        FT_Done_Size(size);
        FontCache::sizeReleased();
    }
}

bool Font::loadGlyph(char32_t character) const {
    if (!face)
        return false;
    // Another font may have activated its own size on the shared face since the last call.
    FT_Activate_Size(size);
    // A character the face lacks gets index 0, the missing-glyph shape, and so still takes room.
    FT_UInt index = FT_Get_Char_Index(face, character);
    // Embedded bitmaps are skipped because shearing, thickening and subpixel shifts need an
    // outline.
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) != 0)
        return false;
    return face->glyph->format == FT_GLYPH_FORMAT_OUTLINE;
}

namespace {
FT_Pos boldStrength(FT_Face face) {
    // The product is the em size in 1/64 pixel: at 15 pixels 960 / 24 gives 40, or 0.625 pixel. It
    // reads the active size, so loadGlyph must come first.
    return FT_MulFix(face->units_per_EM, face->size->metrics.y_scale) / 24;
}
} // namespace

int64_t Font::getAdvance(char32_t character) const {
    // Control characters (line feeds, tabs) take no room.
    if (character < 0x20 || !loadGlyph(character))
        return 0;
    // Adding 512 rounds to nearest: 10.5 pixels are 688128 in 16.16 and become 672.
    int64_t advance = (face->glyph->linearHoriAdvance + 512) >> 10; // 16.16 to 26.6
    if (syntheticBold)
        advance += boldStrength(face);
    return advance;
}

void Font::drawGlyph(char32_t character, int64_t pen, int baseline, InkImage& target) const {
    if (character < 0x20 || !loadGlyph(character))
        return;
    FT_GlyphSlot slot = face->glyph;
    if (syntheticOblique)
        FT_Outline_Transform(&slot->outline, &cOblique);
    if (syntheticBold)
        FT_Outline_Embolden(&slot->outline, boldStrength(face));
    // The shift rounds down, so the remainder is 0 to 63 even for a negative pen: 100 splits into
    // pixel 1 and 36/64, -10 into pixel -1 and 54/64. The remainder moves the outline before
    // rendering, which keeps the fractional position.
    const int64_t whole = pen >> 6;
    FT_Outline_Translate(&slot->outline, static_cast<FT_Pos>(pen - whole * cUnit), 0);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
        return;
    const FT_Bitmap& glyph = slot->bitmap;
    // The copy below reads one coverage byte per pixel, which only this mode provides.
    if (glyph.pixel_mode != FT_PIXEL_MODE_GRAY)
        return;
    const int64_t left = whole + slot->bitmap_left;
    // bitmap_top counts upwards from the baseline while rows count down: baseline 20 and top 12
    // start at row 8.
    const int64_t top = static_cast<int64_t>(baseline) - slot->bitmap_top;
    for (unsigned row = 0; row < glyph.rows; ++row) {
        const int64_t y = top + row;
        if (y < 0 || y >= target.height)
            continue;
        // The pitch can be negative, so the product must be signed.
        const unsigned char* source = glyph.buffer + static_cast<ptrdiff_t>(row) * glyph.pitch;
        for (unsigned column = 0; column < glyph.width; ++column) {
            const int64_t x = left + column;
            if (x >= 0 && x < target.width)
                target.add(static_cast<int>(x), static_cast<int>(y), source[column]);
        }
    }
}

void Font::drawUnderline(int64_t x0, int64_t x1, int baseline, InkImage& target) const {
    if (!face)
        return;
    const int thickness = std::max(1, static_cast<int>(std::lround(underlineThickness)));
    // The position marks the middle of the bar, so half the thickness leads to its top edge.
    const int top =
        baseline + static_cast<int>(std::lround(underlinePosition - underlineThickness * 0.5));
    // Partly covered pixels are included at both ends: pens 0 to 100 fill columns 0 and 1. Columns
    // are clipped here, rows by add.
    const int64_t from = std::max<int64_t>(0, x0 >> 6);
    const int64_t to = std::min<int64_t>(target.width, (x1 + cUnit - 1) >> 6);
    for (int y = top; y < top + thickness; ++y)
        for (int64_t x = from; x < to; ++x)
            target.add(static_cast<int>(x), y, 255);
}

std::u32string decodeUtf8(const std::string& text) {
    std::u32string result;
    result.reserve(text.size());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        int extra;
        char32_t value;
        if (lead < 0x80) {
            result += lead;
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead < 0xE0) {
            extra = 1;
            value = lead & 0x1F;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            extra = 2;
            value = lead & 0x0F;
        } else if (lead >= 0xF0 && lead < 0xF5) {
            extra = 3;
            value = lead & 0x07;
        } else {
            result += U'\uFFFD';
            ++i;
            continue;
        }
        // Checks that the last continuation byte lies within the text, so the loop cannot read
        // past a cut-off sequence.
        bool good = i + static_cast<size_t>(extra) < n;
        for (int k = 1; good && k <= extra; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                good = false;
            else
                value = (value << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are malformed too.
        static const char32_t cMinimum[4] = {0, 0x80, 0x800, 0x10000};
        // For example, E0 80 80 decodes to 0, below the minimum 0x800 for three bytes, and is
        // refused.
        if (good &&
            (value < cMinimum[extra] || value > 0x10FFFF || (value >= 0xD800 && value < 0xE000)))
            good = false;
        if (good) {
            result += value;
            i += extra + 1;
        } else {
            result += U'\uFFFD';
            // Only the lead byte is skipped, so decoding resumes at the next one: E2 41 gives
            // U+FFFD and then "A".
            ++i;
        }
    }
    return result;
}

std::string encodeUtf8(const std::u32string& text) {
    std::string result;
    for (char32_t c : text) {
        // Surrogates have no UTF-8 form; the replacement then takes the three-byte branch.
        if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;
        if (c < 0x80) {
            result += static_cast<char>(c);
        } else if (c < 0x800) {
            result += static_cast<char>(0xC0 | (c >> 6));
            result += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            result += static_cast<char>(0xE0 | (c >> 12));
            result += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            result += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c <= 0x10FFFF) {
            result += static_cast<char>(0xF0 | (c >> 18));
            result += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            result += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            result += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // These bytes are U+FFFD in UTF-8, standing in for a value past U+10FFFF.
            result += "\xEF\xBF\xBD";
        }
    }
    return result;
}

} // namespace gui

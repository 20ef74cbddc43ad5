// For review, not shipped: make_skin_sheet RESOURCES_FOLDER OUT_FOLDER writes
// contact-sheet.png (every skin on a checkerboard at 1x and 2x with its name and size; knob
// pointers turned by the toolkit to minimum, centre and maximum; keys and switches stretched to
// every size they are used at) and mockup.png (the window with every skin at its place).

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>

#include "gui/FontRenderer.h"
#include "gui/offscreen/OffscreenBitmap.h"
#include "gui/offscreen/PngWriter.h"
#include "resources/skins/SkinManifest.h"
#include "resources/support/SkinPlacement.h"

namespace {

using gui::Bitmap;
using gui::Color;
using gui::Point;
using gui::Rect;

// Loads skins on demand and owns them. The pointers handed out are borrowed: entries are never
// removed, so they stay valid as long as the Sheet does, and a caller must not delete them or
// paint on them, since later requests for the same name get the same bitmap.
class Sheet {
public:
    explicit Sheet(const std::string& folder) : folder(folder) {}

    Bitmap* skin(const std::string& name) {
        // A reference into the map, so filling it below stores the bitmap for the next request.
        auto& slot = loaded[name];
        if (!slot) {
            slot = std::make_unique<gui::OffscreenBitmap>();
            slot->loadFromFile(folder + "/" + name);
        }
        return slot.get();
    }

    // A bitmap scaled up by whole pixels, alpha kept.
    std::unique_ptr<Bitmap> scaled(Bitmap* source, int factor) {
        auto out = std::make_unique<gui::OffscreenBitmap>();
        out->resize(source->getWidth() * factor, source->getHeight() * factor);
        std::vector<Color> row(size_t(out->getWidth()));
        for (int y = 0; y < out->getHeight(); ++y) {
            // Integer division repeats source pixels without smoothing: at factor 2, columns 0 and
            // 1 both read source column 0.
            for (int x = 0; x < out->getWidth(); ++x)
                row[size_t(x)] = source->getPixel(Point(x / factor, y / factor));
            out->writeLine(y, row.data());
        }
        out->hasAlpha = bool(source->hasAlpha);
        return out;
    }

private:
    std::string folder;
    std::map<std::string, std::unique_ptr<Bitmap>> loaded;
};

// Measures the text, draws the glyphs into a separate ink image, then copies that to the target
// with the ink value as alpha. The baseline is the y of the line the letters stand on, not the top
// of the text.
void label(Bitmap& target, int x, int baseline, const std::string& text, Color colour,
           double size = 11, bool bold = false) {
    gui::Font font("", bold, false, size);
    if (!font.isValid())
        throw std::runtime_error("DejaVu Sans not found");
    gui::InkImage ink;
    int64_t width = 0;
    const std::u32string characters = gui::decodeUtf8(text);
    for (char32_t c : characters)
        width += font.getAdvance(c);
    const int ascent = int(std::ceil(font.getAscent()));
    ink.reset(int(width / gui::Font::cUnit) + 4, ascent + int(std::ceil(font.getDescent())) + 2);
    // The pen advances in the font's fine units rather than whole pixels, so rounding does not add
    // up along the line.
    int64_t pen = 0;
    for (char32_t c : characters) {
        font.drawGlyph(c, pen, ascent, ink);
        pen += font.getAdvance(c);
    }
    // Ink row number ascent lands on the baseline. Pixels without ink are skipped, which leaves
    // the ground behind the text as it was.
    for (int j = 0; j < ink.height; ++j)
        for (int i = 0; i < ink.width; ++i)
            if (ink.at(i, j))
                target.setPixel(Point(x + i, baseline - ascent + j),
                                Color(colour.r, colour.g, colour.b, ink.at(i, j)));
}

void checker(Bitmap& target, const Rect& r) {
    // Squares are counted from the rectangle's own corner, so each pattern starts with a light
    // one; the last column and row are cut to fit, as when a width of 50 ends with a strip of 2.
    for (int y = r.top; y < r.bottom; y += 6)
        for (int x = r.left; x < r.right; x += 6)
            target.fillRect(Rect(x, y, std::min(x + 6, r.right), std::min(y + 6, r.bottom)),
                            ((x - r.left) / 6 + (y - r.top) / 6) % 2 ? Color(150) : Color(200));
}

// Draws a knob's back with its overlay turned to an angle (turns) as the toolkit does.
void knob(Bitmap& target, Bitmap* back, Bitmap* overlay, const Point& at, float turns) {
    // A null back draws the overlay alone, as needed for the sync wheel, whose ring is part of the
    // background.
    if (back)
        target.getCanvas()->drawBitmap(back, at, 255);
    // The turned copy goes into a temporary bitmap, so the cached overlay keeps pointing up for
    // the next angle.
    gui::OffscreenBitmap cache;
    cache.resize(overlay->getWidth(), overlay->getHeight());
    cache.copyRotated(overlay, float(turns * 2 * 3.14159265358979));
    target.getCanvas()->drawBitmap(&cache, at, 255);
}

// Lays out cells from left to right and starts a new row when one does not fit. Width has no
// default and must be set before the first call to place.
struct Cursor {
    int x = 10, y = 40, rowHeight = 0;
    int width;
    Point place(int w, int h) {
        // A huge width such as 100000 forces a break, but also leaves x far to the right. The next
        // real cell then wraps again with rowHeight 0, which adds 12 pixels of space between the
        // groups.
        if (x + w > width - 10) {
            x = 10;
            y += rowHeight + 12;
            rowHeight = 0;
        }
        const Point p(x, y);
        x += w + 14;
        rowHeight = std::max(rowHeight, h);
        return p;
    }
};

// Draws the window in one of two passes. With overlays false it paints the background, the
// controls and their captions; with overlays true only the layers above them, so that pass expects
// the first to have been drawn on the same target.
void drawMockup(Sheet& sheet, Bitmap& target, const Point& at, bool overlays) {
    gui::Canvas* canvas = target.getCanvas();
    if (!overlays)
        canvas->drawBitmap(sheet.skin("Background.png"), at, 255);
    for (const auto& c : skin_placement::placedControls()) {
        const Rect r(at + Point(c.area.x, c.area.y), c.area.w, c.area.h);
        const std::string& n = c.control;
        // The right delay and LFO 2 are shown in sync mode and their partners in free mode, so one
        // picture covers both.
        const bool sync = n.find("right") == 0 || n.find("lfo 2") == 0; // shown in sync mode
        const bool later = n.find("dimmer") != std::string::npos || n == "hint window" ||
                           n == "about dialog" || n.find("warning") != std::string::npos;
        // Puts each control in exactly one of the two passes.
        if (later != overlays)
            continue;
        // Drops the controls hidden in the chosen mode. For an LFO the two tests are compared: LFO
        // 1 (sync false) loses its sync frequency knob, and LFO 2 (sync true) loses the plain one.
        // Delay-time labels are dropped in both modes; the end of this function adds that part by
        // hand.
        if ((n.find("offset") != std::string::npos && !sync) ||
            (n.find("delay time") != std::string::npos && sync) ||
            (n.find("hotspot") != std::string::npos && !sync) ||
            (n.find("plaque") != std::string::npos && !sync) ||
            (n.find("sync plate") != std::string::npos && !sync) ||
            (n.find(" frequency") != std::string::npos && n.find("lfo") == 0 &&
             (n.find("sync frequency") != std::string::npos) != sync) ||
            (n.find("delay-time label") != std::string::npos))
            continue;
        // Two dimmers and one warning are enough as samples; the remaining sections stay undimmed.
        if (n.find("dimmer") != std::string::npos && n != "filter 2 dimmer" &&
            n != "feedback dimmer")
            continue;
        if (n.find("warning") != std::string::npos && n != "unit 3 warning")
            continue;
        if (c.shape == skin_placement::Shape::Ring) {
            // Seen through its window only: clip to the container.
            for (const auto& k : skin_placement::containers())
                if (k.name == c.container) {
                    gui::Canvas::State keep(canvas);
                    // The wheel is far larger than the opening it shows through, so without the
                    // clip it would cover its neighbours.
                    canvas->clip = Rect(at + Point(k.area.x, k.area.y), k.area.w, k.area.h);
                    knob(target, nullptr, sheet.skin(c.overlay), r.getTopLeft(),
                         n.find("left") == 0 ? 72.5f / 360 : 107.5f / 360);
                }
            continue;
        }
        Bitmap* base = sheet.skin(c.skin);
        if (c.shape == skin_placement::Shape::Disc) {
            // Derives a repeatable value from the position so the knobs point different ways: area
            // (10, 20) gives 130 % 11 = 9, so 0.9, and an angle of 210 + 270 = 480 degrees, the
            // same as 120.
            const float value = float((c.area.x * 7 + c.area.y * 3) % 11) / 10.0f;
            knob(target, base, sheet.skin(c.overlay), r.getTopLeft(),
                 (210.0f + 300.0f * value) / 360);
            continue;
        }
        // Dimmers are crops of the background, so laying them on at 140 of 255 fades the controls
        // beneath without hiding them.
        const int opacity = n.find("dimmer") != std::string::npos ? 140 : 255;
        if (c.skin.find("Switch") == 0) {
            canvas->drawTiledBitmap(base, r, 255);
            // The slider is 11 high and moves in steps of 11: a switch 55 high has 44 / 11 + 1 = 5
            // positions, the last starting at 44. The position again follows from the coordinates.
            const int positions = (c.area.h - 11) / 11 + 1;
            const int k = (c.area.x + c.area.y) % positions;
            canvas->drawBitmap(sheet.skin("SwitchNormalButton.png"),
                               r.getTopLeft() + Point(0, 11 * k), 255);
            continue;
        }
        canvas->drawTiledBitmap(base, r, opacity);
        if (!c.overlay.empty()) {
            Bitmap* o = sheet.skin(c.overlay);
            canvas->drawBitmap(o, r.getTopLeft() + Point(0, (c.area.h - o->getHeight()) / 2), 255);
        }
    }
    if (overlays) {
        // Texts as the editor sets them (the About texts are the generic editor's to choose).
        const char* hint[] = {"The Feedback knob sets how much of the delayed signal is fed",
                              "back into the delay line. Hold Shift for fine adjustments."};
        for (int i = 0; i < 2; ++i)
            label(target, at.x + 333, at.y + 26 + 14 * i, hint[i], Color(0, 0, 0, 255), 10);
        const char* about[] = {"Duskvale",     "Version 1.0.0",         "Stereo delay",
                               "by Quellmark", "www.quellmark.example", "Click to close"};
        // Offsets down the dialog: the first baseline is 146 + 22 + 0 + 10 = 178 and the last 338,
        // within its span of 146 to 366. The x of 230 is 90 pixels into the dialog, clear of the
        // mark on its left.
        const int rows[] = {0, 16, 48, 64, 80, 160};
        for (int i = 0; i < 6; ++i)
            label(target, at.x + 230, at.y + 146 + 22 + rows[i] + 10, about[i], Color(0, 0, 0, 255),
                  10, i == 0);
        return;
    }
    // Captions as the editor draws them.
    const Color caption(42, 52, 26, 255);
    // These captions have fixed x and baseline values relative to at. Unlike the controls they do
    // not follow the placement data, so moving a button means changing its caption here too.
    label(target, at.x + 390, at.y + 25, "Factory Default", caption, 10);
    label(target, at.x + 593, at.y + 24, "Help", caption, 10);
    label(target, at.x + 318, at.y + 57, "Smooth", caption, 10);
    label(target, at.x + 472, at.y + 57, "Bright", caption, 10);
    label(target, at.x + 314, at.y + 164, "LP", caption, 10);
    label(target, at.x + 352, at.y + 164, "12 dB", caption, 10);
    label(target, at.x + 468, at.y + 164, "24 dB", caption, 10);
    label(target, at.x + 511, at.y + 164, "HP", caption, 10);
    label(target, at.x + 560, at.y + 415, "Learn", caption, 10);
    for (int b = 0; b < 3; ++b)
        label(target, at.x + 582 + 20 * b, at.y + 289, std::string(1, char('A' + b)),
              Color(0, 0, 0, b == 0 ? 200 : 64), 10, true);
    const char* targets[] = {"Delay L Time", "Filter 1 Freq", "", "Slot 1 Level", "", "", "", ""};
    const char* sources[] = {"LFO 1", "EG", "", "Velocity", "", "", "", ""};
    // Eight units of 80 pixels fill the window's 640.
    for (int u = 0; u < 8; ++u) {
        label(target, at.x + 80 * u + 7, at.y + 327, std::to_string(u + 1),
              Color(255, 255, 255, 255), 10, true);
        label(target, at.x + 80 * u + 9, at.y + 311, targets[u], caption, 9);
        label(target, at.x + 80 * u + 9, at.y + 378, sources[u], caption, 9);
    }
    label(target, at.x + 158, at.y + 56, "350.0", Color(255, 255, 255, 255), 10, true);
    // The right delay is in sync mode, so its label reads TAP; the loop above skipped it.
    canvas->drawBitmap(sheet.skin("TapDisplay.png"), at + Point(149, 264), 255);
    label(target, at.x + 164, at.y + 278, "TAP", Color(255, 255, 255, 255), 10, true);
}

} // namespace

// Returns 2 for wrong arguments, 1 for a failure reported as an exception and 0 once both pictures
// are written. The output folder is only used at the very end.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_skin_sheet RESOURCES_FOLDER OUT_FOLDER\n");
        return 2;
    }
    try {
        Sheet sheet(argv[1]);
        const int width = 1500;
        gui::OffscreenBitmap page;
        // A page of generous height, cropped once the layout is known; whatever is added to the
        // sheet has to fit in these 6000 rows.
        page.resize(width, 6000);
        page.fillRect(Rect(width, 6000), Color(236, 236, 232, 255));
        label(page, 10, 24, "Duskvale editor skins: every file at 1x and 2x on a checkerboard",
              Color(0, 0, 0, 255), 14, true);
        Cursor cursor;
        cursor.width = width;
        for (const auto& file : skins::cSkinFiles) {
            if (file.kind == skins::Kind::Background)
                continue;
            Bitmap* b = sheet.skin(std::string(file.name));
            auto big = sheet.scaled(b, 2);
            // Room for the 1x picture, a gap of 8 and the 2x picture: a 42-pixel knob needs 42 * 3
            // + 8 = 134 by 84.
            const int w = b->getWidth() * 3 + 8, h = b->getHeight() * 2;
            const std::string text = std::string(file.name) + "  " + std::to_string(file.width) +
                                     "x" + std::to_string(file.height);
            // The caption is estimated at 6 pixels a character, and the wider of the two sets the
            // cell. "KnobNormalBack.png  42x42" has 25 characters, so its cell is 150 wide rather
            // than 134.
            const Point p = cursor.place(std::max(w, int(text.size()) * 6), h + 16);
            checker(page, Rect(p, w, h));
            page.getCanvas()->drawBitmap(b, p, 255);
            page.getCanvas()->drawBitmap(big.get(), p + Point(b->getWidth() + 8, 0), 255);
            label(page, p.x, p.y + h + 11, text, Color(0, 0, 0, 255), 9);
        }
        // Knobs at minimum, centre and maximum, normal and each overlay state.
        cursor.place(100000, 0);
        const char* prefixes[] = {"Knob", "OuterKnob", "SmallKnob"};
        const char* states[][2] = {{"NormalBack", "NormalOverlay"},
                                   {"ActiveBack", "ActiveOverlay"},
                                   {"ActiveBack", "RotateOverlay"},
                                   {"ActiveBack", "DownOverlay"}};
        for (const char* prefix : prefixes)
            for (auto& s : states)
                for (float turns : {210.0f / 360, 0.0f, 150.0f / 360}) {
                    Bitmap* back = sheet.skin(std::string(prefix) + s[0] + ".png");
                    const int size = back->getWidth() * 2;
                    const Point p = cursor.place(size, size + 12);
                    // A tone between the section plates' top and bottom colours, so the
                    // transparent corners are seen on a ground like the real one.
                    page.fillRect(Rect(p, size, size), Color(62, 69, 56, 255));
                    auto back2 = sheet.scaled(back, 2);
                    // Here both parts are enlarged before the turn; the ring pairs and wheels
                    // below are turned at 1x and enlarged afterwards, which shows the pixels as
                    // they appear in use.
                    auto over2 = sheet.scaled(sheet.skin(std::string(prefix) + s[1] + ".png"), 2);
                    knob(page, back2.get(), over2.get(), p, turns);
                    label(page, p.x, p.y + size + 10, std::string(prefix) + " " + s[1],
                          Color(0, 0, 0, 255), 8);
                }
        // The outer knob as a ring around a knob, and the sync wheel at its five values.
        for (float turns : {210.0f / 360, 0.0f, 150.0f / 360}) {
            gui::OffscreenBitmap pair;
            pair.resize(58, 58);
            pair.fillRect(Rect(58, 58), Color(62, 69, 56, 255));
            knob(pair, sheet.skin("OuterKnobNormalBack.png"),
                 sheet.skin("OuterKnobNormalOverlay.png"), Point(0, 0), turns);
            // An offset of 8 centres the 42-pixel knob in the 58-pixel ring. Taking 1 - turns
            // mirrors the angle, so the two pointers go opposite ways: 210 degrees becomes 150.
            knob(pair, sheet.skin("KnobNormalBack.png"), sheet.skin("KnobNormalOverlay.png"),
                 Point(8, 8), 1 - turns);
            auto big = sheet.scaled(&pair, 2);
            const Point p = cursor.place(116, 128);
            page.getCanvas()->drawBitmap(big.get(), p, 255);
        }
        for (const char* wheel :
             {"SyncKnobNormalOverlay.png", "SyncKnobActiveOverlay.png", "SyncKnobDownOverlay.png"})
            for (float degrees : {55.0f, 90.0f, 125.0f}) {
                const Point p = cursor.place(88, 184);
                gui::OffscreenBitmap part;
                part.resize(44, 92);
                Bitmap* bg = sheet.skin("Background.png");
                part.getCanvas()->drawBitmap(bg, Rect(44, 92), Point(200, 54), 255);
                // The crop starts at (200, 54) in the window, so the wheel's place at (113, 38)
                // becomes (-87, -16) here.
                knob(part, nullptr, sheet.skin(wheel), Point(-87, -16), degrees / 360);
                page.getCanvas()->drawBitmap(sheet.scaled(&part, 2).get(), p, 255);
            }
        // Keys and switches at every size they are used at.
        cursor.place(100000, 0);
        struct Stretch {
            const char* name;
            int w, h;
        } stretches[] = {
            {"ButtonNormal.png", 34, 14},         {"ButtonNormal.png", 38, 14},
            {"ButtonNormal.png", 75, 14},         {"ButtonNormal.png", 77, 14},
            {"ButtonActive.png", 77, 14},         {"ButtonDown.png", 77, 14},
            {"ButtonPresetsNormal.png", 195, 20}, {"ButtonPresetsActive.png", 195, 20},
            {"ButtonPresetsDown.png", 195, 20},   {"ButtonGenericNormal.png", 48, 20},
            {"SwitchVerBack.png", 12, 22},        {"SwitchVerBack.png", 12, 33},
            {"SwitchVerBack.png", 12, 44},        {"SwitchVerBack.png", 12, 55},
            {"HelpHintBackground.png", 320, 60},  {"HelpHintBackground.png", 320, 150}};
        for (const auto& s : stretches) {
            // At least 150 wide, because a narrow switch is smaller than the caption beneath it.
            const Point p = cursor.place(std::max(s.w * 2, 150), s.h * 2 + 12);
            gui::OffscreenBitmap part;
            part.resize(s.w, s.h);
            part.fillRect(Rect(s.w, s.h), Color(62, 69, 56, 255));
            part.getCanvas()->drawTiledBitmap(sheet.skin(s.name), Rect(s.w, s.h), 255);
            if (std::string(s.name).find("Switch") == 0)
                part.getCanvas()->drawBitmap(sheet.skin("SwitchNormalButton.png"),
                                             Point(0, s.h - 11), 255);
            page.getCanvas()->drawBitmap(sheet.scaled(&part, 2).get(), p, 255);
            label(page, p.x, p.y + s.h * 2 + 10,
                  std::string(s.name) + " at " + std::to_string(s.w) + "x" + std::to_string(s.h),
                  Color(0, 0, 0, 255), 8);
        }
        cursor.place(100000, 0);
        // The mock-up, and the same with the window-level layers (dimmers, warning, hint, About).
        gui::OffscreenBitmap mockup;
        mockup.resize(640, 513);
        drawMockup(sheet, mockup, Point(0, 0), false);
        const Point m = cursor.place(640, 513);
        page.getCanvas()->drawBitmap(&mockup, m, 255);
        // The page already holds its own copy, so the bitmap can be used again. The base pass is
        // repeated first because the overlays go on top of it.
        drawMockup(sheet, mockup, Point(0, 0), false);
        drawMockup(sheet, mockup, Point(0, 0), true);
        const Point m2 = cursor.place(640, 513);
        page.getCanvas()->drawBitmap(&mockup, m2, 255);
        // The bottom of the last row plus a margin; y alone is only that row's top.
        const int used = cursor.y + cursor.rowHeight + 10;
        gui::OffscreenBitmap cut;
        cut.resize(width, used);
        cut.getCanvas()->drawBitmap(&page, Rect(width, used), Point(0, 0), 255);
        // The earlier bitmap now carries the dimmers and dialogs, so the mock-up file is drawn
        // afresh without them.
        gui::OffscreenBitmap clean;
        clean.resize(640, 513);
        drawMockup(sheet, clean, Point(0, 0), false);
        // If the first file cannot be written, the second is not attempted.
        if (!gui::writePng(std::string(argv[2]) + "/contact-sheet.png", cut) ||
            !gui::writePng(std::string(argv[2]) + "/mockup.png", clean))
            throw std::runtime_error("cannot write the sheet");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_skin_sheet: %s\n", e.what());
        return 1;
    }
    return 0;
}

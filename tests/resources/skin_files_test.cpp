// The editor skins of the built bundle against their manifest: every file there and no other,
// in the PNG subset the toolkit reads, at its listed size, with the alpha the controls rely on.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "resources/skins/SkinManifest.h"
#include "resources/support/BuiltSkins.h"
#include "resources/support/InstalledBundle.h"
#include "support/FileContents.h"

using resources_test::builtSkin;
using skins::Kind;

namespace {

// PNG stores its numbers with the most significant byte first: bytes 0, 0, 2, 128 give 2 * 256 +
// 128 = 640. The casts come before the shifts because a byte of 128 or more shifted by 24 would
// not fit a signed int. The caller must make sure that at + 3 lies inside the file.
uint32_t bigEndian(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// The fields of the IHDR chunk and the types of the chunks in file order. The defaults of -1 match
// no value the tests expect, so a file whose header was not read cannot pass by accident.
struct Header {
    uint32_t width = 0, height = 0;
    int depth = -1, colourType = -1, compression = -1, filter = -1, interlace = -1;
    std::vector<std::string> chunks;
};

// Walks the chunks by their length fields, without checking checksums or decoding pixels. A file
// that is too short or has the wrong signature gives a Header with no chunks, which the caller has
// to test for first.
Header readHeader(const std::vector<uint8_t>& file) {
    Header h;
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // 33 bytes are the 8 of the signature plus a full IHDR chunk: 4 for the length, 4 for the
    // type, 13 of data and 4 for the checksum. This also keeps the reads up to file[at + 20] in
    // range, since the first chunk starts at 8.
    if (file.size() < 33 || !std::equal(signature, signature + 8, file.begin()))
        return h;
    // 12 bytes are the smallest possible chunk, one with no data, so the length and type can be
    // read whenever the condition holds.
    for (size_t at = 8; at + 12 <= file.size();) {
        const uint32_t length = bigEndian(file, at);
        h.chunks.emplace_back(file.begin() + long(at) + 4, file.begin() + long(at) + 8);
        // The fields are taken only from an IHDR that comes first, where the PNG format requires
        // it; anywhere else it is merely listed and the fields stay at -1.
        if (h.chunks.size() == 1 && h.chunks[0] == "IHDR" && length >= 13) {
            h.width = bigEndian(file, at + 8);
            h.height = bigEndian(file, at + 12);
            h.depth = file[at + 16];
            h.colourType = file[at + 17];
            h.compression = file[at + 18];
            h.filter = file[at + 19];
            h.interlace = file[at + 20];
        }
        // The length field counts the data alone, so 12 is added for length, type and checksum: an
        // IHDR of 13 bytes leads from 8 to 33. A length that runs past the end of the file ends
        // the loop, with that chunk already listed.
        at += 12 + size_t(length);
    }
    return h;
}

int alphaAt(const std::string& name, int x, int y) {
    return builtSkin(name).getPixel(gui::Point(x, y)).a;
}

// Gives a reference into the manifest itself. A name that is not there throws, which fails the
// test with that name in the message.
const skins::SkinFile& listed(const std::string& name) {
    for (const auto& file : skins::cSkinFiles)
        if (file.name == name)
            return file;
    throw std::runtime_error(name + " is not listed");
}

} // namespace

TEST(SkinFiles, EveryListedFileAndNoOtherPng) {
    std::vector<std::string> expected;
    for (const auto& file : skins::cSkinFiles)
        expected.emplace_back(file.name);
    // Sorting puts equal names side by side, where adjacent_find sees them, and sets the order in
    // which the folder's names are compared below.
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(std::adjacent_find(expected.begin(), expected.end()), expected.end())
        << "a name listed twice";
    std::vector<std::string> found;
    // The size check keeps the subtraction from wrapping on short names and demands at least one
    // character before the extension. The names are not sorted here, so listFolder has to give
    // them in ascending order for the comparison to hold.
    for (const std::string& name : listFolder(resources_test::bundleResourcesPath()))
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0)
            found.push_back(name);
    EXPECT_EQ(found, expected);
    // Pins the count, so adding or removing a skin means changing this number along with the
    // manifest.
    EXPECT_EQ(expected.size(), 107u);
}

TEST(SkinFiles, HeaderInTheReadersSubsetWithoutGamma) {
    for (const auto& file : skins::cSkinFiles) {
        SCOPED_TRACE(std::string(file.name));
        const Header h = readHeader(
            readFileBytes(resources_test::bundleResourcesPath() + "/" + std::string(file.name)));
        // Has to stop this test on failure, because front and back on an empty vector are
        // undefined.
        ASSERT_FALSE(h.chunks.empty());
        EXPECT_EQ(h.chunks.front(), "IHDR");
        EXPECT_EQ(h.chunks.back(), "IEND");
        EXPECT_EQ(std::count(h.chunks.begin(), h.chunks.end(), "gAMA"), 0);
        EXPECT_EQ(std::count(h.chunks.begin(), h.chunks.end(), "PLTE"), 0);
        EXPECT_EQ(h.depth, 8);
        // In PNG, colour type 2 is RGB without alpha and 6 is RGB with alpha, so among the kinds
        // only the background is stored without an alpha channel.
        EXPECT_EQ(h.colourType, file.kind == Kind::Background ? 2 : 6);
        EXPECT_EQ(h.compression, 0);
        EXPECT_EQ(h.filter, 0);
        EXPECT_EQ(h.interlace, 0);
        EXPECT_EQ(h.width, uint32_t(file.width));
        EXPECT_EQ(h.height, uint32_t(file.height));
        EXPECT_LE(std::max(h.width, h.height), 16384u);
    }
}

TEST(SkinFiles, DecodeThroughTheBundleAtTheirListedSize) {
    for (const auto& file : skins::cSkinFiles) {
        SCOPED_TRACE(std::string(file.name));
        gui::Bitmap& bitmap = builtSkin(std::string(file.name));
        EXPECT_EQ(bitmap.getWidth(), file.width);
        EXPECT_EQ(bitmap.getHeight(), file.height);
        // Every skin but the background and the dimmers (crops of it) has transparent parts.
        if (file.kind != Kind::Background && file.kind != Kind::Dimmer) {
            EXPECT_TRUE(bitmap.hasAlpha);
        }
    }
    // These three checks go by name and not by manifest entry, so a wrong size for the background
    // in the manifest cannot carry the test with it.
    EXPECT_FALSE(builtSkin("Background.png").hasAlpha);
    EXPECT_EQ(builtSkin("Background.png").getWidth(), 640);
    EXPECT_EQ(builtSkin("Background.png").getHeight(), 513);
}

// Compares manifest entries only and opens no image; the test that decodes each file at its listed
// size ties these numbers to the real pixels.
TEST(SkinFiles, FamiliesShareOneSize) {
    const std::vector<std::vector<std::string>> families = {
        {"KnobNormalBack.png", "KnobNormalOverlay.png", "KnobActiveBack.png",
         "KnobActiveOverlay.png", "KnobRotateOverlay.png", "KnobDownOverlay.png"},
        {"OuterKnobNormalBack.png", "OuterKnobNormalOverlay.png", "OuterKnobActiveBack.png",
         "OuterKnobActiveOverlay.png", "OuterKnobRotateOverlay.png", "OuterKnobDownOverlay.png"},
        {"SmallKnobNormalBack.png", "SmallKnobNormalOverlay.png", "SmallKnobActiveBack.png",
         "SmallKnobActiveOverlay.png", "SmallKnobRotateOverlay.png", "SmallKnobDownOverlay.png"},
        {"SyncKnobNormalOverlay.png", "SyncKnobActiveOverlay.png", "SyncKnobDownOverlay.png"},
        {"ButtonGenericNormal.png", "ButtonGenericActive.png", "ButtonGenericDown.png"},
        {"ButtonNormal.png", "ButtonActive.png", "ButtonDown.png"},
        {"ButtonPreviousNormal.png", "ButtonPreviousActive.png", "ButtonPreviousDown.png"},
        {"ButtonPresetsNormal.png", "ButtonPresetsActive.png", "ButtonPresetsDown.png"},
        {"ButtonNextNormal.png", "ButtonNextActive.png", "ButtonNextDown.png"},
        {"ButtonMenuNormal.png", "ButtonMenuActive.png", "ButtonMenuDown.png"},
        {"ButtonSlotBankNormal.png", "ButtonSlotBankActive.png", "ButtonSlotBankDown.png"},
        {"ButtonBypassNormal.png", "ButtonBypassActive.png", "ButtonBypassDown.png"},
        {"ButtonClearNormal.png", "ButtonClearActive.png", "ButtonClearDown.png"},
        {"ButtonSlotDragNormal.png", "ButtonSlotDragActive.png"},
        {"ButtonToggleBackground.png", "ButtonToggleActive.png", "ButtonToggleDown.png"},
        {"ButtonHotspotNormal.png", "ButtonHotspotActive.png", "ButtonHotspotDown.png"},
        {"ButtonLearnNormal.png", "ButtonLearnActive.png", "ButtonLearnDown.png"},
        {"ButtonLearnMenuNormal.png", "ButtonLearnMenuActive.png", "ButtonLearnMenuDown.png"},
        {"SourceButtonNormal.png", "SourceButtonActive.png"},
        {"LightOff.png", "LightOn.png"},
        {"SwitchNormalButton.png", "SwitchActiveButton.png"},
        {"DisplayMid.png", "DisplayMidActive.png"},
        {"DisplayPeak1.png", "DisplayPeak1Active.png"},
        {"DisplayPeak2.png", "DisplayPeak2Active.png"},
        {"BackgroundDelayOffset1.png", "BackgroundDelayOffset2.png"},
    };
    // The first member of each family is the measure for the rest.
    for (const auto& family : families) {
        for (const std::string& member : family) {
            SCOPED_TRACE(member);
            EXPECT_EQ(listed(member).width, listed(family.front()).width);
            EXPECT_EQ(listed(member).height, listed(family.front()).height);
        }
    }
    // Overlays are no larger than their button.
    const std::vector<std::pair<std::string, std::string>> overlays = {
        {"ButtonSlotBankOff.png", "ButtonSlotBankNormal.png"},
        {"ButtonSlotBankOn.png", "ButtonSlotBankNormal.png"},
        {"ButtonBypassOn.png", "ButtonBypassNormal.png"},
        {"ButtonBypassOff.png", "ButtonBypassNormal.png"},
        {"ButtonLearnOff.png", "ButtonLearnNormal.png"},
        {"ButtonLearnOn.png", "ButtonLearnNormal.png"},
        {"SourceButtonOn.png", "SourceButtonNormal.png"},
    };
    std::vector<std::pair<std::string, std::string>> all = overlays;
    // The empty glyph gives the plain ButtonToggleOff.png and ButtonToggleOn.png; with the other
    // four glyphs the loops add ten names.
    for (const char* glyph : {"", "Midi", "Mono", "Lock", "Invert"})
        for (const char* state : {"Off", "On"})
            all.emplace_back(std::string("ButtonToggle") + glyph + state + ".png",
                             "ButtonToggleBackground.png");
    for (const auto& [overlay, button] : all) {
        SCOPED_TRACE(overlay);
        EXPECT_LE(listed(overlay).width, listed(button).width);
        EXPECT_LE(listed(overlay).height, listed(button).height);
    }
    // An odd size has a true middle pixel: at a width of 7, w / 2 is 3, with three pixels on
    // either side. The centre check on the dots below relies on it.
    for (const char* dot :
         {"DragDot.png", "DisplayMid.png", "DisplayPeak1.png", "DisplayPeak2.png"}) {
        EXPECT_EQ(listed(dot).width % 2, 1) << dot;
        EXPECT_EQ(listed(dot).height % 2, 1) << dot;
    }
    EXPECT_GT(listed("SwitchHorBack.png").width, listed("SwitchHorBack.png").height);
    EXPECT_LT(listed("SwitchVerBack.png").width, listed("SwitchVerBack.png").height);
}

TEST(SkinFiles, KnobBacksOpaqueDiscsWithClearCorners) {
    const struct {
        const char* name;
        int threshold; // the hit test's: 128 for target knobs, 240 for plain ones
    } backs[] = {{"KnobNormalBack.png", 240},      {"KnobActiveBack.png", 240},
                 {"OuterKnobNormalBack.png", 240}, {"OuterKnobActiveBack.png", 240},
                 {"SmallKnobNormalBack.png", 240}, {"SmallKnobActiveBack.png", 240}};
    for (const auto& back : backs) {
        SCOPED_TRACE(back.name);
        gui::Bitmap& b = builtSkin(back.name);
        const int w = b.getWidth(), h = b.getHeight(), cx = w / 2, cy = h / 2;
        // The outermost pixels are left out of the opaque disc: a width of 58 gives the centre 29
        // and a radius of 27.
        const double r = w / 2 - 2;
        // Failing pixels are counted, so a bad disc gives one message per skin and not one per
        // pixel. An alpha equal to the threshold counts as a failure.
        int failures = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (std::hypot(x - cx, y - cy) <= r && alphaAt(back.name, x, y) <= back.threshold)
                    ++failures;
        EXPECT_EQ(failures, 0);
        for (const gui::Point corner : {gui::Point(0, 0), gui::Point(w - 1, 0),
                                        gui::Point(0, h - 1), gui::Point(w - 1, h - 1)})
            EXPECT_EQ(alphaAt(back.name, corner.x, corner.y), 0);
    }
    // The outer knob's ring (r 21 to 27) takes presses when a knob sits inside it.
    for (const char* name : {"OuterKnobNormalBack.png", "OuterKnobActiveBack.png"}) {
        // The size 58 and the centre 29 are written out here, so they must change together with
        // the outer knob's size.
        for (int y = 0; y < 58; ++y)
            for (int x = 0; x < 58; ++x) {
                const double d = std::hypot(x - 29, y - 29);
                if (d >= 21 && d <= 27) {
                    ASSERT_GT(alphaAt(name, x, y), 128) << name << " at " << x << ", " << y;
                }
            }
    }
}

TEST(SkinFiles, OverlaysPointUpAboutTheRotationPixel) {
    for (const char* prefix : {"Knob", "OuterKnob", "SmallKnob"})
        for (const char* state : {"Normal", "Active", "Rotate", "Down"}) {
            const std::string name = std::string(prefix) + state + "Overlay.png";
            SCOPED_TRACE(name);
            gui::Bitmap& o = builtSkin(name);
            // The probes scale with the width in whole numbers. For a square of 58 the centre is
            // 29; the upper probe lies 29 * 2 / 5 + 1 = 12 above it, at y 17, and the lower one 58
            // / 4 = 14 below it, at y 43. With an even width column 0 has no mirror partner, so
            // the symmetry loop leaves it out.
            const int w = o.getWidth(), cx = w / 2, cy = o.getHeight() / 2;
            // The pointer: opaque straight above the centre, nothing straight below it, and
            // mirror-symmetric about the centre column.
            EXPECT_EQ(alphaAt(name, cx, cy - (w / 2) * 2 / 5 - 1), 255);
            EXPECT_EQ(alphaAt(name, cx, cy + w / 4), 0);
            for (int y = 0; y < o.getHeight(); ++y)
                for (int d = 1; cx - d >= 0 && cx + d < w; ++d)
                    ASSERT_NEAR(alphaAt(name, cx - d, y), alphaAt(name, cx + d, y), 1)
                        << "row " << y << " offset " << d;
        }
}

// The wheel is taken as 124 square with its centre at 62. Outside the ring each pixel must be
// fully clear; inside it faint pixels are allowed but not counted.
TEST(SkinFiles, SyncWheelDrawsOnlyOnItsRing) {
    for (const char* name :
         {"SyncKnobNormalOverlay.png", "SyncKnobActiveOverlay.png", "SyncKnobDownOverlay.png"}) {
        SCOPED_TRACE(name);
        int onRing = 0;
        for (int y = 0; y < 124; ++y)
            for (int x = 0; x < 124; ++x) {
                const double d = std::hypot(x - 62, y - 62);
                if (d < 38.5 || d > 61.5) {
                    ASSERT_EQ(alphaAt(name, x, y), 0) << x << ", " << y;
                } else if (alphaAt(name, x, y) > 128) {
                    ++onRing;
                }
            }
        // Keeps an overlay that is blank all over from passing.
        EXPECT_GT(onRing, 20);
        // The probe is at y 2, which is 60 above the centre and so just inside the ring's outer
        // edge.
        EXPECT_GT(alphaAt(name, 62, 62 - 61 + 1), 128) << "the selector at the top";
    }
}

TEST(SkinFiles, DotsHitAtTheCentreAndNotInTheCorners) {
    for (const char* name :
         {"DragDot.png", "DisplayMid.png", "DisplayMidActive.png", "DisplayPeak1.png",
          "DisplayPeak1Active.png", "DisplayPeak2.png", "DisplayPeak2Active.png"}) {
        SCOPED_TRACE(name);
        gui::Bitmap& d = builtSkin(name);
        const int w = d.getWidth(), h = d.getHeight();
        // The middle pixel has to be more opaque than 64, while the corners below must be exactly
        // 0.
        EXPECT_GT(alphaAt(name, w / 2, h / 2), 64);
        for (const gui::Point c : {gui::Point(0, 0), gui::Point(w - 1, 0), gui::Point(0, h - 1),
                                   gui::Point(w - 1, h - 1)})
            EXPECT_EQ(alphaAt(name, c.x, c.y), 0);
    }
}

TEST(SkinFiles, DimmersAreTheBackgroundClearOverTheirToggle) {
    const struct {
        const char* name;
        int x, y;
        // The toggle's place is in window pixels like x and y, not relative to the dimmer.
        int toggleX, toggleY; // or -1
    } dimmers[] = {{"FeedbackDimmer.png", 66, 174, -1, -1},
                   {"DelayDimmer.png", 140, 181, -1, -1},
                   {"Filter1Dimmer.png", 305, 44, 388, 46},
                   {"Filter2Dimmer.png", 429, 44, 443, 46},
                   {"DryDimmer.png", 569, 43, 616, 35}};
    gui::Bitmap& background = builtSkin("Background.png");
    for (const auto& d : dimmers) {
        SCOPED_TRACE(d.name);
        gui::Bitmap& dimmer = builtSkin(d.name);
        for (int y = 0; y < dimmer.getHeight(); ++y)
            for (int x = 0; x < dimmer.getWidth(); ++x) {
                // Moves the dimmer's pixel into window coordinates, which are also the
                // background's own.
                const int wx = d.x + x, wy = d.y + y;
                // The toggle's area is 17 by 19, with the right and bottom edges excluded. It may
                // begin outside the dimmer: the dry toggle covers rows 35 to 53 and its dimmer
                // starts at 43, so only the dimmer's rows 0 to 10 are clear there.
                const bool overToggle = d.toggleX >= 0 && wx >= d.toggleX && wx < d.toggleX + 17 &&
                                        wy >= d.toggleY && wy < d.toggleY + 19;
                const gui::Color c = dimmer.getPixel(gui::Point(x, y));
                if (overToggle) {
                    ASSERT_EQ(c.a, 0) << x << ", " << y;
                } else {
                    // An exact match is asked for, so moving a dimmer or redrawing the background
                    // under it calls for a new crop.
                    ASSERT_EQ(c, background.getPixel(gui::Point(wx, wy))) << x << ", " << y;
                }
            }
    }
}

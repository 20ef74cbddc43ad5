/*
 * Tests loading a bitmap from a stream, a file and a bundle resource, with PNG data built in
 * memory. They pin what a caller can rely on when a load fails: which exception and message
 * arrive, where the stream stands, what the bitmap holds and how many change reports were sent.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "foundation/BinaryData.h"
#include "foundation/System.h"
#include "gui/Bitmap.h"
#include "gui/PNGFiler.h"
#include "gui/offscreen/OffscreenBitmap.h"
#include "gui/support/png_builder.h"
#include "support/FileContents.h"
#include "support/TemporaryHome.h"

namespace {

// The handler keeps this object's address, so a counter must not be copied or moved while its
// bitmap can still report.
class ChangeCounter {
public:
    explicit ChangeCounter(gui::Bitmap& bitmap) {
        bitmap.onChange = makeHandler(this, &ChangeCounter::changed);
    }
    void changed(void*) { ++count; }
    int count = 0;
};

// Returns the message of an EBitmap, or an empty string when the load succeeds. Any other
// exception passes through and fails the test.
std::string loadError(gui::Bitmap& bitmap, std::istream& stream) {
    try {
        bitmap.loadFromStream(stream);
    } catch (const gui::EBitmap& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(BitmapLoading, ThePngReaderIsRegistered) {
    const auto& factories = gui::Bitmap::filerFactories();
    EXPECT_NE(std::find(factories.begin(), factories.end(), &gui::sPNGFilerFactory),
              factories.end());
}

TEST(BitmapLoading, LoadsAPngAndReportsOneChange) {
    const pngtest::Image image = pngtest::pattern(6, 4, true);
    std::istringstream stream(pngtest::build(image));
    gui::OffscreenBitmap bitmap;
    ChangeCounter counter(bitmap);
    bitmap.loadFromStream(stream);
    EXPECT_EQ(counter.count, 1);
    ASSERT_EQ(bitmap.getWidth(), 6);
    ASSERT_EQ(bitmap.getHeight(), 4);
    // The last pixel, (5, 3), starts at byte (3 x 6 + 5) x 4 = 92, with four bytes a pixel and
    // rows from the top.
    const uint8_t* last = &image.data[(3 * 6 + 5) * 4];
    EXPECT_EQ(bitmap.getPixel(gui::Point(5, 3)), gui::Color(last[0], last[1], last[2], last[3]));
}

TEST(BitmapLoading, UnknownDataLeavesStreamWhereTheLoadBegan) {
    gui::OffscreenBitmap bitmap;
    bitmap.resize(2, 2);
    ChangeCounter counter(bitmap);
    std::istringstream stream("prefix:GIF89a and then some more bytes");
    // Skips the 7 characters of "prefix:", so a load that rewound to 0 instead of its own start
    // would be caught.
    stream.seekg(7);
    EXPECT_EQ(loadError(bitmap, stream), "Unknown file format");
    EXPECT_TRUE(stream.good());
    EXPECT_EQ(stream.tellg(), 7);
    EXPECT_EQ(bitmap.getWidth(), 2); // unchanged
    EXPECT_EQ(counter.count, 0);
}

// The probe reads eight bytes; a shorter stream fails the read, and a failed stream refuses to
// seek until it is cleared.
TEST(BitmapLoading, StreamShorterThanTheProbeSeeksBack) {
    // The last string is the PNG signature without its final byte: 7 bytes, one too few.
    for (const std::string data : {"", "a", "\x89PNG\r\n\x1A"}) {
        gui::OffscreenBitmap bitmap;
        std::istringstream stream(data);
        EXPECT_EQ(loadError(bitmap, stream), "Unknown file format");
        EXPECT_FALSE(stream.fail());
        EXPECT_EQ(stream.tellg(), 0);
    }
}

TEST(BitmapLoading, WithNoReaderRegisteredEveryLoadIsUnknown) {
    std::vector<gui::BitmapFilerFactory*> registered;
    // The list is shared by the whole process. It is swapped back before the check, so that later
    // tests find the PNG reader again.
    registered.swap(gui::Bitmap::filerFactories());
    gui::OffscreenBitmap bitmap;
    std::istringstream stream(pngtest::build(pngtest::pattern(1, 1, false)));
    const std::string error = loadError(bitmap, stream);
    registered.swap(gui::Bitmap::filerFactories());
    EXPECT_EQ(error, "Unknown file format");
}

TEST(BitmapLoading, ReaderErrorsPassThroughAndKeepWrittenRows) {
    pngtest::Image image = pngtest::pattern(3, 3, false);
    std::string file = pngtest::build(image);
    // IEND is 12 bytes: length, type and CRC, with no data. The other 12 are the IDAT's 4-byte CRC
    // and the 8 bytes before it. The header is intact, so the bitmap already has its size when the
    // error comes.
    file.resize(file.size() - 12 - 12); // cut the last IDAT's end and IEND
    std::istringstream stream(file);
    gui::OffscreenBitmap bitmap;
    ChangeCounter counter(bitmap);
    EXPECT_EQ(loadError(bitmap, stream), "Invalid PNG image");
    EXPECT_EQ(bitmap.getWidth(), 3);
    EXPECT_EQ(counter.count, 1); // the bracket closes as the error passes
}

TEST(BitmapLoading, LoadsFromAFileAndAMissingFileIsUnknown) {
    TemporaryHome home;
    const pngtest::Image image = pngtest::pattern(2, 3, false);
    writeTextFile(home.path("skin.png"), pngtest::build(image));
    gui::OffscreenBitmap bitmap;
    bitmap.loadFromFile(home.path("skin.png"));
    EXPECT_EQ(bitmap.getHeight(), 3);
    try {
        // A file that cannot be opened gives the same message as unknown data, so callers cannot
        // tell the two apart by it.
        bitmap.loadFromFile(home.path("missing.png"));
        FAIL() << "no exception";
    } catch (const gui::EBitmap& e) {
        EXPECT_STREQ(e.what(), "Unknown file format");
    }
}

TEST(BitmapLoading, LoadsFromABundleResource) {
    TemporaryBundle bundle;
    writeTextFile(bundle.resource("knob.png"), pngtest::build(pngtest::pattern(5, 2, true)));
    gui::OffscreenBitmap bitmap;
    bitmap.loadFromResource("knob.png");
    EXPECT_EQ(bitmap.getWidth(), 5);
    // The inner catch checks the message and throws again, so that EXPECT_THROW still sees the
    // type. A missing resource is an EResource, not an EBitmap.
    EXPECT_THROW(
        {
            try {
                bitmap.loadFromResource("absent.png");
            } catch (const EResource& e) {
                EXPECT_STREQ(e.what(), "Resource not found");
                throw;
            }
        },
        EResource);
}

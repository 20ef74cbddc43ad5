/*
 * Checks that a resource reader opens files inside a temporary bundle and refuses names that are
 * missing or lead outside it. The bundle object has to exist before the files are written and the
 * reader is built.
 */
#include "foundation/BinaryData.h"
#include "support/FileContents.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string resourceError(const std::string& name) {
    try {
        BinaryResourceReader reader(name);
    } catch (const EResource& error) {
        return error.what();
    }
    return "no error";
}

} // namespace

TEST(BinaryResourceReader, ReadsABundleResource) {
    TemporaryBundle bundle;
    // Twelve bytes: tag, version 3, then 9, so the second readInt is past the end and yields 0.
    writeFileBytes(bundle.resource("Low.fil"), {'F', 'i', 'l', 0, 3, 0, 0, 0, 9, 0, 0, 0});
    BinaryResourceReader reader("Low.fil");
    ASSERT_TRUE(reader.headerValid("Fil"));
    EXPECT_EQ(reader.getVersion(), 3);
    EXPECT_EQ(reader.readInt(), 9);
    EXPECT_EQ(reader.readInt(), 0);
}

TEST(BinaryResourceReader, MissingOrOutsideResourceThrows) {
    TemporaryBundle bundle;
    writeFileBytes(bundle.resource("../Outside.fil"), {'F', 'i', 'l', 0, 3, 0, 0, 0});
    EXPECT_EQ(resourceError("Missing.fil"), "Resource not found");
    EXPECT_EQ(resourceError("../Outside.fil"), "Resource not found");
}

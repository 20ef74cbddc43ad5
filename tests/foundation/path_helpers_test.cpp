/*
 * Checks how the path helpers split text at "/" and ".", without touching the file system. Tables
 * cover empty paths, folders, hidden files and repeated delimiters.
 */
#include "foundation/Helpers.h"

#include <gtest/gtest.h>

#include <string>

TEST(PathHelpers, Delimiter) {
    EXPECT_EQ(getPathDelimiter(), '/');
}

// The name is what follows the last "/". stripExtension cuts at the last "." of the whole path, so
// "/a/b.d/file" becomes "/a/b", while getFileNameNoExt looks at the name alone and keeps "file". A
// name such as ".hidden" is all extension and leaves nothing.
TEST(PathHelpers, FileNames) {
    struct Case {
        const char* path;
        const char* name;
        const char* stripped;
        const char* nameNoExt;
    } cases[] = {
        {"/a/b/preset.qmp", "preset.qmp", "/a/b/preset", "preset"},
        {"preset.qmp", "preset.qmp", "preset", "preset"},
        {"/a/b/archive.tar.gz", "archive.tar.gz", "/a/b/archive.tar", "archive.tar"},
        {"/a/b.d/file", "file", "/a/b", "file"}, // a "." in a folder name counts for stripExtension
        {"/a/b/", "", "/a/b/", ""},
        {"/a/b/.hidden", ".hidden", "/a/b/", ""},
        {"", "", "", ""},
        {"noext", "noext", "noext", "noext"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(getFileName(c.path), c.name) << c.path;
        EXPECT_EQ(stripExtension(c.path), c.stripped) << c.path;
        EXPECT_EQ(getFileNameNoExt(c.path), c.nameNoExt) << c.path;
    }
}

// Adding does nothing when a delimiter is already there, and an empty path stays empty instead of
// turning into the root.
TEST(PathHelpers, TrailingDelimiter) {
    struct Case {
        const char* path;
        const char* included;
        const char* excluded;
    } cases[] = {
        {"", "", ""},
        {"/", "/", ""},
        {"/a/b", "/a/b/", "/a/b"},
        {"/a/b/", "/a/b/", "/a/b"},
        {"/a/b//", "/a/b//", "/a/b/"}, // only one delimiter is removed
        {"a", "a/", "a"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(includeTrailingPathDelimiter(c.path), c.included) << '"' << c.path << '"';
        EXPECT_EQ(excludeTrailingPathDelimiter(c.path), c.excluded) << '"' << c.path << '"';
    }
}

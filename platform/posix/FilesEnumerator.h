#pragma once

#include "foundation/Files.h"

#include <dirent.h>

// Lists one folder with readdir. Entries are typed without following symbolic links: a link is
// neither a file nor a folder, and only regular files count as files.
class PosixFileEnumerator : public FileEnumerator {
public:
    PosixFileEnumerator(const std::string& patternPath, Type type);
    ~PosixFileEnumerator() override;
    PosixFileEnumerator(const PosixFileEnumerator&) = delete;
    PosixFileEnumerator& operator=(const PosixFileEnumerator&) = delete;

    bool findNext() override;
    std::string getFileName() override { return currentName; }

    // Opens the listing of the folder (again); a folder that cannot be opened lists nothing.
    void createIterator();

private:
    enum class EntryKind { file, folder, link, other };
    bool readNext();
    bool matches() const;

    std::string folder;
    Type type;
    std::string extensionPattern; // starts with "."; ".*" for any
    std::string currentName;
    EntryKind currentKind = EntryKind::other;
    DIR* iterator = nullptr;
    std::string namePattern; // "*" for any
};

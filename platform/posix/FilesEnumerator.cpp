#include "platform/posix/FilesEnumerator.h"

#include <fcntl.h>
#include <sys/stat.h>

PosixFileEnumerator::PosixFileEnumerator(const std::string& patternPath, Type type) : type(type) {
    size_t slash = patternPath.rfind('/');
    std::string filePart = slash == std::string::npos ? patternPath : patternPath.substr(slash + 1);
    if (slash == std::string::npos)
        folder = patternPath;
    else
        folder = slash == 0 ? std::string("/") : patternPath.substr(0, slash);
    // "*.wav" splits into "*" and ".wav", the dot staying with the extension. A pattern without a
    // dot takes any extension, so "README" matches both "README" and "README.txt".
    size_t dot = filePart.rfind('.');
    if (dot != std::string::npos) {
        namePattern = filePart.substr(0, dot);
        extensionPattern = filePart.substr(dot);
    } else {
        namePattern = filePart;
        extensionPattern = ".*";
    }
    createIterator();
}

PosixFileEnumerator::~PosixFileEnumerator() {
    if (iterator)
        closedir(iterator);
}

void PosixFileEnumerator::createIterator() {
    // Closes an earlier iteration first, so calling this again starts over without leaking the
    // handle.
    if (iterator)
        closedir(iterator);
    // The folder itself may be reached through a link (a linked music folder is common); its
    // entries are never followed.
    iterator = folder.empty() ? nullptr : opendir(folder.c_str());
}

bool PosixFileEnumerator::readNext() {
    if (!iterator)
        return false;
    for (;;) {
        dirent* entry = readdir(iterator);
        if (!entry)
            return false; // the end, or an error reading the folder
        currentName = entry->d_name;
        unsigned char kind = entry->d_type;
        // Some file systems do not fill in d_type, so the kind is then looked up relative to the
        // open folder, without following a link.
        if (kind == DT_UNKNOWN) {
            struct stat info;
            if (fstatat(dirfd(iterator), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue; // gone meanwhile, or unreadable: the rest of the folder still counts
            kind = S_ISDIR(info.st_mode)   ? DT_DIR
                   : S_ISREG(info.st_mode) ? DT_REG
                   : S_ISLNK(info.st_mode) ? DT_LNK
                                           : DT_UNKNOWN;
        }
        currentKind = kind == DT_DIR   ? EntryKind::folder
                      : kind == DT_REG ? EntryKind::file
                      : kind == DT_LNK ? EntryKind::link
                                       : EntryKind::other;
        return true;
    }
}

bool PosixFileEnumerator::matches() const {
    // Leaves out hidden entries and with them "." and "..".
    if (currentName.empty() || currentName[0] == '.')
        return false;
    const EntryKind wanted = type == folders ? EntryKind::folder
                             : type == links ? EntryKind::link
                                             : EntryKind::file;
    if (currentKind != wanted)
        return false;
    size_t dot = currentName.rfind('.');
    // A name without a dot has no extension to compare, so it fits only the pattern ".*".
    if (dot == std::string::npos)
        return extensionPattern == ".*" && (namePattern == "*" || namePattern == currentName);
    // A wildcard part is filled in from the name itself, so only the fixed parts can differ. For
    // "*.gz" and "a.tar.gz" the base is "a.tar" and the extension ".gz", which together give the
    // name again. The comparison is case-sensitive.
    std::string base = namePattern == "*" ? currentName.substr(0, dot) : namePattern;
    std::string extension = extensionPattern == ".*" ? currentName.substr(dot) : extensionPattern;
    return base + extension == currentName;
}

bool PosixFileEnumerator::findNext() {
    while (readNext()) {
        if (matches())
            return true;
    }
    // No stale name is left behind once the folder is exhausted.
    currentName.clear();
    return false;
}

FileEnumerator* createFileEnumerator(const std::string& patternPath, FileEnumerator::Type type) {
    return new PosixFileEnumerator(patternPath, type);
}

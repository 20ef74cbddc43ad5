#include "foundation/Files.h"
#include "foundation/System.h"
#include "platform/posix/BundleFiles.h"
#include "platform/posix/FilesTemporary.h"

#include <memory>
#include <sys/stat.h>

namespace {

struct FolderId {
    dev_t device = 0;
    ino_t inode = 0;
    bool valid = false;
};

FolderId identify(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return {};
    return {info.st_dev, info.st_ino, true};
}

bool sameFolder(const FolderId& a, const FolderId& b) {
    return a.valid && b.valid && a.device == b.device && a.inode == b.inode;
}

// What stands at the destination's name once the attempt is over counts as installed: a file
// there before is never replaced, and one that another process installing the same file put
// there meanwhile came whole, through a rename.
bool installFile(const std::string& source, const std::string& destination, uint64_t maxBytes) {
    struct stat existing;
    return lstat(destination.c_str(), &existing) == 0 ||
           copyFileWithoutReplacing(source, destination, maxBytes) ||
           lstat(destination.c_str(), &existing) == 0;
}

bool copyTree(const std::string& source, const std::string& destination, const FolderId& root,
              uint64_t maxBytes) {
    bool complete = createFolder(destination);
    // Folders come from the listing, which never yields a symbolic link, so a link cycle cannot
    // recurse. The destination's own root is passed over when it lies inside the source.
    std::unique_ptr<FileEnumerator> folders(
        createFileEnumerator(source + "/*", FileEnumerator::folders));
    while (folders->findNext()) {
        std::string from = source + "/" + folders->getFileName();
        if (sameFolder(identify(from), root))
            continue;
        complete =
            copyTree(from, destination + "/" + folders->getFileName(), root, maxBytes) && complete;
    }
    // Files, then links, each copied as the regular file it leads to. A link that leads to
    // anything else (a folder, a FIFO, a device) is never followed or opened, and fails the copy
    // as one that leads nowhere does.
    for (FileEnumerator::Type type : {FileEnumerator::files, FileEnumerator::links}) {
        std::unique_ptr<FileEnumerator> entries(createFileEnumerator(source + "/*", type));
        while (entries->findNext())
            complete = installFile(source + "/" + entries->getFileName(),
                                   destination + "/" + entries->getFileName(), maxBytes) &&
                       complete;
    }
    return complete;
}

} // namespace

bool copyFolderContents(const std::string& source, const std::string& destination,
                        uint64_t maxFileBytes) {
    if (source.empty() || destination.empty() || !folderExists(source))
        return false;
    createFolder(destination);
    return copyTree(source, destination, identify(destination), maxFileBytes);
}

bool installFolderFromResource(const std::string& resourceFolderName,
                               const std::string& destination, uint64_t maxFileBytes) {
    // Resource folders are looked up like resource files: by a plain name inside Resources/.
    if (!isPlainFileName(resourceFolderName))
        return true;
    std::string path = getBundleResourcesPath(getBundlePath()) + "/" + resourceFolderName;
    return !folderExists(path) || copyFolderContents(path, destination, maxFileBytes);
}

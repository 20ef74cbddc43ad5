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
bool installFile(const std::string& source, const std::string& destination) {
    struct stat existing;
    return lstat(destination.c_str(), &existing) == 0 ||
           copyFileWithoutReplacing(source, destination) ||
           lstat(destination.c_str(), &existing) == 0;
}

bool copyTree(const std::string& source, const std::string& destination, const FolderId& root) {
    bool complete = createFolder(destination);
    // Folders come from the listing, which never yields a symbolic link, so a link cycle cannot
    // recurse. The destination's own root is passed over when it lies inside the source.
    std::unique_ptr<FileEnumerator> folders(
        createFileEnumerator(source + "/*", FileEnumerator::folders));
    while (folders->findNext()) {
        std::string from = source + "/" + folders->getFileName();
        if (sameFolder(identify(from), root))
            continue;
        complete = copyTree(from, destination + "/" + folders->getFileName(), root) && complete;
    }
    std::unique_ptr<FileEnumerator> files(
        createFileEnumerator(source + "/*", FileEnumerator::files));
    while (files->findNext())
        complete = installFile(source + "/" + files->getFileName(),
                               destination + "/" + files->getFileName()) &&
                   complete;
    // A link that leads to a folder or a special file is passed over as those are; one that
    // leads nowhere, or to a file that cannot be read, fails as such a file fails.
    std::unique_ptr<FileEnumerator> links(
        createFileEnumerator(source + "/*", FileEnumerator::links));
    while (links->findNext()) {
        std::string from = source + "/" + links->getFileName();
        struct stat target;
        if (stat(from.c_str(), &target) == 0 && !S_ISREG(target.st_mode))
            continue;
        complete = installFile(from, destination + "/" + links->getFileName()) && complete;
    }
    return complete;
}

} // namespace

bool copyFolderContents(const std::string& source, const std::string& destination) {
    if (source.empty() || destination.empty() || !folderExists(source))
        return false;
    createFolder(destination);
    return copyTree(source, destination, identify(destination));
}

bool installFolderFromResource(const std::string& resourceFolderName,
                               const std::string& destination) {
    // Resource folders are looked up like resource files: by a plain name inside Resources/.
    if (!isPlainFileName(resourceFolderName))
        return true;
    std::string path = getBundleResourcesPath(getBundlePath()) + "/" + resourceFolderName;
    return !folderExists(path) || copyFolderContents(path, destination);
}

#include "foundation/System.h"
#include "platform/posix/BundleFiles.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pugixml.hpp>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The whole of a regular file. What stands at the name is looked at before it is opened, so
// that a device is never opened; it is opened without blocking, as a FIFO would wait for a
// writer, and what was opened is looked at again, so that nothing put there in between is read.
bool readRegularFile(const std::string& path, std::string& contents) {
    if (!isRegularFile(path))
        return false;
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    bool whole = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    contents.clear();
    char buffer[4096];
    while (whole) {
        ssize_t count = read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            whole = count == 0;
            break;
        }
        contents.append(buffer, size_t(count));
    }
    close(fd);
    return whole;
}

pugi::xml_node nextElement(pugi::xml_node node) {
    node = node.next_sibling();
    while (node && node.type() != pugi::node_element)
        node = node.next_sibling();
    return node;
}

} // namespace

std::string readInfoPlistString(const std::string& bundlePath, const std::string& key) {
    const std::string path = getBundleContentsPath(bundlePath) + "/Info.plist";
    std::string contents;
    pugi::xml_document document;
    if (!readRegularFile(path, contents) || !document.load_buffer(contents.data(), contents.size()))
        return "";
    pugi::xml_node dict = document.child("plist").child("dict");
    for (pugi::xml_node node = dict.first_child(); node; node = nextElement(node)) {
        if (node.type() != pugi::node_element || std::strcmp(node.name(), "key") != 0 ||
            key != node.text().get())
            continue;
        pugi::xml_node value = nextElement(node);
        if (value && std::strcmp(value.name(), "string") == 0)
            return value.text().get();
        return "";
    }
    return "";
}

// Only our own bundle (or the main program's) is loaded in this process.
std::string findBundlePath(const std::string& bundleIdentifier) {
    std::string path = getBundlePath();
    if (bundleIdentifier.empty() ||
        readInfoPlistString(path, "CFBundleIdentifier") != bundleIdentifier)
        return "";
    return path;
}

std::string getInfoPlistString(const std::string& bundleIdentifier, const std::string& key) {
    std::string path = findBundlePath(bundleIdentifier);
    return path.empty() ? std::string() : readInfoPlistString(path, key);
}

std::string getHelpBookName(const std::string& bundleIdentifier) {
    return getInfoPlistString(bundleIdentifier, "CFBundleHelpBookName");
}

// Help is plain HTML opened in the browser, so registering only checks that the bundle is there.
int registerHelpBook(const std::string& bundleIdentifier) {
    constexpr int kFileNotFound = -43;
    return findBundlePath(bundleIdentifier).empty() ? kFileNotFound : 0;
}

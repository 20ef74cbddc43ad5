#include "foundation/ReadableFile.h"
#include "foundation/System.h"
#include "platform/posix/BundleFiles.h"

#include <cstring>
#include <pugixml.hpp>

namespace {

// Far beyond any real Info.plist; a larger one is not read at all.
constexpr uint64_t kMaxInfoPlistBytes = 1024 * 1024;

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
    if (!readWholeFile(path, contents, kMaxInfoPlistBytes) ||
        !document.load_buffer(contents.data(), contents.size()))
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

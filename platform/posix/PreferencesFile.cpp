#include "platform/posix/PreferencesFile.h"

#include "foundation/System.h"
#include "platform/posix/FilesUtf8.h"
#include "platform/posix/FoldersStandard.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Far beyond any real preferences file; a larger one is not read at all.
constexpr off_t kMaxPreferencesBytes = 16 * 1024 * 1024;

// Looks before opening: opening a device can act on it, and a FIFO has nothing to give.
PreferencesStore readWholeFile(const std::string& path, std::string& contents) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        // A link whose target is missing counts as missing: the writer creates the target.
        return errno == ENOENT ? PreferencesStore::absent : PreferencesStore::notAFile;
    }
    if (!S_ISREG(info.st_mode))
        return PreferencesStore::notAFile;
    if (info.st_size == 0)
        return PreferencesStore::absent; // nothing in it to keep
    if (info.st_size > kMaxPreferencesBytes)
        return PreferencesStore::damaged;
    // O_NONBLOCK: should a FIFO take the file's place meanwhile, the open must not hang.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return PreferencesStore::damaged;
    PreferencesStore result = PreferencesStore::damaged;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        result = PreferencesStore::notAFile;
    } else if (info.st_size <= kMaxPreferencesBytes) {
        contents.resize(size_t(info.st_size));
        size_t done = 0;
        while (done < contents.size()) {
            ssize_t count = read(fd, contents.data() + done, contents.size() - done);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                break;
            done += size_t(count);
        }
        // A file that changed size while it was read is not whole.
        if (done == contents.size())
            result = contents.empty() ? PreferencesStore::absent : PreferencesStore::read;
    }
    close(fd);
    return result;
}

} // namespace

std::string getPreferencesFilePath(const std::string& applicationID) {
    if (applicationID.empty() || applicationID.size() > 200 || applicationID[0] == '.' ||
        applicationID.find('/') != std::string::npos || !isValidUtf8(applicationID))
        return "";
    std::string folder = getConfigFolder();
    if (folder.empty())
        return "";
    return (folder == "/" ? std::string() : folder) + "/" + applicationID + ".plist";
}

PreferencesStore loadPreferencesDocument(const std::string& path, pugi::xml_document& document) {
    document.reset();
    std::string contents;
    if (path.empty())
        return PreferencesStore::absent;
    PreferencesStore state = readWholeFile(path, contents);
    if (state != PreferencesStore::read)
        return state;
    // Line ends stay as written so that a value's "\r" reads back; a value made only of blanks
    // is kept, while the indentation between elements is not. A NUL ends the parse early, so a
    // file holding one is not read as whole.
    unsigned flags = (pugi::parse_default & ~pugi::parse_eol) | pugi::parse_ws_pcdata_single;
    if (contents.find('\0') == std::string::npos &&
        document.load_buffer(contents.data(), contents.size(), flags, pugi::encoding_utf8) &&
        document.child("plist").child("dict"))
        return PreferencesStore::read;
    document.reset();
    return PreferencesStore::damaged;
}

bool setDamagedStoreAside(const std::string& path) {
    // The file itself, wherever links lead, so that the links stay in place.
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved)
        return false;
    std::string target = resolved;
    std::free(resolved);
    std::string aside = target + ".bad";
    if (rename(target.c_str(), aside.c_str()) != 0)
        return false;
    showMessageDialog("The preferences file " + target +
                      " could not be read; it has been kept as " + aside + ".");
    return true;
}

std::vector<std::pair<std::string, pugi::xml_node>>
getPreferencesEntries(const pugi::xml_document& document) {
    std::vector<std::pair<std::string, pugi::xml_node>> entries;
    pugi::xml_node dict = document.child("plist").child("dict");
    pugi::xml_node key;
    for (pugi::xml_node node = dict.first_child(); node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element)
            continue;
        if (std::strcmp(node.name(), "key") == 0) {
            key = node;
        } else if (key) {
            entries.emplace_back(getElementText(key), node);
            key = pugi::xml_node();
        }
    }
    return entries;
}

std::string getElementText(pugi::xml_node element) {
    std::string text;
    for (pugi::xml_node node = element.first_child(); node; node = node.next_sibling()) {
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
            text += node.value();
    }
    return text;
}

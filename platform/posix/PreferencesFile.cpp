#include "platform/posix/PreferencesFile.h"

#include "platform/posix/FilesUtf8.h"
#include "platform/posix/FoldersStandard.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Far beyond any real preferences file; a larger one is not read at all.
constexpr off_t kMaxPreferencesBytes = 16 * 1024 * 1024;

bool readWholeFile(const std::string& path, std::string& contents) {
    // O_NONBLOCK: a FIFO under the file's name must not hang the reader.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    bool ok =
        fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxPreferencesBytes;
    if (ok) {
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
        contents.resize(done); // a file that shrank meanwhile parses as what was read
    }
    close(fd);
    return ok;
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

void loadPreferencesDocument(const std::string& path, pugi::xml_document& document) {
    document.reset();
    std::string contents;
    if (path.empty() || !readWholeFile(path, contents))
        return;
    // Line ends stay as written so that a value's "\r" reads back; a value made only of blanks
    // is kept, while the indentation between elements is not.
    unsigned flags = (pugi::parse_default & ~pugi::parse_eol) | pugi::parse_ws_pcdata_single;
    if (!document.load_buffer(contents.data(), contents.size(), flags, pugi::encoding_utf8))
        document.reset();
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

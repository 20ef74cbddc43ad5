#include "platform/posix/PreferencesFile.h"

#include "foundation/ReadableFile.h"
#include "foundation/System.h"
#include "platform/posix/FilesUtf8.h"
#include "platform/posix/FoldersStandard.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Far beyond any real preferences file; a larger one is not read at all.
constexpr uint64_t kMaxPreferencesBytes = 16 * 1024 * 1024;

// `error` is set when the result is `unreadable`.
PreferencesStore readStore(const std::string& path, std::string& contents, int& error) {
    ReadableFile file(path, kMaxPreferencesBytes);
    error = file.getError();
    switch (file.getProblem()) {
    case ReadableFile::cannotLook:
        // A link whose target is missing counts as missing: the writer creates the target.
        if (error == ENOENT)
            return PreferencesStore::absent;
        return error == EACCES ? PreferencesStore::unreadable : PreferencesStore::notAFile;
    case ReadableFile::notARegularFile:
    case ReadableFile::notEmpty: // made by the system as it is read: never a store
        return PreferencesStore::notAFile;
    case ReadableFile::tooLarge:
        return PreferencesStore::damaged;
    case ReadableFile::cannotOpen:
        // Nothing says the file is damaged: only that it cannot be read now.
        return PreferencesStore::unreadable;
    default:
        break;
    }
    if (!file.readAll(contents)) {
        // A file another program changed while it was read is not whole; one that holds fewer
        // bytes than it says is made by the system as it is read.
        if (file.getProblem() == ReadableFile::changed)
            return PreferencesStore::damaged;
        if (file.getProblem() == ReadableFile::holdsLess)
            return PreferencesStore::notAFile;
        error = file.getError();
        return PreferencesStore::unreadable;
    }
    return contents.empty() ? PreferencesStore::absent : PreferencesStore::read;
}

// The stores found unreadable in this process: neither read nor written again, so that a store
// that becomes readable midway is not merged with values set from the defaults.
std::mutex unreadableMutex;
std::set<std::string> unreadableStores;

bool isKnownUnreadable(const std::string& path) {
    std::lock_guard<std::mutex> lock(unreadableMutex);
    return unreadableStores.count(path) != 0;
}

void noteUnreadable(const std::string& path, int error) {
    {
        std::lock_guard<std::mutex> lock(unreadableMutex);
        if (!unreadableStores.insert(path).second)
            return;
    }
    showMessageDialog("The preferences file " + path + " cannot be read (" + std::strerror(error) +
                      "); it is left as it is, and this run uses the default preferences.");
}

// "<name>.bad" for the first copy, as it always was, then "<name>.bad-2", "<name>.bad-3"...
constexpr int kMaxDamagedCopies = 1000;

std::string damagedCopyName(const std::string& target, int number) {
    return target + ".bad" + (number > 1 ? "-" + std::to_string(number) : std::string());
}

// Renames without ever replacing what is at `to`; false with errno set otherwise. Where the file
// system has no such rename, a second link and the old name's removal do the same.
bool renameWithoutReplacing(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (link(from.c_str(), to.c_str()) != 0)
        return false;
    unlink(from.c_str());
    return true;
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
    if (isKnownUnreadable(path))
        return PreferencesStore::unreadable;
    int error = 0;
    PreferencesStore state = readStore(path, contents, error);
    if (state == PreferencesStore::unreadable)
        noteUnreadable(path, error);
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
    for (int number = 1; number <= kMaxDamagedCopies; ++number) {
        std::string aside = damagedCopyName(target, number);
        if (renameWithoutReplacing(target, aside)) {
            showMessageDialog("The preferences file " + target +
                              " could not be read; it has been kept as " + aside + ".");
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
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

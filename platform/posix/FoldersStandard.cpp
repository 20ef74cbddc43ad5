#include "platform/posix/FoldersStandard.h"
#include "foundation/Files.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

// An absolute path without trailing "/" ("/" itself becomes empty, so that joining it with a
// name gives "/name").
std::string absoluteOrEmpty(const char* value) {
    if (!value || value[0] != '/')
        return "";
    std::string path = value;
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    return path.empty() ? std::string("/") : path;
}

std::string join(const std::string& folder, const std::string& name) {
    return (folder == "/" ? std::string() : folder) + "/" + name;
}

std::string accountHomeFolder() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry;
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return "";
    return absoluteOrEmpty(found->pw_dir);
}

// The folder an XDG variable names; relative values are ignored, as the XDG rules ask.
std::string xdgFolder(const char* variable, const char* underHome) {
    std::string folder = absoluteOrEmpty(std::getenv(variable));
    if (!folder.empty())
        return folder;
    std::string home = getHomeFolder();
    return home.empty() ? std::string() : join(home, underHome);
}

} // namespace

std::string getHomeFolder() {
    std::string home = absoluteOrEmpty(std::getenv("HOME"));
    return home.empty() ? accountHomeFolder() : home;
}

std::string getConfigFolder() {
    return xdgFolder("XDG_CONFIG_HOME", ".config");
}

std::string getUserAudioFolder() {
    std::string music = xdgFolder("XDG_MUSIC_DIR", "Music");
    return !music.empty() && folderExists(music) ? music : std::string();
}

// Documents is not required to exist: the preset folder made under it is created on demand.
std::string getDocumentsFolder() {
    std::string documents = xdgFolder("XDG_DOCUMENTS_DIR", "Documents");
    return documents.empty() ? std::string("/Documents") : documents;
}

// The system-wide data folder stands in for the Applications folder.
std::string getProgramFilesFolder() {
    return "/usr/local/share";
}

std::string getApplicationDataFolder() {
    std::string data = xdgFolder("XDG_DATA_HOME", ".local/share");
    return data.empty() ? getProgramFilesFolder() : data;
}

// A fresh home takes the Music folder where there is one. A Music folder that appears later
// (desktop sessions make it) must not hide the presets already below Documents: while the
// folder below Music does not exist and the one below Documents does, Documents stays in use.
std::string getProductDefaultPresetFolder(const std::string& shortProductName) {
    std::string documents = join(getDocumentsFolder(), "Quellmark/" + shortProductName + "/");
    std::string audio = getUserAudioFolder();
    if (audio.empty())
        return documents;
    std::string music = join(audio, "Presets/Quellmark/Quellmark " + shortProductName + "/");
    return !folderExists(music) && folderExists(documents) ? documents : music;
}

#include "foundation/SpawnAttributes.h"
#include "foundation/System.h"
#include "platform/posix/BundleFiles.h"

#include <cerrno>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

bool startsWithIgnoringCase(const std::string& text, const char* prefix) {
    size_t i = 0;
    for (; prefix[i]; ++i) {
        if (i >= text.size())
            return false;
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// An http or https address of printable ASCII with something after the scheme.
bool isWebAddress(const std::string& address) {
    size_t schemeLength = startsWithIgnoringCase(address, "http://")    ? 7
                          : startsWithIgnoringCase(address, "https://") ? 8
                                                                        : 0;
    if (schemeLength == 0 || address.size() == schemeLength)
        return false;
    for (char c : address)
        if (c <= ' ' || c == '\x7f')
            return false;
    return true;
}

} // namespace

// The child only starts the opener and exits, so the wait is short; the opener itself is
// adopted by init, which reaps it, and no zombie is left in the host. The attributes are made
// before the fork, so that the child calls no more than it must.
void launchDetached(const std::string& argument) {
    char program[] = "xdg-open";
    char* arguments[] = {program, const_cast<char*>(argument.c_str()), nullptr};
    const SpawnAttributes attributes;
    pid_t child = fork();
    if (child < 0)
        return;
    if (child == 0) {
        pid_t opener;
        posix_spawnp(&opener, program, nullptr, attributes.get(), arguments, environ);
        _exit(0);
    }
    while (waitpid(child, nullptr, 0) == -1 && errno == EINTR) {
    }
}

void openWebPage(const std::string& address) {
    if (isWebAddress(address))
        launchDetached(address);
}

void openHelpFile(const std::string& helpBookName) {
    if (!isPlainFileName(helpBookName))
        return;
    std::string path = getBundleResourcesPath(getBundlePath()) + "/" + helpBookName + "/index.html";
    if (!isRegularFile(path))
        return;
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (!error)
        launchDetached(absolute.string());
}

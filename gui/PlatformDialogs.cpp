/*
 * Carries out the dialog steps that do not depend on the platform: choose a start folder, ask, and
 * store the result only when the user picked something. It also keeps the registered message box
 * hosts in a list whose newest entry serves the system layer's message dialog.
 */
#include "gui/PlatformDialogs.h"

#include <algorithm>
#include <vector>

#include "foundation/Files.h"
#include "foundation/System.h"

namespace gui {

const char* const cDefaultFolderDialogTitle = "Choose a Folder";

std::string getDialogStartFolder(const std::string& folder) {
    return !folder.empty() && folderExists(folder) ? folder : std::string();
}

bool PlatformSaveDialog::execute() {
    std::string chosen;
    if (!ask(getDialogStartFolder(folder), chosen) || chosen.empty())
        return false;
    // Asked on the name the file gets, which the dialog itself never saw when the extension
    // was added.
    const std::string path = addExtension(chosen, extension);
    if (fileExists(path) && !confirmReplace(path))
        return false;
    filePath = path;
    return true;
}

bool PlatformSelectFolderDialog::execute() {
    const std::string shownTitle =
        title.get().empty() ? std::string(cDefaultFolderDialogTitle) : title.get();
    std::string chosen;
    if (!ask(getDialogStartFolder(folder), shownTitle, chosen) || chosen.empty())
        return false;
    folder = chosen;
    return true;
}

namespace {

std::vector<MessageBoxHost*>& hosts() {
    // Built on first use, so a host registering during start-up finds the list ready.
    static std::vector<MessageBoxHost*> registered;
    return registered;
}

void showOnLatestHost(const std::string& text) {
    if (!hosts().empty())
        hosts().back()->showMessageBox(text);
}

} // namespace

void MessageBoxHost::registerMessageBoxHost() {
    // The handler is set with the first host and removed with the last. It looks up the newest
    // host on each call, so it need not change in between.
    if (hosts().empty())
        setMessageDialogHandler(&showOnLatestHost);
    hosts().push_back(this);
}

void MessageBoxHost::unregisterMessageBoxHost() {
    auto& list = hosts();
    // Hosts may leave in any order, not just newest first.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (list.empty())
        setMessageDialogHandler(nullptr);
}

} // namespace gui

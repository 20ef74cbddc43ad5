#pragma once

#include <string>
#include <vector>

#include "gui/PlatformDialogs.h"

namespace gui {

class X11Interface;

// The text shown instead of a file dialog when zenity is not installed.
extern const char* const cNoZenityMessage;

// Runs zenity with the arguments (its name excluded) on the interface's display while the
// editor keeps being drawn, and returns its answer: true, with the first line it printed, when
// the user confirmed. Without zenity the interface shows cNoZenityMessage and the answer is
// false.
bool askZenity(X11Interface* userInterface, const std::vector<std::string>& arguments,
               std::string& answer);

// The file dialogs of the X11 interface, shown by zenity.
class X11SaveDialog : public PlatformSaveDialog {
public:
    explicit X11SaveDialog(X11Interface* userInterface) : userInterface(userInterface) {}

protected:
    bool ask(const std::string& startFolder, std::string& chosenPath) override;
    bool confirmReplace(const std::string& path) override;

private:
    X11Interface* userInterface;
};

class X11SelectFolderDialog : public PlatformSelectFolderDialog {
public:
    explicit X11SelectFolderDialog(X11Interface* userInterface) : userInterface(userInterface) {}

protected:
    bool ask(const std::string& startFolder, const std::string& title,
             std::string& chosenFolder) override;

private:
    X11Interface* userInterface;
};

} // namespace gui

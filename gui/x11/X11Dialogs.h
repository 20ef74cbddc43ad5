#pragma once

#include <string>
#include <vector>

#include "gui/PlatformDialogs.h"

namespace gui {

class X11Interface;

// The text shown instead of a file dialog when neither zenity nor kdialog is installed.
extern const char* const cNoZenityMessage;

// The program that shows the file dialogs: zenity where it is installed, else kdialog.
struct DialogProgram {
    std::string path; // empty when neither is installed
    bool kdialog = false;
};
DialogProgram findDialogProgram();

// Runs the dialog program with the arguments (its name excluded) on the interface's display
// while the editor keeps being drawn, and returns its answer: true, with the first line it
// printed, when the user confirmed. Without a program the interface shows cNoZenityMessage and
// the answer is false.
bool askDialogProgram(X11Interface* userInterface, const DialogProgram& program,
                      const std::vector<std::string>& arguments, std::string& answer);

// The file dialogs of the X11 interface, shown by zenity or kdialog.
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

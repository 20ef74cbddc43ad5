#pragma once

#include <string>

#include "gui/FileDialogs.h"

namespace gui {

// The title a folder dialog shows when its owner gave none.
extern const char* const cDefaultFolderDialogTitle;

// The folder a dialog opens in: the given one when it exists and is a folder, else "" (the
// platform's default place).
std::string getDialogStartFolder(const std::string& folder);

// The save dialog of both backends: the backend only asks; the start folder and the extension
// rule are applied here, and the result is written only when the user saved.
class PlatformSaveDialog : public SaveDialog {
public:
    bool execute() override;

protected:
    // Shows the dialog opening in startFolder ("": the default place). True, with the full path
    // of the chosen file, when the user saved.
    virtual bool ask(const std::string& startFolder, std::string& chosenPath) = 0;
    // The chosen file exists: true when the user wants it replaced.
    virtual bool confirmReplace(const std::string&) { return true; }
};

// The folder dialog of both backends, on the same terms.
class PlatformSelectFolderDialog : public SelectFolderDialog {
public:
    bool execute() override;

protected:
    // Shows the dialog with the title (never empty) opening in startFolder. True, with the
    // chosen folder, when the user chose one.
    virtual bool ask(const std::string& startFolder, const std::string& title,
                     std::string& chosenFolder) = 0;
};

// A user interface that can show a message box. While one exists, the system layer's message
// box (showMessageDialog) is shown by the most recently registered one. GUI thread only.
class MessageBoxHost {
public:
    virtual void showMessageBox(const std::string& text) = 0; // modal

protected:
    MessageBoxHost() = default;
    virtual ~MessageBoxHost() = default;
    MessageBoxHost(const MessageBoxHost&) = delete;
    MessageBoxHost& operator=(const MessageBoxHost&) = delete;

    void registerMessageBoxHost();
    void unregisterMessageBoxHost();
};

} // namespace gui

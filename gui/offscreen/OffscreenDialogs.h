/*
 * Declares the save and folder dialogs that open no window: they replace the asking step of the
 * platform dialogs they derive from and forward the question to the interface they were made with.
 */
#pragma once

#include "gui/PlatformDialogs.h"

namespace gui {

class OffscreenInterface;

// File dialogs answered from the interface's script and recorded there.
class OffscreenSaveDialog : public PlatformSaveDialog {
public:
    explicit OffscreenSaveDialog(OffscreenInterface* userInterface)
        : userInterface(userInterface) {}

protected:
    bool ask(const std::string& startFolder, std::string& chosenPath) override;

private:
    // Not owned; it has to outlive the dialog, since ask calls it.
    OffscreenInterface* userInterface;
};

class OffscreenSelectFolderDialog : public PlatformSelectFolderDialog {
public:
    explicit OffscreenSelectFolderDialog(OffscreenInterface* userInterface)
        : userInterface(userInterface) {}

protected:
    bool ask(const std::string& startFolder, const std::string& title,
             std::string& chosenFolder) override;

private:
    OffscreenInterface* userInterface;
};

} // namespace gui

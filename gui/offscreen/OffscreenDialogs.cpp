/*
 * Fills a record with the kind, start folder, title or filter and passes it to the interface's
 * takeDialogAnswer, whose result becomes the answer: true with a path, or false for a cancel.
 */
#include "gui/offscreen/OffscreenDialogs.h"

#include "gui/offscreen/OffscreenInterface.h"

namespace gui {

bool OffscreenSaveDialog::ask(const std::string& startFolder, std::string& chosenPath) {
    return userInterface->takeDialogAnswer(
        {OffscreenInterface::ShownDialog::cSave, startFolder, "", filter.get()}, chosenPath);
}

bool OffscreenSelectFolderDialog::ask(const std::string& startFolder, const std::string& title,
                                      std::string& chosenFolder) {
    return userInterface->takeDialogAnswer(
        {OffscreenInterface::ShownDialog::cSelectFolder, startFolder, title, ""}, chosenFolder);
}

} // namespace gui

/*
 * Applies the extension rule by which a save dialog turns the chosen path into its result.
 */
#include "gui/FileDialogs.h"

namespace gui {

std::string SaveDialog::addExtension(const std::string& path, const std::string& extension) {
    if (extension.empty())
        return path;
    const std::string suffix = "." + extension;
    // The size test comes first because the subtraction in compare would wrap around for a shorter
    // path.
    if (path.size() <= suffix.size() ||
        path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
        return path;
    return path + suffix;
}

void SaveDialog::updateFileName(const std::string& chosenPath) {
    filePath = addExtension(chosenPath, extension);
}

} // namespace gui

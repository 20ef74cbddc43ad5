#pragma once

#include <string>

#include "foundation/Property.h"

namespace gui {

// The platform's modal dialogs as plain objects: the owner fills the properties, calls execute
// and reads the result from the same properties. Only a confirmed dialog changes the results.

class SaveDialog {
public:
    // Silent strings, "" at construction.
    Property<std::string> filePath;  // the result, extension included
    Property<std::string> extension; // without the dot
    Property<std::string> filter;    // description|pattern|description|pattern...
    Property<std::string> folder;    // where the dialog opens

    SaveDialog() = default;
    virtual ~SaveDialog() = default;
    SaveDialog(const SaveDialog&) = delete;
    SaveDialog& operator=(const SaveDialog&) = delete;

    virtual bool execute() = 0; // true when the user saved

    // The path with "." and the extension appended, unless it already ends with them (exact
    // case) or is no longer than them; an empty extension appends nothing.
    static std::string addExtension(const std::string& path, const std::string& extension);

protected:
    // For the platform: stores the chosen path as the result under the extension rule.
    void updateFileName(const std::string& chosenPath);
};

class SelectFolderDialog {
public:
    // Silent strings, "" at construction.
    Property<std::string> folder; // where the dialog opens, and the chosen folder
    Property<std::string> title;  // empty: the system's default title

    SelectFolderDialog() = default;
    virtual ~SelectFolderDialog() = default;
    SelectFolderDialog(const SelectFolderDialog&) = delete;
    SelectFolderDialog& operator=(const SelectFolderDialog&) = delete;

    virtual bool execute() = 0; // true when the user chose a folder
};

} // namespace gui

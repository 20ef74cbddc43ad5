#pragma once

// The preferences file: reading its top-level dictionary and naming it.

#include <pugixml.hpp>
#include <string>
#include <utility>
#include <vector>

// ${XDG_CONFIG_HOME:-~/.config}/<application ID>.plist; empty when the ID cannot name a file of
// its own (empty, a "/", a leading ".", not UTF-8) or there is no home folder.
std::string getPreferencesFilePath(const std::string& applicationID);

enum class PreferencesStore {
    absent,  // nothing under the name, or an empty file
    read,    // a property list, now in the document
    damaged, // a file that cannot be read as a whole property list
    // a folder, FIFO or device (or a link to one), a file the system makes as it is read, or a
    // name that cannot be looked at
    notAFile,
    // a file that may well be intact but cannot be read (permission denied, no file descriptor
    // left, an I/O error): left alone for the rest of the run, which uses the defaults
    unreadable,
};

// Reads a store. Anything but `read` gives an empty document. A FIFO or device is never opened,
// and a file is read only up to a bounded size. The first time a store is found unreadable the
// user is told in one line; from then on this process reads it as unreadable without trying.
PreferencesStore loadPreferencesDocument(const std::string& path, pugi::xml_document& document);

// Moves a damaged store (the file that links at `path` lead to) aside under a name of its own,
// "<name>.bad" or else the first free "<name>.bad-N", never replacing an earlier copy, and tells
// the user in one line. False when it could not be moved.
bool setDamagedStoreAside(const std::string& path);

// The top-level dictionary's entries in file order: each key with its value element.
std::vector<std::pair<std::string, pugi::xml_node>>
getPreferencesEntries(const pugi::xml_document& document);

// The text inside a value element, all its character data joined.
std::string getElementText(pugi::xml_node element);

#pragma once

// The preferences file: reading its top-level dictionary and naming it.

#include <pugixml.hpp>
#include <string>
#include <utility>
#include <vector>

// ${XDG_CONFIG_HOME:-~/.config}/<application ID>.plist; empty when the ID cannot name a file of
// its own (empty, a "/", a leading ".", not UTF-8) or there is no home folder.
std::string getPreferencesFilePath(const std::string& applicationID);

// Reads a store; a missing, oversized, special or unparsable file gives an empty document.
void loadPreferencesDocument(const std::string& path, pugi::xml_document& document);

// The top-level dictionary's entries in file order: each key with its value element.
std::vector<std::pair<std::string, pugi::xml_node>>
getPreferencesEntries(const pugi::xml_document& document);

// The text inside a value element, all its character data joined.
std::string getElementText(pugi::xml_node element);

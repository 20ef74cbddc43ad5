#pragma once

#include <string>

class GenericPlugin;

// The help book's page: the title, then each parameter's name with its hint text, in parameter
// order; parameters without a hint are left out. Texts are escaped for HTML.
std::string makeHelpIndex(const GenericPlugin& plugin, const std::string& title);

/*
 * Builds a complete HTML page as one string, with the escaped title in both head and heading,
 * followed by a definition list that pairs parameter names with their hints.
 */
#include "resources/help/HelpBook.h"

#include "plugin/GenericPlugin.h"

namespace {

// Each input character is replaced once and the output is not scanned again, so the ampersand of
// an entity is not itself escaped: a<b gives a&lt;b.
std::string escapeHtml(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

std::string makeHelpIndex(const GenericPlugin& plugin, const std::string& title) {
    const std::string heading = escapeHtml(title);
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<title>" +
                       heading + "</title>\n</head>\n<body>\n<h1>" + heading + "</h1>\n<dl>\n";
    for (int i = 0; i < plugin.getNumParameters(); ++i) {
        const AbstractPluginParameter* parameter = plugin.getParameter(i);
        // Skipping here drops the name as well, so no term is left without a description.
        if (parameter->getHint().empty())
            continue;
        page += "<dt>" + escapeHtml(parameter->getName()) + "</dt>\n<dd>" +
                escapeHtml(parameter->getHint()) + "</dd>\n";
    }
    page += "</dl>\n</body>\n</html>\n";
    return page;
}

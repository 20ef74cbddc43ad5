/*
 * Turns the text of an editor script into a list of mouse actions and waits, checked in full
 * before the caller gets any of it. The file is read whole under a size limit, split into lines,
 * and each line into words that become one action. A bad line comes back from the line parser as a
 * message, to which the loop over the lines adds the script's name and line number before
 * throwing. The total waiting time is the only thing carried from one line to the next.
 */
#include "tools/plughost/EditorScript.h"

#include "hostsdk/HostInterface.h"
#include "tools/plughost/HostError.h"
#include "tools/plughost/readers/FileBytes.h"
#include "tools/plughost/readers/Limits.h"
#include "tools/plughost/readers/TerminalText.h"

#include <cstdlib>
#include <map>
#include <sstream>

namespace plughost {
namespace {

constexpr size_t cMaxScriptBytes = 1 << 20;
constexpr int cMaxCoordinate = 32767;

// Accepts a decimal word within the bounds, both included, and leaves value alone on failure. A
// number too large for long is clamped by strtol to the end of its range, so the bounds refuse it
// too.
bool parseInt(const std::string& word, long minimum, long maximum, int& value) {
    char* end = nullptr;
    long parsed = std::strtol(word.c_str(), &end, 10);
    // A NUL inside the word ends strtol's reading early but not the word.
    if (word.empty() || end != word.c_str() + word.size() || parsed < minimum || parsed > maximum)
        return false;
    value = int(parsed);
    return true;
}

// The action of one line, or why the line is bad.
std::string parseLine(const std::vector<std::string>& words, ScriptAction& action) {
    static const std::map<std::string, ScriptAction::Kind> kinds = {
        {"press", ScriptAction::cPress},
        {"drag", ScriptAction::cDrag},
        {"release", ScriptAction::cRelease},
        {"move", ScriptAction::cMove},
        {"wait", ScriptAction::cWait}};
    static const std::map<std::string, int32_t> modifiers = {{"shift", hostsdk::cModifierShift},
                                                             {"option", hostsdk::cModifierOption},
                                                             {"command", hostsdk::cModifierCommand},
                                                             {"control", hostsdk::cModifierControl},
                                                             {"double", hostsdk::cModifierDouble}};
    // The caller skips lines without words, so words[0] exists.
    auto kind = kinds.find(words[0]);
    if (kind == kinds.end())
        return "unknown action \"" + printable(words[0]) + "\" (press, drag, release, move, wait)";
    action.kind = kind->second;
    if (action.kind == ScriptAction::cWait) {
        // The message spells its limit out, so it has to change together with cMaxRenderSeconds.
        if (words.size() != 2 ||
            !parseInt(words[1], 0, long(cMaxRenderSeconds * 1000), action.milliseconds))
            return "wait takes milliseconds, from 0 to 3600000";
        return "";
    }
    const long lowest = action.kind == ScriptAction::cMove ? -1 : 0;
    if (words.size() < 3 || !parseInt(words[1], lowest, cMaxCoordinate, action.x) ||
        !parseInt(words[2], lowest, cMaxCoordinate, action.y))
        return words[0] + " takes X Y, window coordinates from " + std::to_string(lowest) + " to " +
               std::to_string(cMaxCoordinate);
    // The range check lets -1 through for either coordinate of a move, so "move -1 5" gets this
    // far and is refused here, while "move -1 -1" passes.
    if (action.kind == ScriptAction::cMove && (action.x < 0) != (action.y < 0))
        return "move leaves the window only as -1 -1";
    if (words.size() > 3 && action.kind != ScriptAction::cPress)
        return words[0] + " takes only X Y";
    for (size_t i = 3; i < words.size(); ++i) {
        auto modifier = modifiers.find(words[i]);
        if (modifier == modifiers.end())
            return "unknown modifier \"" + printable(words[i]) +
                   "\" (shift, option, command, control, double)";
        // Modifiers add up in any order, and repeating one changes nothing.
        action.modifiers |= modifier->second;
    }
    return "";
}

} // namespace

std::vector<ScriptAction> parseEditorScript(const std::string& text, const std::string& name) {
    std::vector<ScriptAction> actions;
    std::istringstream lines(text);
    std::string line;
    long long waited = 0;
    // The number goes up for skipped lines too, so errors match the line an editor shows.
    for (int number = 1; std::getline(lines, line); ++number) {
        // A "#" cuts the line even inside a word: "press 10 20#x" reads as "press 10 20".
        std::istringstream words(line.substr(0, line.find('#')));
        std::vector<std::string> split;
        for (std::string word; words >> word;)
            split.push_back(word);
        if (split.empty())
            continue;
        ScriptAction action{};
        std::string problem = parseLine(split, action);
        // Milliseconds stay 0 unless the line is a valid wait, so adding them needs no test. Two
        // waits of 2000000 each pass their own limit, but the second brings the total to 4000000
        // and is refused.
        waited += action.milliseconds;
        if (problem.empty() && waited > (long long)(cMaxRenderSeconds * 1000))
            problem = "the script waits longer than an hour in all";
        if (!problem.empty())
            throw UsageError(name + ":" + std::to_string(number) + ": " + problem);
        actions.push_back(action);
    }
    return actions;
}

std::vector<ScriptAction> readEditorScript(const std::string& path) {
    const std::vector<uint8_t> bytes = readFileBytes(path, "script", cMaxScriptBytes);
    return parseEditorScript(std::string(bytes.begin(), bytes.end()), path);
}

} // namespace plughost

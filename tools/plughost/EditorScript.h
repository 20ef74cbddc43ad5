#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plughost {

// One line of an editor script: a mouse action at window coordinates, or a wait.
struct ScriptAction {
    enum Kind { cPress, cDrag, cRelease, cMove, cWait };
    Kind kind;
    int x = 0;
    int y = 0;
    int32_t modifiers = 0; // hostsdk::ViewModifiers bits, presses only
    int milliseconds = 0;  // waits only
};

// The actions of a script file: one a line, "#" starts a comment, blank lines are skipped.
//   press X Y [shift|option|command|control|double ...]
//   drag X Y  /  release X Y  /  move X Y (-1 -1: the pointer leaves)  /  wait MS
// Throws UsageError naming the file and line of the first bad line (its words shown with bytes
// other than printable ASCII escaped); HostError when the file is no regular file of at most 1 MB.
std::vector<ScriptAction> readEditorScript(const std::string& path);
// The same for a script's text, named `name` in errors.
std::vector<ScriptAction> parseEditorScript(const std::string& text, const std::string& name);

} // namespace plughost

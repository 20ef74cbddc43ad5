#pragma once

#include <string>
#include <vector>

namespace plughost {

struct ControlSetting {
    std::string name; // a parameter name or index
    std::string value;
    double seconds = 0.0; // automation only
};

struct BypassRange {
    double from = 0.0;
    double to = 0.0;
};

struct RenderOptions {
    std::string input;
    std::string output;
    std::string bundle; // empty: the bundle beside the program
    std::string type = "QDsk";
    int rate = 44100;
    int block = 512; // 0: random sizes
    double tempo = 120.0;
    int meterNumerator = 4;
    int meterDenominator = 4;
    int program = -1;
    std::vector<ControlSetting> settings;
    std::vector<ControlSetting> automation;
    std::string midiFile;
    std::vector<BypassRange> bypass;
    double length = 4.0;
    double tail = 3.0;
    std::string stateIn;
    std::string stateOut;
    // Given on the command line: they shape a built-in signal, never a file's.
    bool rateGiven = false;
    bool lengthGiven = false;
};

struct EditorOptions {
    RenderOptions session;  // input (default silence), bundle, type, rate, block and what the
                            // session starts from; state-out
    std::string screenshot; // headless when given
    std::string script;
};

// The options of `plughost editor` (arguments after the command). Throws UsageError.
EditorOptions parseEditorOptions(const std::vector<std::string>& arguments);

// The options of `plughost render` (arguments after the command). Throws UsageError.
RenderOptions parseRenderOptions(const std::vector<std::string>& arguments);
// The --bundle option of `plughost info`.
std::string parseInfoOptions(const std::vector<std::string>& arguments);

// True when the command line (the command first) asks for the usage: the command "help", or
// "-h" or "--help" where an option may stand; never as an option's value or after "--".
bool asksForHelp(const std::vector<std::string>& arguments);

// A whole number: decimal digits and nothing else ("+3" or " 3" is none), within long; false
// otherwise. Option values and parameter indices take this one rule.
bool parseDigits(const std::string& text, long& value);

// A number that is the whole text; throws UsageError naming what.
double parseNumber(const std::string& text, const std::string& what);

} // namespace plughost

/*
 * Turns the command lines of render, editor and info into option values, throwing UsageError at
 * the first thing it cannot accept. For render and editor, parseArguments walks the arguments
 * once, pairs an option with the argument after it and hands both to the command's callback. The
 * callback takes its own options first and passes the rest to parseSessionOption, whose false
 * becomes the "unknown option" error. Operands and rules that span several options are checked
 * after the walk, so the order of options does not matter to them. Control names and values stay
 * text here.
 */
#include "tools/plughost/Options.h"

#include "tools/plughost/HostError.h"
#include "tools/plughost/readers/Limits.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace plughost {
namespace {

constexpr int cMaxBlock = 8192;
constexpr const char* cEndOfOptions = "--";

// The final cast relies on the callers' bounds fitting an int. A sign is refused by parseDigits,
// so "-1" gets the same message as a number out of range.
int parseInteger(const std::string& text, const std::string& what, long minimum, long maximum) {
    long value = 0;
    if (!parseDigits(text, value) || value < minimum || value > maximum)
        throw UsageError(what + " must be a whole number from " + std::to_string(minimum) + " to " +
                         std::to_string(maximum) + ", not \"" + text + "\"");
    return int(value);
}

// NAME=VALUE
ControlSetting parseSetting(const std::string& text, const std::string& option) {
    // The first equals sign splits the text, so a value may hold more of them: "Mode=a=b" sets
    // "Mode" to "a=b". An empty value passes, an empty name does not.
    size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0)
        throw UsageError(option + " expects NAME=VALUE, not \"" + text + "\"");
    return {text.substr(0, equals), text.substr(equals + 1), 0.0};
}

// NAME@SECONDS=VALUE
ControlSetting parseAutomation(const std::string& text) {
    size_t equals = text.find('=');
    size_t at = equals == std::string::npos ? std::string::npos : text.rfind('@', equals);
    if (at == std::string::npos || at == 0)
        throw UsageError("--automate expects NAME@SECONDS=VALUE, not \"" + text + "\"");
    ControlSetting setting{text.substr(0, at), text.substr(equals + 1), 0.0};
    setting.seconds = parseNumber(text.substr(at + 1, equals - at - 1), "--automate time");
    if (setting.seconds < 0.0)
        throw UsageError("--automate time must not be negative");
    return setting;
}

BypassRange parseBypass(const std::string& text) {
    // The dash after the first number: an exponent's sign ("1e-05") belongs to the number.
    char* end = nullptr;
    // strtod shows where the first number ends, so "1e-05-2" splits into 0.00001 and 2. When no
    // number ending in a dash is found, the search starts at the second character, so that a
    // leading minus is not taken for the separator.
    std::strtod(text.c_str(), &end);
    size_t dash =
        end != text.c_str() && *end == '-' ? size_t(end - text.c_str()) : text.find('-', 1);
    if (dash == std::string::npos)
        throw UsageError("--bypass expects FROM-TO in seconds, not \"" + text + "\"");
    BypassRange range{parseNumber(text.substr(0, dash), "--bypass start"),
                      parseNumber(text.substr(dash + 1), "--bypass end")};
    // Equal ends are accepted, so "2-2" is a range of no length.
    if (range.from < 0.0 || range.to < range.from)
        throw UsageError("--bypass range \"" + text + "\" must run forward from 0 or later");
    return range;
}

void parseMeter(const std::string& text, RenderOptions& options) {
    size_t slash = text.find('/');
    if (slash == std::string::npos)
        throw UsageError("--meter expects N/D, not \"" + text + "\"");
    options.meterNumerator = parseInteger(text.substr(0, slash), "--meter numerator", 1, 64);
    options.meterDenominator = parseInteger(text.substr(slash + 1), "--meter denominator", 1, 64);
    int d = options.meterDenominator;
    // A power of two has a single bit set: 8 & 7 is 0, while 6 & 5 is 4 and is refused. Zero would
    // pass this test, but the minimum of 1 above keeps it out.
    if ((d & (d - 1)) != 0)
        throw UsageError("--meter denominator must be a power of two, not " + std::to_string(d));
}

// The value of an option that names a file: never empty, which would silently name none.
const std::string& fileName(const std::string& option, const std::string& value) {
    if (value.empty())
        throw UsageError(option + " is an empty name");
    return value;
}

// An output named once: a second name would leave the first requested file unwritten.
void setOutput(std::string& output, const std::string& option, const std::string& value) {
    // An empty string means "not given yet", which holds because fileName refuses empty names.
    if (!output.empty())
        throw UsageError(option + " is given twice; the run would write only the last");
    output = fileName(option, value);
}

} // namespace

bool parseDigits(const std::string& text, long& value) {
    // The characters are checked first because strtol itself would accept leading spaces and a
    // sign.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    char* end = nullptr;
    // strtol reports overflow only through errno and leaves it alone on success, so an old error
    // must be cleared first. After an overflow the result is false, but value has been written all
    // the same.
    errno = 0;
    value = std::strtol(text.c_str(), &end, 10);
    return *end == '\0' && errno == 0;
}

double parseNumber(const std::string& text, const std::string& what) {
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    // The finite check refuses "inf" and "nan", which strtod accepts, and also "1e999", which
    // overflows to infinity. Callers can therefore compare ranges without a case for NaN.
    if (text.empty() || *end != '\0' || !std::isfinite(value))
        throw UsageError(what + " must be a number, not \"" + text + "\"");
    return value;
}

namespace {

// One option of a session, both commands'; false when it is none of them.
bool parseSessionOption(const std::string& option, const std::string& value,
                        RenderOptions& options) {
    if (option == "--bundle")
        options.bundle = fileName(option, value);
    else if (option == "--type") {
        if (value != "QDsk" && value != "QDs1")
            throw UsageError("--type must be QDsk or QDs1, not \"" + value + "\"");
        options.type = value;
    } else if (option == "--rate") {
        options.rate = parseInteger(value, "--rate", cMinRate, cMaxRate);
        // Recorded even when the value equals the default, so that openInput can tell "--rate
        // 44100" from no --rate at all.
        options.rateGiven = true;
    } else if (option == "--block")
        options.block = parseInteger(value, "--block", 1, cMaxBlock);
    else if (option == "--tempo") {
        options.tempo = parseNumber(value, "--tempo");
        if (options.tempo < 1.0 || options.tempo > 999.0)
            throw UsageError("--tempo must be from 1 to 999 beats per minute");
    } else if (option == "--meter")
        parseMeter(value, options);
    else if (option == "--program")
        options.program = parseInteger(value, "--program", 0, 128 * 16384 - 1);
    else if (option == "--set")
        options.settings.push_back(parseSetting(value, option));
    else if (option == "--state-in")
        options.stateIn = fileName(option, value);
    else if (option == "--state-out")
        setOutput(options.stateOut, option, value);
    else
        return false;
    return true;
}

// A bare "--" is no option, and neither is anything with a single dash: "-x" counts as an operand.
bool isOption(const std::string& argument) {
    return argument.size() > 2 && argument.compare(0, 2, "--") == 0;
}

// The options and the positional arguments; each option takes a value, and "--" ends the
// options.
template <class Parse>
std::vector<std::string> parseArguments(const std::vector<std::string>& arguments, Parse parse) {
    std::vector<std::string> positional;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        if (option == cEndOfOptions) {
            // Everything after the marker is an operand, even text that begins with dashes, so a
            // file named "--take" can be given.
            positional.insert(positional.end(), arguments.begin() + long(i) + 1, arguments.end());
            break;
        }
        if (!isOption(option)) {
            positional.push_back(option);
            continue;
        }
        if (i + 1 >= arguments.size())
            throw UsageError(option + " needs a value");
        // The next argument is the value whatever it looks like: in "--set --rate", "--rate" is
        // the value of --set. The increment keeps the loop from reading it again as an option.
        if (!parse(option, arguments[++i]))
            throw UsageError("unknown option " + option);
    }
    return positional;
}

} // namespace

RenderOptions parseRenderOptions(const std::vector<std::string>& arguments) {
    RenderOptions options;
    std::vector<std::string> positional =
        parseArguments(arguments, [&](const std::string& option, const std::string& value) {
            // Random sizes are stored as 0, which no typed number can give because parseInteger
            // starts at 1 here. The editor has no such case, so "random" is refused there as not a
            // whole number.
            if (option == "--block" && value == "random")
                options.block = 0;
            else if (option == "--automate")
                options.automation.push_back(parseAutomation(value));
            else if (option == "--midi")
                options.midiFile = fileName(option, value);
            else if (option == "--bypass")
                options.bypass.push_back(parseBypass(value));
            else if (option == "--length") {
                options.length = parseNumber(value, "--length");
                if (options.length <= 0.0 || options.length > cMaxRenderSeconds)
                    throw UsageError("--length must be more than 0 and at most 3600 seconds");
                options.lengthGiven = true;
            } else if (option == "--tail") {
                options.tail = parseNumber(value, "--tail");
                if (options.tail < 0.0 || options.tail > cMaxRenderSeconds)
                    throw UsageError("--tail must be from 0 to 3600 seconds");
            } else
                return parseSessionOption(option, value, options);
            return true;
        });
    if (positional.size() < 2)
        throw UsageError("render needs INPUT and OUTPUT");
    // With operands a, b, c and d the message reads "2 operands too many, from "c"", which points
    // at the first one not wanted.
    if (const size_t extra = positional.size() - 2; extra > 0)
        throw UsageError(
            "render takes INPUT and OUTPUT only: " +
            (extra == 1 ? std::string("one operand") : std::to_string(extra) + " operands") +
            " too many, from \"" + positional[2] + "\"");
    options.input = fileName("INPUT", positional[0]);
    options.output = fileName("OUTPUT", positional[1]);
    return options;
}

EditorOptions parseEditorOptions(const std::vector<std::string>& arguments) {
    EditorOptions options;
    // Set before parsing, so an INPUT operand replaces it and a missing one leaves silence.
    options.session.input = "silence";
    std::vector<std::string> positional =
        parseArguments(arguments, [&](const std::string& option, const std::string& value) {
            if (option == "--screenshot")
                setOutput(options.screenshot, option, value);
            else if (option == "--script")
                options.script = fileName(option, value);
            else
                return parseSessionOption(option, value, options.session);
            return true;
        });
    if (positional.size() > 1)
        throw UsageError("editor takes at most one INPUT");
    if (!positional.empty())
        options.session.input = fileName("INPUT", positional[0]);
    if (!options.script.empty() && options.screenshot.empty())
        throw UsageError("--script runs only with --screenshot");
    return options;
}

bool asksForHelp(const std::vector<std::string>& arguments) {
    if (arguments.empty())
        return false;
    if (arguments[0] == "help")
        return true;
    // The scan starts at the command itself, so "--help" alone counts.
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == cEndOfOptions)
            return false;
        if (argument == "-h" || argument == "--help")
            return true;
        // Skipping the value keeps "render --set --help" from asking for help. The command at
        // index 0 takes no value, so the argument after it is still looked at.
        if (i > 0 && isOption(argument))
            ++i; // its value, whatever it looks like
    }
    return false;
}

std::string parseInfoOptions(const std::vector<std::string>& arguments) {
    std::string bundle;
    for (size_t i = 0; i < arguments.size(); ++i) {
        // The marker is accepted only as the last argument, since info has no operands to put
        // after it.
        if (arguments[i] == cEndOfOptions && i + 1 == arguments.size())
            break;
        if (arguments[i] != "--bundle" || i + 1 >= arguments.size())
            throw UsageError("info takes only --bundle DIR");
        // A repeated --bundle replaces the one before; without any, the result is empty.
        bundle = fileName("--bundle", arguments[++i]);
    }
    return bundle;
}

} // namespace plughost

/*
 * Turns the text sources of the factory content into parameter values and controller assignments.
 * Both readers index the parameters by name and pass the text to forEachLine, which splits each
 * line and calls them back with its parts. A preset line with "=" goes through naturalValue; one
 * with "shows" goes through displayedValue, which searches for the value behind a display text by
 * bisection. These functions throw std::invalid_argument with the bare reason, and forEachLine
 * adds the file and line and throws SourceError, so the first bad line ends the reading without a
 * partial result.
 */
#include "resources/factory/FactorySource.h"

#include "plugin/GenericPlugin.h"
#include "plugin/PluginParameter.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

namespace factory {

namespace {

std::string trim(const std::string& s) {
    const char* blanks = " \t\r\n";
    size_t first = s.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

// The whole text as a finite number, or false.
bool parseNumber(const std::string& text, double& value) {
    // strtod consumes nothing of an empty text, so the end check below would accept it as 0.
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // Trailing characters fail the first test, as in "12x"; "inf", "nan" and an overflowing
    // "1e999" fail the second.
    return end == text.c_str() + text.size() && std::isfinite(value);
}

// A display text split into its leading number and the rest (the unit), or false when it does
// not start with a number. "-INF dB" reads as minus infinity.
bool splitDisplay(const std::string& text, double& number, std::string& unit) {
    std::string t = trim(text);
    char* end = nullptr;
    // strtod stops at the first character that can't belong to the number: "375.0 ms" gives 375
    // and leaves " ms" for the unit. It also reads "INF" itself, so infinity needs no case of its
    // own.
    number = std::strtod(t.c_str(), &end);
    if (end == t.c_str())
        return false;
    unit = trim(std::string(end));
    return true;
}

// Half a unit of the last digit written: "375 ms" is met by 374.5 .. 375.5 ms, "375.0 ms" by
// 374.95 .. 375.05 ms.
double writtenPrecision(const std::string& text) {
    std::string t = trim(text);
    size_t point = t.find('.');
    int digits = 0;
    if (point != std::string::npos)
        while (point + 1 + size_t(digits) < t.size() &&
               std::isdigit(static_cast<unsigned char>(t[point + 1 + size_t(digits)])))
            ++digits;
    // The tiny factor keeps a difference of exactly half a unit from being lost to rounding.
    // "375.0" has one decimal, so the result is just over 0.05.
    return 0.5 * std::pow(10.0, -digits) * (1.0 + 1e-9);
}

struct Shown {
    double number;
    std::string unit;
};

Shown shownAt(const AbstractPluginParameter& parameter, float natural) {
    Shown shown{0.0, std::string()};
    if (!splitDisplay(parameter.convertValueToString(natural), shown.number, shown.unit))
        throw std::invalid_argument("its display is not a number: '" +
                                    parameter.convertValueToString(natural) + "'");
    return shown;
}

// The first natural value in lo..hi for which reached(natural) holds, for a predicate that is
// false below some point and true from it on; hi when it never holds below hi.
template <class Predicate> double firstReaching(double lo, double hi, Predicate reached) {
    if (reached(float(lo)))
        return lo;
    // The predicate is false at lo throughout, and hi is either the original end or a point where
    // it held. With a threshold of 3 in 0..10, the midpoints 5, 2.5 and 3.75 narrow the range to
    // 2.5..3.75. The loop ends once both bounds round to the same float, since the predicate can't
    // tell them apart any more.
    for (int i = 0; i < 80 && float(lo) != float(hi); ++i) {
        double mid = 0.5 * (lo + hi);
        if (reached(float(mid)))
            hi = mid;
        else
            lo = mid;
    }
    // The original hi is never tested, so a caller has to check the result if the predicate may
    // fail there too.
    return hi;
}

std::string lineError(const std::string& fileName, int line, const std::string& what) {
    std::ostringstream message;
    message << fileName << ":" << line << ": " << what;
    return message.str();
}

// Calls handle(left, operator, right, lineNumber) for each line that is not blank or a comment;
// operator is "=" or "shows".
template <class Handle>
void forEachLine(const std::string& text, const std::string& fileName, bool allowShows,
                 Handle handle) {
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        line = trim(line);
        if (line.empty() || line[0] == '#')
            continue;
        size_t equals = line.find('=');
        size_t shows = allowShows ? line.find(" shows ") : std::string::npos;
        try {
            // Whichever separator comes first decides, so the other may appear in the value: "A
            // shows x = 1" is a "shows" line with the text "x = 1".
            if (equals != std::string::npos && (shows == std::string::npos || equals < shows))
                handle(trim(line.substr(0, equals)), std::string("="),
                       trim(line.substr(equals + 1)), number);
            else if (shows != std::string::npos)
                handle(trim(line.substr(0, shows)), std::string("shows"),
                       trim(line.substr(shows + 7)), number);
            else
                throw std::invalid_argument(allowShows
                                                ? "expected 'NAME = VALUE' or 'NAME shows TEXT'"
                                                : "expected 'CC NUMBER = PARAMETER'");
        } catch (const std::invalid_argument& e) {
            // Only std::invalid_argument is caught, which is why the handlers report a bad line
            // with that type; other exceptions pass through without a position.
            throw SourceError(lineError(fileName, number, e.what()));
        }
    }
}

} // namespace

float naturalValue(const AbstractPluginParameter& parameter, const std::string& text) {
    const float min = parameter.getMin();
    const float max = parameter.getMax();
    double number = 0.0;
    if (parameter.getType() == AbstractPluginParameter::cTypeIndexed) {
        std::string options;
        for (int i = int(min); i <= int(max); ++i) {
            std::string name = parameter.convertValueToString(float(i));
            // The match is exact, including case. Names passed on the way are collected for the
            // error message.
            if (name == text)
                return float(i);
            options += (options.empty() ? "" : ", ") + ("'" + name + "'");
        }
        if (parseNumber(text, number) && number == std::floor(number) && number >= min &&
            number <= max && parameter.convertValueToString(float(number)) == text)
            return float(number); // a list without option names shows its numbers
        throw std::invalid_argument("'" + text + "' is not one of " + options);
    }
    if (!parseNumber(text, number))
        throw std::invalid_argument("'" + text + "' is not a number");
    if (number < min || number > max)
        throw std::invalid_argument("'" + text + "' is outside " + std::to_string(min) + " .. " +
                                    std::to_string(max));
    return float(number);
}

float displayedValue(const AbstractPluginParameter& parameter, const std::string& text) {
    if (parameter.getType() == AbstractPluginParameter::cTypeIndexed)
        return naturalValue(parameter, text); // a list shows its option names
    double target = 0.0;
    std::string unit;
    // NaN has to be refused here because each comparison with it is false, which would make the
    // searches below meaningless. Infinity is allowed, for displays that reach "-INF dB".
    if (!splitDisplay(text, target, unit) || std::isnan(target))
        throw std::invalid_argument("'" + text + "' does not start with a number");
    const float min = parameter.getMin();
    const float max = parameter.getMax();
    const Shown low = shownAt(parameter, min);
    const Shown high = shownAt(parameter, max);
    // Only the low end's unit is compared here; the unit at the value found is checked at the end.
    if (unit != low.unit)
        throw std::invalid_argument("the display shows '" + low.unit + "', not '" + unit + "'");
    // The displays are monotonic: find the natural values that show the target and take the
    // middle of them; where the display steps over the target, the first value past it, which
    // must show the target within the precision written.
    const bool rising = high.number >= low.number;
    // On a falling display the comparison turns round, so the predicate still goes from false to
    // true as x grows, as firstReaching requires.
    auto atLeast = [&](float x) {
        double shown = shownAt(parameter, x).number;
        return rising ? shown >= target : shown <= target;
    };
    auto beyond = [&](float x) {
        double shown = shownAt(parameter, x).number;
        return rising ? shown > target : shown < target;
    };
    double first = firstReaching(min, max, atLeast);
    // Starting at first is enough, since nothing below it has reached the target. If "1.5" is
    // shown from 1.45 up to 1.55, first and past land on those two points and their middle is 1.5.
    // If the display steps over the target, both searches stop at the same point.
    double past = firstReaching(first, max, beyond);
    // An end of the range that shows the target is taken as it is: "1.000" is the maximum.
    float value = float(0.5 * (first + past));
    // Without this, a display that shows "0.0" for 0 to 0.05 would give 0.025 instead of the
    // minimum 0. When both ends show the target, the minimum wins.
    if (first == min && atLeast(min))
        value = min;
    else if (past == max && !beyond(max))
        value = max;
    Shown result = shownAt(parameter, value);
    // Equality is tested first for infinite values: infinity minus infinity is NaN, which would
    // fail the precision test. For finite ones, a display of 375.4 meets "375" but not "375.0".
    bool met =
        result.number == target || std::fabs(result.number - target) <= writtenPrecision(text);
    if (!met || result.unit != unit) {
        std::string range =
            parameter.convertValueToString(min) + "' .. '" + parameter.convertValueToString(max);
        throw std::invalid_argument("no value shows '" + text + "' (the display runs '" + range +
                                    "' at its own precision)");
    }
    return value;
}

std::vector<Assignment> readPresetSource(const std::string& text, const std::string& fileName,
                                         const std::vector<AbstractPluginParameter*>& parameters) {
    std::map<std::string, AbstractPluginParameter*> byName;
    for (AbstractPluginParameter* p : parameters)
        byName[p->getName()] = p;
    std::vector<Assignment> result;
    std::set<const AbstractPluginParameter*> named;
    forEachLine(text, fileName, true,
                [&](const std::string& name, const std::string& op, const std::string& value, int) {
                    auto found = byName.find(name);
                    if (found == byName.end())
                        throw std::invalid_argument("no parameter '" + name + "' here");
                    // The set holds parameters already assigned, so a repeated line is an error
                    // rather than a silent override.
                    if (!named.insert(found->second).second)
                        throw std::invalid_argument("'" + name + "' is named twice");
                    float v = op == "=" ? naturalValue(*found->second, value)
                                        : displayedValue(*found->second, value);
                    // The result points to the caller's parameters, which must outlive it. Nothing
                    // is set on them here; the assignments are returned in source order.
                    result.push_back({found->second, v});
                });
    return result;
}

std::vector<ControllerAssignment> readControllerMapSource(const std::string& text,
                                                          const std::string& fileName,
                                                          const GenericPlugin& plugin) {
    std::map<std::string, int> byName;
    for (int i = 0; i < plugin.getNumParameters(); ++i)
        byName[plugin.getParameter(i)->getName()] = i;
    std::vector<ControllerAssignment> result;
    std::set<int> controllers, parameters;
    forEachLine(text, fileName, false,
                [&](const std::string& left, const std::string&, const std::string& name, int) {
                    double number = 0.0;
                    // rfind with position 0 tests only for the prefix. "CC 7" leaves "7" to be
                    // parsed, and the floor test turns away fractions such as "7.5".
                    if (left.rfind("CC ", 0) != 0 || !parseNumber(trim(left.substr(3)), number) ||
                        number != std::floor(number) || number < 0 || number > 126)
                        throw std::invalid_argument("'" + left +
                                                    "' is not a controller CC 0 .. CC 126");
                    auto found = byName.find(name);
                    if (found == byName.end())
                        throw std::invalid_argument("no parameter '" + name + "'");
                    // Numbers are compared, not texts, so "CC 7" and "CC 07" count as the same
                    // controller. Together with the next check this keeps the map one to one.
                    if (!controllers.insert(int(number)).second)
                        throw std::invalid_argument("'" + left + "' is connected twice");
                    if (!parameters.insert(found->second).second)
                        throw std::invalid_argument("'" + name + "' has a controller already");
                    result.push_back({int(number), found->second});
                });
    return result;
}

} // namespace factory

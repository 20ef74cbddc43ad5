/*
 * Turns what a user types for a control into the numbers the host works with, and back again. A
 * caller first resolves a parameter's name or index to a control number, then passes that number
 * on to convert, describe or list values. Conversion splits on the control's kind: linear controls
 * take numbers in their own units, others a value name or a list index. Nothing here sets a
 * control; results are returned and refusals are thrown as HostError.
 */
#include "tools/plughost/Controls.h"

#include "tools/plughost/HostError.h"
#include "tools/plughost/Options.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace plughost {
namespace {

constexpr int cFirstParameterControl = 2;

hostsdk::ControlInfo infoOf(hostsdk::HostProcess* host, int32_t control) {
    hostsdk::ControlInfo info{};
    if (host->GetControlInfo(control, &info) != 0)
        throw HostError("the plug-in has no control " + std::to_string(control));
    return info;
}

} // namespace

// Tries one significant digit, then more, until the text reads back to the same float. 0.25 first
// gives "0.2", which differs, then "0.25", which is returned. Nine digits are enough for any
// finite float, so the loop needs no further fallback.
std::string formatNumber(double value) {
    char text[32];
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(text, sizeof(text), "%.*g", digits, value);
        if (float(std::strtod(text, nullptr)) == float(value))
            break;
    }
    return text;
}

Controls::Controls(hostsdk::HostProcess* process) : host(process) {}

std::string Controls::name(int32_t control) const {
    hostsdk::ControlInfo info = infoOf(host, control);
    std::string names = info.names ? info.names : "";
    // Only the part before the first newline counts as the name; without a newline, find gives
    // npos and the whole string is kept.
    return names.substr(0, names.find('\n'));
}

int32_t Controls::findParameter(const std::string& nameOrIndex) const {
    int32_t count = host->GetNumControls();
    long index = 0;
    if (parseDigits(nameOrIndex, index)) {
        // Control numbers start at 1, so the count is also the last control. With 5 controls the
        // last index is 3, and indexes 0 to 3 map to controls 2 to 5.
        long last = long(count - cFirstParameterControl);
        if (index < 0 || index > last)
            throw HostError("no parameter with index " + nameOrIndex + " (0 to " +
                            std::to_string(last) + ")");
        return int32_t(index) + cFirstParameterControl;
    }
    // Reached only when the text is not an index, so a name that parseDigits accepts is never
    // looked up here. Among equal names the lowest control wins.
    for (int32_t control = cFirstParameterControl; control <= count; ++control)
        if (name(control) == nameOrIndex)
            return control;
    throw HostError("unknown parameter \"" + nameOrIndex + "\" (plughost info lists them)");
}

std::vector<std::string> Controls::valueNames(int32_t control) const {
    hostsdk::ControlInfo info = infoOf(host, control);
    std::vector<std::string> names;
    for (int32_t i = 0; info.kind != hostsdk::cControlLinear && i < info.numValues; ++i) {
        const char* valueName = host->GetControlValueName(control, i);
        names.push_back(valueName ? valueName : "");
    }
    return names;
}

int32_t Controls::controlValue(int32_t control, const std::string& value) const {
    hostsdk::ControlInfo info = infoOf(host, control);
    int32_t result = 0;
    if (info.kind == hostsdk::cControlLinear) {
        char* end = nullptr;
        double number = std::strtod(value.c_str(), &end);
        // The whole text must be a number. NaN has to be refused here because both range
        // comparisons below are false for it.
        if (value.empty() || *end != '\0' || !std::isfinite(number))
            throw HostError("value \"" + value + "\" of " + name(control) + " is not a number");
        if (number < info.minimum || number > info.maximum)
            throw HostError("value " + value + " of " + name(control) + " is out of range " +
                            formatNumber(info.minimum) + " to " + formatNumber(info.maximum));
        host->ContinuousToControl(control, number, &result);
        return result;
    }
    // A value's name, or else its place in the list.
    std::vector<std::string> names = valueNames(control);
    std::string list;
    for (size_t i = 0; i < names.size(); ++i) {
        // Names are tried before indexes: in a list holding a value named "2", the text "2" picks
        // that value, wherever it stands.
        if (names[i] == value) {
            host->DiscreteToControl(control, int32_t(i), &result);
            return result;
        }
        list += (i ? ", " : "") + names[i];
    }
    long index = 0;
    if (parseDigits(value, index) && index >= 0 && size_t(index) < names.size()) {
        host->DiscreteToControl(control, int32_t(index), &result);
        return result;
    }
    throw HostError("value \"" + value + "\" of " + name(control) + " is out of range: one of (" +
                    list + ") or an index from 0 to " + std::to_string(long(names.size()) - 1));
}

int32_t Controls::bypassControl() const {
    int32_t control = host->GetMasterBypassControl();
    if (control <= 0)
        throw HostError("the plug-in has no master bypass");
    return control;
}

int32_t Controls::bypassValue(bool on) const {
    int32_t result = 0;
    host->DiscreteToControl(bypassControl(), on ? 1 : 0, &result);
    return result;
}

std::string Controls::describeValue(int32_t control, int32_t controlValue) const {
    hostsdk::ControlInfo info = infoOf(host, control);
    if (info.kind == hostsdk::cControlLinear) {
        double value = 0.0;
        host->ControlToContinuous(control, controlValue, &value);
        return formatNumber(value);
    }
    // The reverse of controlValue for a list control; a value without a name is shown as its
    // index.
    int32_t index = 0;
    host->ControlToDiscrete(control, controlValue, &index);
    const char* valueName = host->GetControlValueName(control, index);
    return valueName ? valueName : std::to_string(index);
}

} // namespace plughost

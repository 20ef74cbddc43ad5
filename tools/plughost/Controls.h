#pragma once

#include "hostsdk/HostInterface.h"

#include <string>
#include <vector>

namespace plughost {

// The host's view of a process's controls: parameter n is control n + 2, control 1 the
// master bypass.
class Controls {
public:
    explicit Controls(hostsdk::HostProcess* process);

    // The control of a parameter given by its name or its index; throws HostError.
    int32_t findParameter(const std::string& nameOrIndex) const;
    // The control value of `value` in the control's own units (a list control's value name);
    // throws HostError when it is out of range.
    int32_t controlValue(int32_t control, const std::string& value) const;
    // The control value that switches the master bypass; throws HostError without one.
    int32_t bypassValue(bool on) const;
    int32_t bypassControl() const;

    std::string name(int32_t control) const;
    // The value names of a discrete control.
    std::vector<std::string> valueNames(int32_t control) const;
    // The control value as the user reads it.
    std::string describeValue(int32_t control, int32_t controlValue) const;

    hostsdk::HostProcess* process() const { return host; }

private:
    hostsdk::HostProcess* host;
};

// A number as the shortest text that reads back to the same float.
std::string formatNumber(double value);

} // namespace plughost

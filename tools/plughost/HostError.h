#pragma once

#include <stdexcept>
#include <string>

namespace plughost {

// A failure the user can mend: printed as one line, and the program exits non-zero.
class HostError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A command line that cannot be understood; the usage text follows the line.
class UsageError : public HostError {
public:
    using HostError::HostError;
};

} // namespace plughost

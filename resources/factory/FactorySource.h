#pragma once

#include <stdexcept>
#include <string>
#include <vector>

class AbstractPluginParameter;
class GenericPlugin;

// The readable sources of the factory content, turned into parameter values.
//
// A preset source has one line per parameter that differs from its default:
//   <parameter name> = <value>         the parameter's own value: a number within its limits,
//                                      or, for a list parameter, one of its option names
//   <parameter name> shows <text>      the value whose display reads <text>, unit included
//                                      ("375.0 ms", "-6.00 dB", "1.500")
// Blank lines and lines starting with '#' are ignored. A controller-map source has lines
//   CC <controller> = <parameter name>
// Anything that cannot be resolved exactly (an unknown or repeated name, a value out of range,
// a display text that no value shows) is an error, so a typo fails the build.
namespace factory {

class SourceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Assignment {
    AbstractPluginParameter* parameter;
    float value;
};

struct ControllerAssignment {
    int controller;
    int parameterIndex;
};

// Names are looked up among the parameters given; fileName goes into the messages.
std::vector<Assignment> readPresetSource(const std::string& text, const std::string& fileName,
                                         const std::vector<AbstractPluginParameter*>& parameters);
std::vector<ControllerAssignment> readControllerMapSource(const std::string& text,
                                                          const std::string& fileName,
                                                          const GenericPlugin& plugin);

// One value from its source text; throw std::invalid_argument with the reason.
float naturalValue(const AbstractPluginParameter& parameter, const std::string& text);
float displayedValue(const AbstractPluginParameter& parameter, const std::string& text);

} // namespace factory

/*
 * Passes a parameter's value, once transformed, on to the bound smoothed parameters. The bindings
 * are plain pointers that are not owned here, so a bound parameter must be removed before it is
 * destroyed.
 */
#include "plugin/FloatParamPluginParameter.h"

#include "dsp/graph/FloatParameterSource.h"
#include "plugin/GenericPlugin.h"

#include <algorithm>

FloatParamPluginParameter::FloatParamPluginParameter(GenericPlugin* plugin, const std::string& name)
    : FloatPluginParameter(plugin, name), transform(this) {}

void FloatParamPluginParameter::addParameter(FloatParameterBus* bus) {
    addParameter(&bus->getParameter());
}

void FloatParamPluginParameter::addParameter(FloatParameter* parameter) {
    parameters.push_back(parameter);
}

void FloatParamPluginParameter::removeParameter(FloatParameterBus* bus) {
    removeParameter(&bus->getParameter());
}

void FloatParamPluginParameter::removeParameter(FloatParameter* parameter) {
    parameters.erase(std::remove(parameters.begin(), parameters.end(), parameter),
                     parameters.end());
}

std::string FloatParamPluginParameter::convertValueToString(float natural) const {
    return transform.convertValueToString(natural);
}

void FloatParamPluginParameter::updateValue(float natural) {
    FloatPluginParameter::updateValue(natural);
    // Computed from the stored value, not from the argument, so the new value must be stored
    // before this runs; FloatPluginParameter::setValue stores before it reports the change.
    float t = transform.getValue();
    for (FloatParameter* parameter : parameters)
        *parameter = t;
}

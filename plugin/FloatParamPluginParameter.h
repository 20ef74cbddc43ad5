#pragma once

#include "plugin/FloatPluginParameter.h"
#include "plugin/FloatPluginParameterTransform.h"

#include <vector>

class FloatParameter;
class FloatParameterBus;
class GenericPlugin;

// A float parameter whose transformed value glides into the bound smoothed parameters.
class FloatParamPluginParameter : public FloatPluginParameter {
public:
    FloatParamPluginParameter(GenericPlugin* plugin, const std::string& name);
    using FloatPluginParameter::operator=;

    // A bus binds its own parameter, the one inside its source.
    void addParameter(FloatParameterBus* bus);
    void addParameter(FloatParameter* parameter);
    // Removes every occurrence.
    void removeParameter(FloatParameterBus* bus);
    void removeParameter(FloatParameter* parameter);

    std::string convertValueToString(float natural) const override;
    void updateValue(float natural) override;

    FloatPluginParameterTransform transform;

private:
    std::vector<FloatParameter*> parameters;
};

/*
 * Joins a transform to the float parameter that pushes to properties, overriding just the text
 * conversion and the push.
 */
#pragma once

#include "plugin/FloatPluginParameterTransform.h"
#include "plugin/GenericPropPluginParameter.h"

// A float parameter whose transformed value reaches the bound LimitedProperty<float>s.
class LimFloatPropPluginParameter
    : public GenericPropPluginParameter<LimitedProperty<float>, FloatPluginParameter> {
public:
    LimFloatPropPluginParameter(GenericPlugin* plugin, const std::string& name);
    using FloatPluginParameter::operator=;

    std::string convertValueToString(float natural) const override;
    void updateValue(float natural) override;

    // Constructed after the base classes, from this parameter's own address, so it belongs to this
    // one object.
    FloatPluginParameterTransform transform;
};

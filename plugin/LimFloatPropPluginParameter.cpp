/*
 * Puts the transform between the stored value and both its display text and its bound properties.
 */
#include "plugin/LimFloatPropPluginParameter.h"

LimFloatPropPluginParameter::LimFloatPropPluginParameter(GenericPlugin* plugin,
                                                         const std::string& name)
    : GenericPropPluginParameter(plugin, name), transform(this) {}

std::string LimFloatPropPluginParameter::convertValueToString(float natural) const {
    return transform.convertValueToString(natural);
}

void LimFloatPropPluginParameter::updateValue(float natural) {
    // Skips the direct base's updateValue, which would push the untransformed value first and
    // could notify the properties' owners twice.
    FloatPluginParameter::updateValue(natural);
    pushToProperties(transform.getValue());
}

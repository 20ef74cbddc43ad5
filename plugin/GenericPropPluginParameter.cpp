/*
 * Carries a stored float on to the bound properties: updateValue lets the base class act first,
 * reads the value back with getValue, and pushToProperties fits it to each property in turn.
 */
#include "plugin/GenericPropPluginParameter.h"

GenericPropPluginParameter<LimitedProperty<float>, FloatPluginParameter>::
    GenericPropPluginParameter(GenericPlugin* plugin, const std::string& name)
    : FloatPluginParameter(plugin, name) {}

void GenericPropPluginParameter<LimitedProperty<float>, FloatPluginParameter>::updateValue(
    float natural) {
    FloatPluginParameter::updateValue(natural);
    pushToProperties(getValue());
}

void GenericPropPluginParameter<LimitedProperty<float>, FloatPluginParameter>::pushToProperties(
    float x) {
    for (LimitedProperty<float>* property : properties) {
        // Starts again from x for each property, so narrow limits do not affect the next one: x =
        // 5 gives 1 under limits 0..1 and still 5 under 0..10.
        float clamped = x;
        if (clamped < property->getMinimum())
            clamped = property->getMinimum();
        else if (clamped > property->getMaximum())
            clamped = property->getMaximum();
        float current = property->get();
        // Equal values, and a NaN, leave the property alone.
        if (!(clamped < current || clamped > current))
            continue;
        *property = clamped;
    }
}

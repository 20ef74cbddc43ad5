/*
 * Keeps a float within its limits and converts it to and from the 0 to 1 range. Changes made
 * through setLimits or the assignment operator go through setValue, which clamps, drops negligible
 * changes, stores and then notifies.
 */
#include "plugin/FloatPluginParameter.h"

#include "foundation/Helpers.h"

#include <cmath>

float identityFunction(float value) {
    return value;
}

FloatPluginParameter::FloatPluginParameter(GenericParameterOwner* owner, const std::string& name)
    : AbstractPluginParameter(owner, cTypeFloat, name) {}

void FloatPluginParameter::setLimits(float newMin, float newMax, float newDefault) {
    min = newMin;
    max = newMax;
    defaultValue = newDefault;
    setValue(newDefault, 0);
}

float FloatPluginParameter::operator=(float v) {
    setValue(v, 0);
    return v;
}

float FloatPluginParameter::convertNaturalToNormalized(float natural) const {
    // Needs max to differ from min. With limits -12 and 12, a natural 6 gives 18 / 24 = 0.75.
    return (natural - min) / (max - min);
}

float FloatPluginParameter::convertNormalizedToNatural(float normalized) const {
    return min + (max - min) * normalized;
}

std::string FloatPluginParameter::convertValueToString(float natural) const {
    return floatToStr(static_cast<double>(natural), "%.15lg");
}

void FloatPluginParameter::setValue(float v, int flags) {
    // Written so that NaN lands on the maximum.
    if (min > v)
        v = min;
    else if (!(v <= max))
        v = max;
    if (std::fabs(v - getValue()) <= cFloatParameterEpsilon)
        return;
    // Stored before the notification, so code that reacts to it reads the new value.
    value.store(v, std::memory_order_release);
    handleParameterChange(v, flags);
}

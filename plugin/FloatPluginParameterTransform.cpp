/*
 * Turns a parameter's natural value into the one used for processing, and that into the one shown
 * to the user, with inverses for both steps. It holds no value of its own: the current one is read
 * from the parameter at each call.
 */
#include "plugin/FloatPluginParameterTransform.h"

#include "foundation/Helpers.h"
#include "plugin/FloatPluginParameter.h"

FloatPluginParameterTransform::FloatPluginParameterTransform(FloatPluginParameter* parameter)
    : displayFunction(identityFunction), inverseDisplayFunction(identityFunction),
      floatToStrFunction(nullptr), function(identityFunction), inverseFunction(identityFunction),
      displayFormat("%.3f"), offset(0.0f), parameter(parameter), scale(1.0f) {}

void FloatPluginParameterTransform::setFunction(Function f, Function inverse) {
    function = f;
    // Without an inverse, invertValue undoes only the offset and scale.
    inverseFunction = inverse ? inverse : identityFunction;
}

void FloatPluginParameterTransform::setDisplayFunction(Function d, Function inverse) {
    displayFunction = d;
    inverseDisplayFunction = inverse ? inverse : identityFunction;
}

void FloatPluginParameterTransform::setFloatToStrFunction(FloatToStrFunction f) {
    floatToStrFunction = f;
}

void FloatPluginParameterTransform::setRange(float lo, float hi) {
    float min = parameter->getMin();
    float max = parameter->getMax();
    // Limits 0 and 1 with a range of 20 to 220 give scale 200 and offset 20. The limits are read
    // only now, so call this after setLimits, and again if they change; they must differ.
    scale = (hi - lo) / (max - min);
    offset = lo - scale * min;
}

float FloatPluginParameterTransform::getValue() const {
    return transform(parameter->getValue());
}

float FloatPluginParameterTransform::getDisplayValue() const {
    return displayFunction(getValue());
}

float FloatPluginParameterTransform::invertValue(float transformed) const {
    // Offset and scale come off before the inverse function is applied. The scale must not be
    // zero, so a range with equal ends cannot be inverted.
    return inverseFunction((transformed - offset) / scale);
}

float FloatPluginParameterTransform::invertDisplayValue(float displayed) const {
    return invertValue(inverseDisplayFunction(displayed));
}

std::string FloatPluginParameterTransform::convertValueToString(float natural) const {
    float x = displayFunction(transform(natural));
    std::string text = floatToStrFunction
                           ? floatToStrFunction(x)
                           : floatToStr(static_cast<double>(x), displayFormat.c_str());
    // The unit follows custom text too: -6 with the default format and unit "dB" reads "-6.000
    // dB".
    if (!displayUnit.empty())
        text += " " + displayUnit;
    return text;
}

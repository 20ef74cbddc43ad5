#pragma once

#include <string>

class FloatPluginParameter;

// Maps a float parameter's natural value v into engine units, t = offset + scale * f(v), and
// into the units the user reads, d(t); gives the display text.
class FloatPluginParameterTransform {
public:
    using Function = float (*)(float);
    using FloatToStrFunction = std::string (*)(float);

    explicit FloatPluginParameterTransform(FloatPluginParameter* parameter);
    FloatPluginParameterTransform(const FloatPluginParameterTransform&) = delete;
    FloatPluginParameterTransform& operator=(const FloatPluginParameterTransform&) = delete;

    // A null inverse means the identity; f itself must not be null.
    void setFunction(Function f, Function inverse);
    void setDisplayFunction(Function d, Function inverse);
    void setFloatToStrFunction(FloatToStrFunction function); // null: use the display format
    void setDisplayFormat(const std::string& format) { displayFormat = format; }
    void setDisplayUnit(const std::string& unit) { displayUnit = unit; }
    // Maps the parameter's current limits onto lo..hi after f; call it after setLimits.
    void setRange(float lo, float hi);

    float getValue() const;
    float getDisplayValue() const;
    float invertValue(float transformed) const;
    float invertDisplayValue(float displayed) const;
    std::string convertValueToString(float natural) const;

    // The transformed value of a natural value.
    float transform(float natural) const { return offset + scale * function(natural); }
    float getOffset() const { return offset; }
    float getScale() const { return scale; }

private:
    Function displayFunction;
    Function inverseDisplayFunction;
    FloatToStrFunction floatToStrFunction;
    Function function;
    Function inverseFunction;
    std::string displayFormat;
    std::string displayUnit;
    float offset;
    FloatPluginParameter* parameter;
    float scale;
};

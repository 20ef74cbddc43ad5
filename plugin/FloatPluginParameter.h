#pragma once

#include "plugin/PluginParameter.h"

#include <atomic>

// The default of every value and display function of a transform.
float identityFunction(float value);

// Changes at or below this distance leave a float value unchanged.
constexpr float cFloatParameterEpsilon = 1.1920929e-7f;

// A continuous value between a minimum and a maximum.
class FloatPluginParameter : public AbstractPluginParameter {
public:
    FloatPluginParameter(GenericParameterOwner* owner, const std::string& name);

    // The default is kept as given; the value becomes the default clamped into the limits.
    void setLimits(float min, float max, float defaultValue);
    float operator=(float v);

    float convertNaturalToNormalized(float natural) const override;
    float convertNormalizedToNatural(float normalized) const override;
    std::string convertValueToString(float natural) const override;
    float getDefault() const override { return defaultValue; }
    float getMax() const override { return max; }
    float getMin() const override { return min; }
    // The value is written by whichever thread sets it and read by the audio thread.
    float getValue() const override { return value.load(std::memory_order_acquire); }
    void setValue(float natural, int flags) override;

private:
    float defaultValue = 0.0f;
    float max = 1.0f;
    float min = 0.0f;
    std::atomic<float> value{0.0f};
};

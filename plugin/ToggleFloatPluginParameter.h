#pragma once

#include "dsp/graph/FloatParameter.h"
#include "plugin/GenericPlugin.h"
#include "plugin/IndexedPluginParameter.h"

#include <vector>

// An indexed parameter whose T value, looked up in a table of floats (or taken as a float without
// one), glides into the bound smoothed parameters: a switch becomes a gain or a sign.
template <class T> class ToggleFloatPluginParameter : public IndexedPluginParameter<T> {
public:
    ToggleFloatPluginParameter(GenericPlugin* plugin, const std::string& name)
        : IndexedPluginParameter<T>(plugin, name) {}
    using IndexedPluginParameter<T>::operator=;

    // One float per T value from 0 to the last value, indexed by the T value; not owned.
    void setValueTable(const float* table) { valueTable = table; }
    void addParameter(FloatParameter* parameter) { parameters.push_back(parameter); }

    void updateValue(float natural) override {
        IndexedPluginParameter<T>::updateValue(natural);
        int t = static_cast<int>(this->getTValue());
        float x = static_cast<float>(t);
        if (valueTable) {
            // The stored value stays within the limits; the bounds keep a table lookup inside
            // the table whatever a value map holds.
            int last = this->getLastValue();
            if (t > last)
                t = last;
            if (t < 0)
                t = 0;
            x = valueTable[t];
        }
        for (FloatParameter* parameter : parameters)
            *parameter = x;
    }

private:
    const float* valueTable = nullptr;
    std::vector<FloatParameter*> parameters;
};

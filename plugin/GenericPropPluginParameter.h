#pragma once

#include "foundation/Property.h"
#include "plugin/FloatPluginParameter.h"
#include "plugin/GenericPlugin.h"
#include "plugin/IndexedPluginParameter.h"

#include <vector>

// A parameter B whose value reaches properties P of engine objects on the audio thread; the
// properties' owners react in propertyChange. Two forms exist, below.
template <class P, class B> class GenericPropPluginParameter;

// Indexed form: the stored T value goes to every bound Property<T> that holds another value.
template <class T>
class GenericPropPluginParameter<Property<T>, IndexedPluginParameter<T>>
    : public IndexedPluginParameter<T> {
public:
    GenericPropPluginParameter(GenericPlugin* plugin, const std::string& name)
        : IndexedPluginParameter<T>(plugin, name) {}
    using IndexedPluginParameter<T>::operator=;

    void addProperty(Property<T>* property) { properties.push_back(property); }

    // The argument is not used: the value stored at this moment is what the properties get.
    void updateValue(float natural) override {
        IndexedPluginParameter<T>::updateValue(natural);
        T t = this->getTValue();
        for (Property<T>* property : properties)
            *property = t; // stores and notifies only when it differs
    }

private:
    std::vector<Property<T>*> properties;
};

// Float form: the stored value goes, clamped into each property's limits, to every bound
// LimitedProperty<float> that holds another value.
template <>
class GenericPropPluginParameter<LimitedProperty<float>, FloatPluginParameter>
    : public FloatPluginParameter {
public:
    GenericPropPluginParameter(GenericPlugin* plugin, const std::string& name);
    using FloatPluginParameter::operator=;

    void addProperty(LimitedProperty<float>* property) { properties.push_back(property); }
    void updateValue(float natural) override;

protected:
    void pushToProperties(float x);

private:
    std::vector<LimitedProperty<float>*> properties;
};

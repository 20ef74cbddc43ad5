/*
 * Fixes the generic parameter's template arguments, so that code creating a parameter names only
 * its value type T. The using declaration is needed because the class's own implicit assignment
 * operators would otherwise hide the inherited ones.
 */
#pragma once

#include "plugin/GenericPropPluginParameter.h"

// The property-bound indexed parameter that parameter sets create.
template <class T>
class PropPluginParameter
    : public GenericPropPluginParameter<Property<T>, IndexedPluginParameter<T>> {
public:
    PropPluginParameter(GenericPlugin* plugin, const std::string& name)
        : GenericPropPluginParameter<Property<T>, IndexedPluginParameter<T>>(plugin, name) {}
    using GenericPropPluginParameter<Property<T>, IndexedPluginParameter<T>>::operator=;
};

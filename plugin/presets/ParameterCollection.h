#pragma once

#include <vector>

class AbstractPluginParameter;
class GenericPlugin;

// An ordered set of parameters that is saved and loaded as one preset. Holds pointers only.
class ParameterCollection {
public:
    explicit ParameterCollection(GenericPlugin* plugin) : plugin(plugin) {}
    ParameterCollection(const ParameterCollection&) = delete;
    ParameterCollection& operator=(const ParameterCollection&) = delete;

    // Appends; returns the parameter's position in this collection.
    int registerParameter(AbstractPluginParameter* parameter);

    int getNumParameters() const { return static_cast<int>(parameters.size()); }
    // Null for a position outside the collection.
    AbstractPluginParameter* getParameter(int position) const;
    GenericPlugin* getPlugin() const { return plugin; }

private:
    std::vector<AbstractPluginParameter*> parameters;
    GenericPlugin* plugin;
};

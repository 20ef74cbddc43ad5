#include "plugin/presets/ParameterCollection.h"

#include <cstddef>

int ParameterCollection::registerParameter(AbstractPluginParameter* parameter) {
    parameters.push_back(parameter);
    return static_cast<int>(parameters.size()) - 1;
}

AbstractPluginParameter* ParameterCollection::getParameter(int position) const {
    if (position < 0 || position >= getNumParameters())
        return nullptr;
    return parameters[static_cast<size_t>(position)];
}

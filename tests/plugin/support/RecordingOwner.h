#pragma once

#include "plugin/PluginParameter.h"

#include <vector>

namespace plugin_test {

// A parameter owner that records every change it is told of.
class RecordingOwner : public GenericParameterOwner {
public:
    struct Change {
        int index;
        float value;
        int flags;
    };

    void handleParameterChange(int index, float value, int flags) override {
        changes.push_back({index, value, flags});
    }
    int registerParameter(AbstractPluginParameter* parameter) override {
        parameters.push_back(parameter);
        return static_cast<int>(parameters.size()) - 1;
    }

    std::vector<AbstractPluginParameter*> parameters;
    std::vector<Change> changes;
};

} // namespace plugin_test

#pragma once

#include "plugin/GenericPlugin.h"

#include <vector>

// Records what an engine tells its host adapter.
class RecordingAdapter : public GenericPlugin::Adapter {
public:
    void pluginParameterChange(int index) override { changes.push_back(index); }
    void pluginPresetChange() override { ++presetChanges; }

    std::vector<int> changes;
    int presetChanges = 0;
};

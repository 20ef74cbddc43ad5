#pragma once

#include "plugin/FloatPluginParameter.h"
#include "plugin/FloatPluginParameterTransform.h"

class ModulationMatrixPlugin;

// A float parameter (0 to 1 unless its owner says otherwise) whose transformed value is the static
// value of one matrix target.
class ModulationTargetParameter : public FloatPluginParameter {
public:
    ModulationTargetParameter(ModulationMatrixPlugin* plugin, const std::string& name,
                              int targetIndex);
    using FloatPluginParameter::operator=;

    std::string convertValueToString(float natural) const override;
    // Audio thread: the target's static value glides to the transformed current value.
    void updateValue(float natural) override;

    int getTargetIndex() const { return targetIndex; }

    FloatPluginParameterTransform transform;

private:
    ModulationMatrixPlugin* plugin;
    int32_t targetIndex;
};

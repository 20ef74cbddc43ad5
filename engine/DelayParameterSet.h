#pragma once

#include "plugin/ProductTypes.h"
#include "plugin/PropPluginParameter.h"
#include "plugin/modmatrix/ModulationTargetParameter.h"

class ModulationMatrixPlugin;
class ParameterCollection;

// The six parameters of one delay line, registered in member order.
class DelayParameterSet {
public:
    DelayParameterSet(ModulationMatrixPlugin* plugin, const std::string& name, int timeTarget,
                      int offsetTarget, int feedbackTarget, int crossFeedbackTarget, int panTarget);
    DelayParameterSet(const DelayParameterSet&) = delete;
    DelayParameterSet& operator=(const DelayParameterSet&) = delete;

    // isRight 0 pans the line fully left by default, 1 fully right.
    void initialize(int isRight);
    void addToCollection(ParameterCollection* collection);

    ModulationTargetParameter delayTime;   // ms, through potMeterCurve
    ModulationTargetParameter delayOffset; // factor 0.5 .. 2
    PropPluginParameter<DelaySync> sync;
    ModulationTargetParameter feedback;      // 0 .. 2
    ModulationTargetParameter crossFeedback; // 0 .. 1
    ModulationTargetParameter panning;       // -1 .. 1
};

/*
 * Creates the editor's controller over the slot parameters on first request and keeps it until the
 * plug-in is destroyed.
 */
#include "plugin/modmatrix/ModulationMatrixPlugin.h"

#include "plugin/modmatrix/ModMatrixParamController.h"

#include <stdexcept>

ModulationMatrixPlugin::ModulationMatrixPlugin(int channelCount) : GenericPlugin(channelCount) {}

ModulationMatrixPlugin::~ModulationMatrixPlugin() {
    parameterController.reset();
}

ModMatrixParamController* ModulationMatrixPlugin::getModMatrixController() {
    if (!parameterController) {
        // A failed call stores nothing, so a later call can still succeed.
        if (!matrixParameters || !getModulationMatrix())
            throw std::logic_error("the modulation matrix or its parameters do not exist yet");
        parameterController = std::make_unique<ModMatrixParamController>(this, matrixParameters);
    }
    return parameterController.get();
}

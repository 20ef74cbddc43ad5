#pragma once

#include "plugin/GenericPlugin.h"
#include "plugin/modmatrix/ModulationMatrix.h"

#include <memory>

class ModMatrixParamController;
class ModulationMatrixParameterSet;

// The engine base of a plug-in with a modulation matrix: it holds the slot parameters and the
// editor's controller over them. The product builds the matrix after initialize and answers it
// through getModulationMatrix.
class ModulationMatrixPlugin : public GenericPlugin {
public:
    explicit ModulationMatrixPlugin(int channelCount);
    // Deletes the parameter controller; the parameter set belongs to the product.
    ~ModulationMatrixPlugin() override;

    virtual ModulationMatrix* getModulationMatrix() = 0;

    // The set's constructor calls it.
    void setModMatrixParams(ModulationMatrixParameterSet* parameters) {
        matrixParameters = parameters;
    }
    ModulationMatrixParameterSet* getModMatrixParams() const { return matrixParameters; }
    // Made on the first call, then the same object. Main thread. Throws std::logic_error while
    // the parameter set or the matrix is missing.
    ModMatrixParamController* getModMatrixController();

private:
    std::unique_ptr<ModMatrixParamController> parameterController;
    ModulationMatrixParameterSet* matrixParameters = nullptr;
};

/*
 * Passes a plug-in parameter's value on to one modulation target.
 */
#include "plugin/modmatrix/ModulationTargetParameter.h"

#include "plugin/modmatrix/ModulationMatrixPlugin.h"

ModulationTargetParameter::ModulationTargetParameter(ModulationMatrixPlugin* plugin,
                                                     const std::string& name, int targetIndex)
    : FloatPluginParameter(plugin, name), transform(this), plugin(plugin),
      targetIndex(targetIndex) {}

std::string ModulationTargetParameter::convertValueToString(float natural) const {
    return transform.convertValueToString(natural);
}

void ModulationTargetParameter::updateValue(float natural) {
    // The base class takes the new value first, because transform reads the current value from
    // this parameter.
    FloatPluginParameter::updateValue(natural);
    ModulationMatrix* matrix = plugin->getModulationMatrix();
    // Without a matrix or a matching target the parameter itself is still updated; only the
    // forwarding is left out.
    if (!matrix || targetIndex < 0 || targetIndex >= matrix->getNumTargets())
        return;
    matrix->getTarget(targetIndex)
        ->setStaticValue(transform.getValue(), ModulationMatrix::cInterpolationGlide);
}

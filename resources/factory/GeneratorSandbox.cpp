/*
 * Completes the sandbox's bundle on disk while constructing, so a plug-in instance must be made
 * afterwards; a map that cannot be saved throws.
 */
#include "resources/factory/GeneratorSandbox.h"

#include "plugin/midi/ControllerMapping.h"
#include "tests/support/NeutralCharacteristics.h"

#include <stdexcept>

GeneratorSandbox::GeneratorSandbox() {
    bundle.writeInfo("0.0.0");
    writeNeutralCharacteristics(bundle.resources());
    if (!ControllerMapping().saveToFile(bundle.resource("MidiControllerMap.qmm")))
        throw std::runtime_error("cannot write a controller map");
}

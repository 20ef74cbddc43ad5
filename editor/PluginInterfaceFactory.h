#pragma once

#include "editor/GenericPluginInterface.h"

// The product's editor factory: the host adapter's editor view calls it with the user interface
// made on the host's window and takes ownership of the editor it returns (which owns the user
// interface from then on). Main thread only.
GenericPluginInterface*
createPluginInterfaceInstance(gui::UserInterface* ui, GenericPlugin* plugin,
                              GenericPluginInterface::InterfaceListener* listener);

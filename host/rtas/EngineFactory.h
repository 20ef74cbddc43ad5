#pragma once

// Where the group and every process get their engine.

#include "engine/PluginFactory.h"

class GenericPlugin;

using EngineFactory = GenericPlugin* (*)();

// createPluginInstance unless another factory was installed.
GenericPlugin* createEngine();
// Installs the factory the next groups and processes use; null restores createPluginInstance.
// Tests install small engines of their own here.
void setEngineFactory(EngineFactory factory);

#pragma once

class GenericPlugin;

// The product's engine factory: a new DuskvalePlugin, owned by the caller.
GenericPlugin* createPluginInstance();

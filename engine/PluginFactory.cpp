/*
 * Lets callers get the concrete plugin while seeing only GenericPlugin.
 */
#include "engine/PluginFactory.h"

#include "engine/DuskvalePlugin.h"

GenericPlugin* createPluginInstance() {
    return new DuskvalePlugin();
}

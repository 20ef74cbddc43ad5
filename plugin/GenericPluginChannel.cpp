/*
 * Ties a channel to its engine: the constructor registers it, so construction order decides which
 * input and output it serves, and makes two graph inputs from the environment, which initialize
 * must have created already.
 */
#include "plugin/GenericPlugin.h"

GenericPlugin::Channel::Channel(GenericPlugin* plugin)
    : hostInput(nullptr), sideChainInput(nullptr) {
    plugin->registerChannel(this);
    hostInput = new wave::Input(plugin->getEnvironment());
    sideChainInput = new wave::Input(plugin->getEnvironment());
}

GenericPlugin::Channel::~Channel() {
    delete hostInput;
    delete sideChainInput;
}

void GenericPlugin::Channel::parameterChange(int) {}

void GenericPlugin::Channel::setInputBuffer(float* buffer, int count) {
    hostInput->setInputBuffer(buffer, count);
}

void GenericPlugin::Channel::setSideChainBuffer(float* buffer, int count) {
    sideChainInput->setInputBuffer(buffer, count);
}

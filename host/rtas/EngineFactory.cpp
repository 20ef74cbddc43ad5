/*
 * Makes engines through the installed factory; its atomic pointer is loaded once, so test and call
 * agree.
 */
#include "host/rtas/EngineFactory.h"

#include <atomic>

namespace {

std::atomic<EngineFactory> factory{nullptr};

} // namespace

GenericPlugin* createEngine() {
    EngineFactory installed = factory.load();
    return installed ? installed() : createPluginInstance();
}

void setEngineFactory(EngineFactory newFactory) {
    factory.store(newFactory);
}

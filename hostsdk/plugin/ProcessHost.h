#pragma once

#include "hostsdk/HostInterface.h"

#include <functional>

class CEffectProcess;

namespace hostsdk {

// The host's handle of one process; Release deletes both and tells the module.
class ProcessHost : public HostProcess {
public:
    using ReleaseHandler = std::function<void(ProcessHost*)>;
};

// Takes ownership of an initialised process.
ProcessHost* createProcessHost(CEffectProcess* process, ProcessHost::ReleaseHandler onRelease);

} // namespace hostsdk

#pragma once

// How the system starts another program (a dialog helper, the web page opener): with the
// signals as a program started from a shell finds them, whatever the host made of its own
// process. A host may ignore SIGPIPE and SIGXFSZ (plughost does), and what is ignored stays
// ignored across exec; a thread may block signals, and its mask is inherited. The attributes
// start the program with those two at their default and no signal blocked; the calling
// process's own dispositions and mask are left as they are. Implemented in platform/posix.

#include <spawn.h>

class SpawnAttributes {
public:
    SpawnAttributes();
    ~SpawnAttributes();
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    // For posix_spawn and posix_spawnp.
    const posix_spawnattr_t* get() const { return &attributes; }

private:
    posix_spawnattr_t attributes;
};

/*
 * Prepares attributes that start a spawned child with no signal blocked and with default SIGPIPE
 * and SIGXFSZ handling, since a child otherwise inherits blocked and ignored signals.
 */
#include "foundation/SpawnAttributes.h"

#include <csignal>

SpawnAttributes::SpawnAttributes() {
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}

SpawnAttributes::~SpawnAttributes() {
    posix_spawnattr_destroy(&attributes);
}

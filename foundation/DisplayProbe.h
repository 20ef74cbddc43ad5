#pragma once

// Whether an X server answers, asked on a connection of its own that needs no Xlib: Xlib waits
// for a server that never answers without a limit and cannot be interrupted, so a caller that
// must stay in control asks here first, within a bound.

#include <string>

enum class DisplayAnswer {
    answers,     // the server answered the connection's setup (accepted or refused it)
    silent,      // it took the connection but did not answer within the bound
    unreachable, // no server takes connections there (gone, or the connection was refused)
    interrupted, // the wake descriptor became readable first
    unknown      // a display name this does not understand: only Xlib can tell
};

// How long a connection found lost waits to learn whether its server still answers: a server
// that does means another client closed the connection (XKillClient, xkill).
constexpr int cLostConnectionProbeMilliseconds = 2000;

// displayName as $DISPLAY gives it (":N", ":N.S", "unix:N", "HOST:N", "tcp/HOST:N"). Waits at
// most `milliseconds`, less once wakeDescriptor (-1: none) is readable.
DisplayAnswer probeDisplay(const std::string& displayName, int milliseconds,
                           int wakeDescriptor = -1);

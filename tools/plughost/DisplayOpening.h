#pragma once

// Opening plughost's X display within a bound. Xlib waits for a server that never answers (a
// stale forwarded display, a host whose name lookup never ends, a listener that says nothing or
// half a reply) without a limit and without letting a signal in: the opening runs on a thread of
// its own, and the caller stops waiting at the bound or when its wake descriptor becomes
// readable, leaving the thread to end by itself. One connection only: the one Xlib makes.

#include <string>

struct _XDisplay; // Xlib's Display

namespace plughost {

struct DisplayOpening {
    enum Outcome {
        opened,     // display is the caller's to close
        failed,     // Xlib could not open it (no server, refused, gone while opening)
        silent,     // the bound came first
        interrupted // the wake descriptor became readable first
    };
    Outcome outcome;
    _XDisplay* display; // when opened, else null
};

// name "" is $DISPLAY, as Xlib reads it. milliseconds < 0: no bound; wakeDescriptor -1: none.
// From the first call on, Xlib is thread-safe (XInitThreads) and the process's Xlib I/O error
// handler is plughost's: it returns, so that each connection's exit handler, not Xlib's exit,
// decides what a lost connection does.
DisplayOpening openDisplayWithin(const std::string& name, int milliseconds,
                                 int wakeDescriptor = -1);

} // namespace plughost

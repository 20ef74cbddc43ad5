#pragma once

// Memory a library allocates and may have to abandon (Xlib's for a display given up half-made)
// is not ours to free: while paused, a sanitizer build's leak checker does not count what this
// thread allocates. Nothing in other builds.
void pauseLeakChecks(bool pause);

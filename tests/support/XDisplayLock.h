#pragma once

// One test process at a time drives the pointer and stacks windows on an X display: a lock
// file per display name, held while the returned descriptor stays open (-1: not locked).
int lockXDisplay(const char* displayName);

// TemporaryHome now lives in the shared test support. tests/host/support/HostTestHome.cpp still
// includes this file; delete it once that includes "support/TemporaryHome.h" instead.
#include "support/TemporaryHome.h"

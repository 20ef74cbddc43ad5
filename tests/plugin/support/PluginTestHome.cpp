// Every plug-in test runs with HOME and the XDG folders in a temporary folder: an engine reads
// and writes the preferences, the MIDI map and the preset folder of whatever home it finds.
#include "support/TemporaryHome.h"

namespace {

[[maybe_unused]] ::testing::Environment* const home =
    ::testing::AddGlobalTestEnvironment(new TemporaryHomeForAllTests());

} // namespace

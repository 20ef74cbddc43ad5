// Every host test runs with HOME and the XDG folders in a temporary folder: engines read and
// write the preferences, the MIDI map and the preset folder of whatever home they find.
#include "support/TemporaryHome.h"

namespace {

[[maybe_unused]] ::testing::Environment* const home =
    ::testing::AddGlobalTestEnvironment(new TemporaryHomeForAllTests());

} // namespace

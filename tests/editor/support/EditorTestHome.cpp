// Every editor test runs with HOME and the XDG folders in a temporary folder.
#include "support/TemporaryHome.h"

namespace {

[[maybe_unused]] ::testing::Environment* const home =
    ::testing::AddGlobalTestEnvironment(new TemporaryHomeForAllTests());

} // namespace

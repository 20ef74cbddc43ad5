// Every plug-in test runs with HOME and the XDG folders in a temporary folder: an engine reads
// and writes the preferences, the MIDI map and the preset folder of whatever home it finds.
// The temporary home of the platform tests serves here as well.
#include "platform/support/TemporaryHome.cpp"

#include <gtest/gtest.h>

namespace {

class PluginTestHome : public ::testing::Environment {
public:
    void SetUp() override { home = new TemporaryHome(); }
    void TearDown() override {
        delete home;
        home = nullptr;
    }

private:
    TemporaryHome* home = nullptr;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new PluginTestHome());

} // namespace

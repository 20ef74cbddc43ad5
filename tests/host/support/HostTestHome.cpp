// Every host test runs with HOME and the XDG folders in a temporary folder: engines read and
// write the preferences, the MIDI map and the preset folder of whatever home they find.
#include "platform/support/TemporaryHome.cpp"

#include <gtest/gtest.h>

namespace {

class HostTestHome : public ::testing::Environment {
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
    ::testing::AddGlobalTestEnvironment(new HostTestHome());

} // namespace

/*
 * Registers a GoogleTest global environment during static initialization, so its temporary folders
 * serve the whole test run, and answers path queries from it.
 */
#include "engine/support/EngineTestHome.h"

#include "support/NeutralCharacteristics.h"
#include "support/TemporaryHome.h"

namespace {

class EngineTestHome : public TemporaryBundleForAllTests {
public:
    EngineTestHome() : TemporaryBundleForAllTests("Test.bundle") {}

protected:
    void fill(TemporaryBundle& bundle) override { writeNeutralCharacteristics(bundle.resources()); }
};

// GoogleTest takes ownership and deletes the object, so nothing here may; the cast recovers the
// derived type from the returned base pointer.
EngineTestHome* const environment =
    static_cast<EngineTestHome*>(::testing::AddGlobalTestEnvironment(new EngineTestHome()));

} // namespace

namespace engine_test {

const std::string& temporaryRoot() {
    return environment->root();
}

std::string bundleResourcesPath() {
    return environment->resources();
}

void writeCharacteristicFiles() {
    writeNeutralCharacteristics(bundleResourcesPath());
}

} // namespace engine_test

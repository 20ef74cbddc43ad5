/*
 * Registers one global test environment that copies the built resources into a temporary bundle,
 * and hands its paths to the tests.
 */
#include "resources/support/InstalledBundle.h"

#include "support/TemporaryHome.h"

#include <filesystem>

namespace {

class InstalledBundle : public TemporaryBundleForAllTests {
public:
    InstalledBundle() : TemporaryBundleForAllTests("Duskvale.bundle") {}

protected:
    void fill(TemporaryBundle& bundle) override {
        std::filesystem::copy(DUSKVALE_BUILT_RESOURCES, bundle.resources(),
                              std::filesystem::copy_options::recursive);
    }
};

// Runs during static initialization, before the tests start. GoogleTest owns the object, so
// nothing here deletes it.
InstalledBundle* const environment =
    static_cast<InstalledBundle*>(::testing::AddGlobalTestEnvironment(new InstalledBundle()));

} // namespace

namespace resources_test {

const std::string& temporaryRoot() {
    return environment->root();
}

std::string bundleResourcesPath() {
    return environment->resources();
}

} // namespace resources_test

#pragma once

#include "support/Sandbox.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

// TemporaryHome and TemporaryBundle (support/Sandbox.h) for test programs.

// One TemporaryHome for a whole test program, from before its first test until after its last.
// A program registers it once:
//   [[maybe_unused]] ::testing::Environment* const home =
//       ::testing::AddGlobalTestEnvironment(new TemporaryHomeForAllTests());
class TemporaryHomeForAllTests : public ::testing::Environment {
public:
    void SetUp() override { home = std::make_unique<TemporaryHome>(); }
    void TearDown() override { home.reset(); }

protected:
    std::unique_ptr<TemporaryHome> home;
};

// A TemporaryHome for a whole test program with a bundle in it, registered as the module: named
// bundleName, with an Info.plist of version 1.0.0 and what fill() puts into it.
class TemporaryBundleForAllTests : public TemporaryHomeForAllTests {
public:
    explicit TemporaryBundleForAllTests(std::string bundleName) : name(std::move(bundleName)) {}
    void SetUp() override {
        TemporaryHomeForAllTests::SetUp();
        bundle = std::make_unique<TemporaryBundle>(home->path(name));
        bundle->writeInfo("1.0.0");
        fill(*bundle);
    }
    void TearDown() override {
        bundle.reset();
        TemporaryHomeForAllTests::TearDown();
    }
    const std::string& root() const { return home->root(); }
    std::string resources() const { return bundle->resources(); }

protected:
    virtual void fill(TemporaryBundle& filled) = 0;

private:
    std::string name;
    std::unique_ptr<TemporaryBundle> bundle;
};

#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

// A fresh folder tree for one test, removed afterwards. While it lives, HOME and every XDG
// folder the system reads point inside it, so no test reads or writes the real home:
//   HOME              root()/home (made at once)
//   XDG_CONFIG_HOME   root()/config      XDG_DATA_HOME      root()/data
//   XDG_CACHE_HOME    root()/cache       XDG_MUSIC_DIR      root()/home/Music
//   XDG_DOCUMENTS_DIR root()/home/Documents
// Only the home folder exists at first, so a test sees every folder the code makes.
class TemporaryHome {
public:
    TemporaryHome();
    ~TemporaryHome();
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    const std::string& root() const { return rootPath; }
    std::string path(const std::string& relative) const { return rootPath + "/" + relative; }
    // Sets (or, with null, unsets) a variable of the environment until the home goes.
    void setVariable(const char* name, const char* value);

private:
    std::string rootPath;
    std::vector<std::pair<std::string, std::string>> saved;
    std::vector<std::string> unset;
};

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

#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

// The temporary home and bundle every test, benchmark, fuzz target and build-time generator runs
// in, so that none of them reads or writes the real user's folders. Free of GoogleTest; tests
// include support/TemporaryHome.h, which adds the test-program environment.

// A fresh folder tree, removed afterwards. While it lives, HOME and every XDG folder the system
// reads point inside it:
//   HOME              root()/home (made at once)
//   XDG_CONFIG_HOME   root()/config      XDG_DATA_HOME      root()/data
//   XDG_CACHE_HOME    root()/cache       XDG_MUSIC_DIR      root()/home/Music
//   XDG_DOCUMENTS_DIR root()/home/Documents
// Only the home folder exists at first, so a test sees every folder the code makes. The prefix
// names the temporary folder, so that one left behind tells who made it.
class TemporaryHome {
public:
    explicit TemporaryHome(const std::string& prefix = "duskvale-home");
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

// A plug-in bundle with an empty Contents/Resources folder, registered as the module while it
// lives; the module registered before comes back afterwards.
class TemporaryBundle {
public:
    // Test.bundle in a temporary home of its own, removed with the bundle.
    TemporaryBundle();
    // At a path inside a home someone else holds.
    explicit TemporaryBundle(std::string path);
    ~TemporaryBundle();
    TemporaryBundle(const TemporaryBundle&) = delete;
    TemporaryBundle& operator=(const TemporaryBundle&) = delete;

    const std::string& root() const { return rootPath; }
    std::string resources() const { return rootPath + "/Contents/Resources"; }
    // A path below Resources; its parent folders are made.
    std::string resource(const std::string& relative) const;
    // A path beside the bundle, in the folder that holds it.
    std::string file(const std::string& name) const;
    // Contents/Info.plist with the version, and the identifier and help book name where given.
    void writeInfo(const std::string& version, const std::string& identifier = "",
                   const std::string& helpBook = "") const;

private:
    std::unique_ptr<TemporaryHome> ownHome;
    std::string rootPath;
    void* previous;
};

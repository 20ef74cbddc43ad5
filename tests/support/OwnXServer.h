#pragma once

// An Xvfb server of one test's own, for a test that stops it: the server picks a free display
// number itself, so it never meets the suite's server or another test's.

#include <string>
#include <vector>

class Unprivileged;

// Starts the program arguments[0] (a path, or a name looked up on PATH) with its standard output
// and error going to files; its process id, or -1. With `as`, it runs as that user where the
// tests run as root (the files are opened before, as root).
int spawnProgram(const std::vector<std::string>& arguments, const std::string& outPath,
                 const std::string& errPath, const Unprivileged* as = nullptr);

class OwnXServer {
public:
    OwnXServer() = default;
    ~OwnXServer(); // stops the server if it still runs
    OwnXServer(const OwnXServer&) = delete;
    OwnXServer& operator=(const OwnXServer&) = delete;

    // "" once the server accepts connections, else why not (the test then skips). It keeps going
    // when its last client leaves unless `resets`: then it resets, as a server started plainly
    // does.
    std::string start(bool resets = false);
    // Its display name, ":N".
    const std::string& name() const { return displayName; }
    // Kills the server at once, as a crash would, and waits for it to end. Its display number
    // stays taken until the object goes, so that no other server answers there meanwhile.
    void kill();
    // Stops the server (SIGSTOP), as a server that stops answering; it keeps its connections.
    void stop();
    void resume();

private:
    int pid = -1;
    std::string displayName;
    int heldNumber = -1; // the killed server's display number, held by this process
};

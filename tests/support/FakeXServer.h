#pragma once

// A listener at an X display that is no working server: it takes each connection and then says
// nothing, sends half a setup reply, sends bytes that are no reply, or hangs up. The connections
// it took stay open until it goes.

#include <atomic>
#include <string>
#include <thread>
#include <vector>

class FakeXServer {
public:
    enum Manner { silent, halfReply, garbage, hangUp };

    explicit FakeXServer(Manner manner) : manner(manner) {}
    ~FakeXServer();
    FakeXServer(const FakeXServer&) = delete;
    FakeXServer& operator=(const FakeXServer&) = delete;

    // Listens at a local display ":N" or, given an address ("127.0.0.1", "::1"), on the TCP port
    // of display N there (6000 + N); "" once clients may connect, else why not.
    std::string start(const std::string& address = "");
    // N.
    int number() const { return displayNumber; }
    // The connections taken so far.
    int connections() const { return taken.load(); }

private:
    void run();
    void answer(int client);

    const Manner manner;
    int displayNumber = -1;
    int listener = -1;
    int wake[2] = {-1, -1};
    std::vector<int> clients;
    std::atomic<int> taken{0};
    std::thread thread;
};

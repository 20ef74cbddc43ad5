/*
 * Accepts connections at an X display number and leaves each one without a usable setup reply.
 * start() finds a free number, listens there and starts a thread on run(), which takes clients one
 * at a time and passes each to answer(). That thread alone touches the client list while it runs,
 * so the destructor wakes it through the pipe and joins it before closing descriptors. One object
 * takes one successful start(), since assigning over a running thread ends the program.
 */
#include "support/FakeXServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

namespace {

// Display numbers above the suite's servers and its proxies'.
constexpr int cFirstDisplay = 5000;
constexpr int cDisplaysTried = 2000;

// Bound and listening at display `number`: a local one (the abstract socket Xlib tries first),
// or the TCP port of that display at `address`; -1 when taken.
int listenAt(int number, const std::string& address) {
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (address.empty()) {
        auto* local = reinterpret_cast<sockaddr_un*>(&storage);
        local->sun_family = AF_UNIX;
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
        // The first byte of sun_path stays zero, which on Linux marks an abstract name: no file
        // appears, and the name ends where the length says, not at a terminator.
        std::memcpy(local->sun_path + 1, path.data(), path.size());
        length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + path.size());
    } else if (address.find(':') != std::string::npos) {
        auto* ip6 = reinterpret_cast<sockaddr_in6*>(&storage);
        ip6->sin6_family = AF_INET6;
        // Display 5000 is port 11000, and the last one tried, 6999, is port 12999.
        ip6->sin6_port = htons(uint16_t(6000 + number));
        if (inet_pton(AF_INET6, address.c_str(), &ip6->sin6_addr) != 1)
            return -1;
        length = sizeof(sockaddr_in6);
    } else {
        auto* ip4 = reinterpret_cast<sockaddr_in*>(&storage);
        ip4->sin_family = AF_INET;
        ip4->sin_port = htons(uint16_t(6000 + number));
        if (inet_pton(AF_INET, address.c_str(), &ip4->sin_addr) != 1)
            return -1;
        length = sizeof(sockaddr_in);
    }
    const int fd = socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&storage), length) == 0 &&
        listen(fd, 8) == 0)
        return fd;
    if (fd >= 0)
        close(fd);
    return -1;
}

} // namespace

FakeXServer::~FakeXServer() {
    if (thread.joinable()) {
        (void)!write(wake[1], "", 1);
        thread.join();
    }
    // Safe to walk only after the join, as run() adds to this list without a lock.
    for (int fd : clients)
        close(fd);
    for (int fd : {listener, wake[0], wake[1]})
        if (fd >= 0)
            close(fd);
}

std::string FakeXServer::start(const std::string& address) {
    // Shared by all objects in the process, so no two of them try the same number.
    static std::atomic<int> nextNumber{cFirstDisplay};
    if (pipe2(wake, O_CLOEXEC) != 0)
        return "cannot make a pipe for the fake server";
    for (int number = nextNumber++; number < cFirstDisplay + cDisplaysTried;
         number = nextNumber++) {
        listener = listenAt(number, address);
        if (listener >= 0) {
            displayNumber = number;
            thread = std::thread([this] { run(); });
            return "";
        }
    }
    return "no display number is free for the fake server at \"" + address + "\"";
}

void FakeXServer::run() {
    for (;;) {
        pollfd fds[2] = {{wake[0], POLLIN, 0}, {listener, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0)
            continue;
        // Looked at before the listener, so waiting clients cannot put off the end.
        if (fds[0].revents != 0)
            return;
        const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        // Counted before the answer, so a client that has seen its reply or hang-up is already in
        // connections().
        ++taken;
        answer(client);
    }
}

// After the client's setup request (its first 12 bytes), as the manner says.
void FakeXServer::answer(int client) {
    if (manner == hangUp) {
        close(client);
        return;
    }
    // Listed before anything can return, so the destructor closes the client whichever way this
    // ends.
    clients.push_back(client);
    if (manner == silent)
        return;
    char request[12];
    // A stream may deliver the 12 bytes in pieces; a client that leaves before sending them all
    // gets no reply.
    for (size_t got = 0; got < sizeof(request);) {
        const ssize_t read = recv(client, request + got, sizeof(request) - got, 0);
        if (read <= 0)
            return;
        got += size_t(read);
    }
    // Accepted, protocol 11.0, 100 units of setup data to come: only 8 of them come.
    const unsigned char half[] = {1, 0, 11, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                  0, 0, 0,  0, 0, 0, 0,   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // A setup reply begins with status 0, 1 or 2, and 'H' is 72. The string's terminator is not
    // sent.
    const char noReply[] = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n";
    if (manner == halfReply)
        (void)!send(client, half, sizeof(half), MSG_NOSIGNAL);
    else
        (void)!send(client, noReply, sizeof(noReply) - 1, MSG_NOSIGNAL);
}

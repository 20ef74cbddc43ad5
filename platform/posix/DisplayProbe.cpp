/*
 * Finds out whether an X server answers under a display name without going through Xlib, whose
 * opening could block. The name is split into protocol, host and display number, which select the
 * local sockets or TCP. Each candidate socket is connected without blocking and sent a setup
 * request, and a first byte in return counts as an answer. One deadline, fixed at the start, is
 * shared by the waits on all candidates, and a readable wake descriptor ends a wait early. A name
 * this code cannot judge gives unknown rather than unreachable.
 */
#include "foundation/DisplayProbe.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

// Owns the descriptor, so each return path of a probe closes it; copying is disabled because two
// owners would close it twice.
class Socket {
public:
    explicit Socket(int fd) : fd(fd) {}
    ~Socket() {
        if (fd >= 0)
            close(fd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    const int fd;
};

// Waits for `events` on fd until the deadline: the events seen, 0 at the deadline, -1 when the
// wake descriptor came first.
int waitFor(int fd, short events, Clock::time_point deadline, int wake) {
    for (;;) {
        // Recomputed on each pass, so a poll restarted after a signal does not extend the wait.
        // Less than a whole millisecond left rounds down to 0 and counts as the deadline.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return 0;
        pollfd fds[2] = {{fd, events, 0}, {wake, POLLIN, 0}};
        const int ready = poll(fds, wake >= 0 ? 2 : 1, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return 0;
        // Checked before fd, so the wake descriptor wins when both are ready.
        if (wake >= 0 && fds[1].revents != 0)
            return -1;
        // This may be POLLERR or POLLHUP without the requested event; callers learn the real
        // result from getsockopt or recv.
        if (ready > 0)
            return fds[0].revents;
    }
}

// A non-blocking connect, finished within the deadline.
DisplayAnswer connectWithin(int fd, const sockaddr* address, socklen_t length,
                            Clock::time_point deadline, int wake) {
    if (connect(fd, address, length) == 0)
        return DisplayAnswer::answers;
    if (errno != EINPROGRESS && errno != EAGAIN)
        return DisplayAnswer::unreachable;
    if (const int ready = waitFor(fd, POLLOUT, deadline, wake); ready <= 0)
        return ready < 0 ? DisplayAnswer::interrupted : DisplayAnswer::silent;
    // A socket also becomes ready when its connect fails, so SO_ERROR has to tell success from
    // refusal.
    int error = 0;
    socklen_t size = sizeof(error);
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
        return DisplayAnswer::unreachable;
    return DisplayAnswer::answers;
}

// Sends a setup with no authorization: a server answers it either way, with its acceptance or
// its reason to refuse.
DisplayAnswer askSetup(int fd, Clock::time_point deadline, int wake) {
    const unsigned char setup[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // MSG_NOSIGNAL turns a hang-up by the server into an error here instead of a SIGPIPE that
    // could end the process.
    if (send(fd, setup, sizeof(setup), MSG_NOSIGNAL) != ssize_t(sizeof(setup)))
        return DisplayAnswer::unreachable;
    if (const int ready = waitFor(fd, POLLIN, deadline, wake); ready <= 0)
        return ready < 0 ? DisplayAnswer::interrupted : DisplayAnswer::silent;
    // One byte is enough, whatever it says. recv returns 0 when the server closed without
    // replying, which counts as unreachable.
    unsigned char answer = 0;
    return recv(fd, &answer, 1, MSG_DONTWAIT) == 1 ? DisplayAnswer::answers
                                                   : DisplayAnswer::unreachable;
}

DisplayAnswer probeSocket(int family, const sockaddr* address, socklen_t length,
                          Clock::time_point deadline, int wake) {
    Socket socket(::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.fd < 0)
        return DisplayAnswer::unknown;
    const DisplayAnswer connected = connectWithin(socket.fd, address, length, deadline, wake);
    return connected == DisplayAnswer::answers ? askSetup(socket.fd, deadline, wake) : connected;
}

// The server's local socket, the abstract one first as Xlib tries them.
DisplayAnswer probeLocal(const std::string& number, Clock::time_point deadline, int wake) {
    const std::string path = "/tmp/.X11-unix/X" + number;
    DisplayAnswer answer = DisplayAnswer::unreachable;
    for (const bool abstract : {true, false}) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // An abstract address starts with a NUL, which the zeroed sun_path supplies when the path
        // is copied to index 1. The length counts exactly the bytes used, as trailing NULs would
        // be part of an abstract name. For display 0 the path has 17 bytes, so the abstract form
        // uses 18; five digits, the most probeDisplay lets through, still fit easily.
        const size_t at = abstract ? 1 : 0;
        std::memcpy(address.sun_path + at, path.data(), path.size());
        const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + at + path.size());
        answer = probeSocket(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), length, deadline,
                             wake);
        // Only unreachable moves on to the file system socket; a silent server or an interruption
        // is final.
        if (answer != DisplayAnswer::unreachable)
            return answer;
    }
    return answer;
}

DisplayAnswer probeTcp(const std::string& host, const std::string& number,
                       Clock::time_point deadline, int wake) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // Display 1 is port 6001. stoi cannot throw here, since probeDisplay passes on one to five
    // digits only.
    const std::string port = std::to_string(6000 + std::stoi(number));
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0 || !found)
        return DisplayAnswer::unknown;
    DisplayAnswer answer = DisplayAnswer::unreachable;
    // Tries the next resolved address only while the previous ones were unreachable.
    for (addrinfo* a = found; a && answer == DisplayAnswer::unreachable; a = a->ai_next)
        answer = probeSocket(a->ai_family, a->ai_addr, a->ai_addrlen, deadline, wake);
    freeaddrinfo(found);
    return answer;
}

} // namespace

DisplayAnswer probeDisplay(const std::string& displayName, int milliseconds, int wakeDescriptor) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    std::string host = displayName;
    // The last colon separates the display number. "tcp/example:1.0" gives host "tcp/example" and
    // number "1.0", cut to "1" at the dot; the slash then splits off protocol "tcp" and leaves
    // host "example".
    const size_t colon = host.rfind(':');
    if (colon == std::string::npos)
        return DisplayAnswer::unknown;
    std::string number = host.substr(colon + 1);
    host.erase(colon);
    number = number.substr(0, number.find('.'));
    // A colon still left in the host, as in "::1:0", is not interpreted here.
    if (number.empty() || number.size() > 5 || host.find(':') != std::string::npos)
        return DisplayAnswer::unknown;
    for (const char c : number)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return DisplayAnswer::unknown;
    std::string protocol;
    if (const size_t slash = host.find('/'); slash != std::string::npos) {
        protocol = host.substr(0, slash);
        host.erase(0, slash + 1);
    }
    if (protocol.empty() && (host.empty() || host == "unix")) {
        const DisplayAnswer local = probeLocal(number, deadline, wakeDescriptor);
        // Xlib tries the host's TCP port where no local socket takes it.
        return local == DisplayAnswer::unreachable && host.empty() ? DisplayAnswer::unknown : local;
    }
    if (protocol == "unix")
        return probeLocal(number, deadline, wakeDescriptor);
    if ((protocol.empty() || protocol == "tcp" || protocol == "inet" || protocol == "inet6") &&
        !host.empty())
        return probeTcp(host, number, deadline, wakeDescriptor);
    return DisplayAnswer::unknown;
}

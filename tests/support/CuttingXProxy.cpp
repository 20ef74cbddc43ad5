#include "support/CuttingXProxy.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>

namespace {

// Display numbers far above the ones the suite's servers take.
constexpr int cFirstDisplay = 3000;
constexpr int cDisplaysTried = 2000;

// What the proxy's thread is woken for: to stop, or to cut.
constexpr char cStop = 0;
constexpr char cCutNow = 1;
constexpr char cRelease = 2;

unsigned read16(const std::string& bytes, size_t at, bool bigEndian) {
    const unsigned a = static_cast<unsigned char>(bytes[at]);
    const unsigned b = static_cast<unsigned char>(bytes[at + 1]);
    return bigEndian ? (a << 8) | b : a | (b << 8);
}

size_t read32(const std::string& bytes, size_t at, bool bigEndian) {
    const size_t high = read16(bytes, at + (bigEndian ? 0 : 2), bigEndian);
    const size_t low = read16(bytes, at + (bigEndian ? 2 : 0), bigEndian);
    return (high << 16) | low;
}

size_t padded(size_t length) {
    return (length + 3) & ~size_t(3);
}

// The length of the connection setup at the start of bytes, 0 while it is incomplete.
size_t setupLength(const std::string& bytes) {
    if (bytes.size() < 12)
        return 0;
    const bool bigEndian = bytes[0] == 'B';
    const size_t length =
        12 + padded(read16(bytes, 6, bigEndian)) + padded(read16(bytes, 8, bigEndian));
    return bytes.size() >= length ? length : 0;
}

// The length of the request at the start of bytes (a big request's too), 0 while it is
// incomplete. A length the protocol does not allow takes everything there is.
size_t requestLength(const std::string& bytes, bool bigEndian) {
    if (bytes.size() < 4)
        return 0;
    size_t length = size_t(read16(bytes, 2, bigEndian)) * 4;
    if (length == 0) {
        if (bytes.size() < 8)
            return 0;
        length = read32(bytes, 4, bigEndian) * 4;
    }
    if (length < 4)
        return bytes.size();
    return bytes.size() >= length ? length : 0;
}

bool sendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        data += sent;
        size -= size_t(sent);
    }
    return true;
}

int connectToServer(const std::string& display) {
    const std::string path = "/tmp/.X11-unix/X" + display.substr(display.find(':') + 1);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path))
        return -1;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

struct CuttingXProxy::Link {
    int client = -1;
    int server = -1;
    std::string pending; // from the client, not yet a whole request
    bool setupPassed = false;
    bool bigEndian = false;
    std::string answer; // the setup's, while a hang-up waits for all of it
    bool setupAnswered = false;

    ~Link() {
        close(client);
        if (server >= 0)
            close(server);
    }
};

CuttingXProxy::CuttingXProxy(const std::string& serverDisplay) : serverDisplay(serverDisplay) {}

CuttingXProxy::~CuttingXProxy() {
    if (thread.joinable()) {
        (void)!write(wake[1], &cStop, 1);
        thread.join();
    }
    links.clear();
    for (int fd : {listener, wake[0], wake[1]})
        if (fd >= 0)
            close(fd);
}

// An abstract socket of the name Xlib tries first for ":N", so no file is left behind. A number
// is never taken twice in a process: a client of a proxy that has cut may still try its display,
// and must not reach another proxy there.
std::string CuttingXProxy::start(long cut) {
    static std::atomic<int> nextNumber{cFirstDisplay};
    cutAt = cut;
    if (pipe2(wake, O_CLOEXEC) != 0)
        return "cannot make a pipe for the proxy";
    for (int number = nextNumber++; number < cFirstDisplay + cDisplaysTried;
         number = nextNumber++) {
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, path.data(), path.size());
        const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + path.size());
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return "cannot make a socket for the proxy";
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 && listen(fd, 8) == 0) {
            listener = fd;
            displayName = ":" + std::to_string(number);
            thread = std::thread([this] { run(); });
            return "";
        }
        close(fd);
    }
    return "no display number is free for the proxy";
}

void CuttingXProxy::cutNow() {
    if (!thread.joinable())
        return;
    (void)!write(wake[1], &cCutNow, 1);
    // A bound only against a proxy thread that has ended.
    for (int i = 0; i < 60000 && !allCut.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void CuttingXProxy::release() {
    holdAt.store(cNever);
    holdOpcode.store(-1);
    if (thread.joinable())
        (void)!write(wake[1], &cRelease, 1);
}

std::vector<long> CuttingXProxy::burstStarts() const {
    std::lock_guard<std::mutex> lock(mutex);
    return bursts;
}

long CuttingXProxy::firstRequestOf(int opcode, long from) const {
    std::lock_guard<std::mutex> lock(mutex);
    for (size_t i = size_t(std::max(from, 0L)); i < opcodes.size(); ++i)
        if (opcodes[i] == opcode)
            return long(i);
    return -1;
}

void CuttingXProxy::run() {
    for (;;) {
        std::vector<pollfd> fds{{wake[0], POLLIN, 0}, {listener, POLLIN, 0}};
        for (const std::unique_ptr<Link>& link : links) {
            // A client hung up on is no longer read, so its end stays open until the client
            // closes it: a close the client could read first would spare it the failing write.
            fds.push_back({link->client, short(link->setupAnswered ? 0 : POLLIN), 0});
            fds.push_back({link->server, POLLIN, 0});
        }
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[0].revents != 0) {
            char command = 0;
            const bool got = read(wake[0], &command, 1) == 1;
            if (got && command == cRelease) {
                holding.store(false);
                for (const std::unique_ptr<Link>& link : links)
                    if (!passPending(*link))
                        break;
                if (cut.load())
                    break;
                continue;
            }
            if (!got || command != cCutNow)
                return;
            cutAll();
            break;
        }
        // Each link in turn; one that ends is dropped, and the cut ends them all.
        const size_t count = links.size();
        std::vector<Link*> ended;
        for (size_t i = 0; i < count; ++i) {
            Link& link = *links[i];
            const bool clientReady = fds[2 + 2 * i].revents != 0;
            const bool serverReady = fds[3 + 2 * i].revents != 0;
            if (clientReady && !fromClient(link)) {
                if (cut.load())
                    break;
                ended.push_back(&link);
            } else if (serverReady && !fromServer(link)) {
                ended.push_back(&link);
            }
        }
        if (cut.load())
            break;
        for (Link* gone : ended)
            std::erase_if(links,
                          [gone](const std::unique_ptr<Link>& l) { return l.get() == gone; });
        if (fds[1].revents != 0)
            accept();
    }
    // Cut: each new connection is taken and hung up at once until the proxy goes.
    for (;;) {
        pollfd fds[2] = {{wake[0], POLLIN, 0}, {listener, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        char command = 0;
        if (fds[0].revents != 0 && read(wake[0], &command, 1) == 1 && command == cStop)
            return;
        if (fds[1].revents != 0)
            if (const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC); client >= 0)
                close(client);
    }
}

void CuttingXProxy::accept() {
    const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
        return;
    ++accepted;
    auto link = std::make_unique<Link>();
    link->client = client;
    link->server = connectToServer(serverDisplay);
    if (link->server >= 0)
        links.push_back(std::move(link));
}

bool CuttingXProxy::fromClient(Link& link) {
    char buffer[65536];
    const ssize_t got = read(link.client, buffer, sizeof(buffer));
    if (got <= 0)
        return got < 0 && errno == EINTR;
    link.pending.append(buffer, size_t(got));
    return passPending(link);
}

bool CuttingXProxy::holds(const Link& link) const {
    if (holdAt.load() != cNever && passed.load() >= holdAt.load())
        return true;
    return holdOpcode.load() >= 0 && openedHold.load() && link.setupPassed;
}

bool CuttingXProxy::passPending(Link& link) {
    for (bool first = true;; first = false) {
        if (!link.setupPassed && !link.pending.empty())
            link.bigEndian = link.pending[0] == 'B';
        const size_t length = link.setupPassed ? requestLength(link.pending, link.bigEndian)
                                               : setupLength(link.pending);
        if (length == 0)
            return true;
        if (holds(link)) {
            holding.store(true);
            return true;
        }
        if (passed.load() == cutAt.load()) {
            cutAll();
            return false;
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (first)
                bursts.push_back(passed.load());
            opcodes.push_back(link.setupPassed ? static_cast<unsigned char>(link.pending[0]) : 0);
        }
        if (!sendAll(link.server, link.pending.data(), length))
            return false;
        if (link.setupPassed && static_cast<unsigned char>(link.pending[0]) == holdOpcode.load())
            openedHold.store(true);
        link.pending.erase(0, length);
        link.setupPassed = true;
        ++passed;
    }
}

bool CuttingXProxy::fromServer(Link& link) {
    char buffer[65536];
    const ssize_t got = read(link.server, buffer, sizeof(buffer));
    if (got <= 0)
        return got < 0 && errno == EINTR;
    if (hangUp.load() && !link.setupAnswered) {
        // The whole answer at once, after the hang-up, so the write that follows it always fails.
        link.answer.append(buffer, size_t(got));
        if (link.answer.size() < 8 ||
            link.answer.size() < 8 + 4 * size_t(read16(link.answer, 6, link.bigEndian)))
            return true;
        link.setupAnswered = true;
        shutdown(link.client, SHUT_RD);
        return sendAll(link.client, link.answer.data(), link.answer.size());
    }
    if (const int delay = replyDelay.load(); delay > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    return sendAll(link.client, buffer, size_t(got));
}

// Both directions of every connection go at once: what a client sees when its server is killed.
void CuttingXProxy::cutAll() {
    cut.store(true);
    links.clear();
    allCut.store(true);
}

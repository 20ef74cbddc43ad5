#pragma once

// A display of a test's own that passes its clients' connections on to a real X server and cuts
// them all at once, as a server that dies would, before the client's Nth request: a loss of the
// display at a chosen step instead of at a moment found by chance. From the cut on it takes each
// new connection and hangs up at once, as a forwarder (ssh) of a display that is gone does; its
// display number stays taken until it goes. Requests are counted across
// every connection in the order they arrive, each connection's setup counting as one.
//
// A client sends its requests in bursts (what it had when it flushed, or had to wait for an
// answer). A cut anywhere in a burst looks the same to the client, which finds the connection
// gone at its next read or write; so the steps worth cutting before are the bursts' first
// requests, which the proxy notes.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CuttingXProxy {
public:
    static constexpr long cNever = -1;

    // serverDisplay: the display ":N" of a local server to pass the connections on to.
    explicit CuttingXProxy(const std::string& serverDisplay);
    ~CuttingXProxy();
    CuttingXProxy(const CuttingXProxy&) = delete;
    CuttingXProxy& operator=(const CuttingXProxy&) = delete;

    // Listens, cutting before request number cutAt (0: the first connection's setup); "" once
    // clients may connect, else why not.
    std::string start(long cutAt);
    // While it listens: cuts before that request number instead (one not yet passed on).
    void cutBefore(long request) { cutAt.store(request); }
    // Cuts at once, for a client that waits and sends nothing; returns once it is cut.
    void cutNow();
    // Holds back every request from that number on (0: every connection's setup, as a listener
    // that accepts and never answers does), or every one after the first with that major opcode,
    // until released: the client waits as on a server that does not answer. Set before start.
    void holdFrom(long request) { holdAt.store(request); }
    void holdAfter(int opcode) { holdOpcode.store(opcode); }
    // Each client's setup is answered whole, but from then on the proxy takes nothing more from
    // it, as a server that hangs up does: the client's next write fails, raising SIGPIPE. Set
    // before start.
    void hangUpAfterSetup() { hangUp.store(true); }
    // From now on, what the server sends (replies, events, errors) comes that much later, as from
    // a slow forwarded display: each of a client's round trips takes that long, none is lost.
    void delayReplies(int milliseconds) { replyDelay.store(milliseconds); }
    // A request is being held back.
    bool isHolding() const { return holding.load(); }
    // Passes on what was held and holds nothing more.
    void release();
    // Its display name, ":N".
    const std::string& name() const { return displayName; }
    // The requests passed on so far.
    long passedOn() const { return passed.load(); }
    // The number of the first request of each burst passed on so far.
    std::vector<long> burstStarts() const;
    // The number of the first request with that major opcode passed on so far, from request
    // number from on, or -1.
    long firstRequestOf(int opcode, long from = 0) const;
    // The connections clients made before the cut.
    int connections() const { return accepted.load(); }
    bool isCut() const { return cut.load(); }

private:
    struct Link;

    void run();
    void accept();
    // False when the cut came.
    bool fromClient(Link& link);
    // Passes on the whole requests pending from the client; false when the cut came.
    bool passPending(Link& link);
    bool holds(const Link& link) const;
    bool fromServer(Link& link);
    void cutAll();

    std::string serverDisplay;
    std::string displayName;
    int listener = -1;
    int wake[2] = {-1, -1};
    std::atomic<long> cutAt{cNever};
    std::atomic<long> holdAt{cNever};
    std::atomic<bool> hangUp{false};
    std::atomic<int> holdOpcode{-1};
    std::atomic<bool> openedHold{false}; // the request of holdOpcode has passed
    std::atomic<bool> holding{false};
    std::atomic<int> replyDelay{0};
    std::vector<std::unique_ptr<Link>> links;
    std::atomic<long> passed{0};
    mutable std::mutex mutex; // over what the tests read while requests pass
    std::vector<long> bursts;
    std::vector<unsigned char> opcodes; // of the requests passed on, the setups' as 0
    std::atomic<bool> cut{false};
    std::atomic<bool> allCut{false}; // the connections closed too
    std::atomic<int> accepted{0};
    std::thread thread;
};

#pragma once

#include <cstdint>
#include <vector>

class FreeMonitor;

namespace gui {

// Time that moves only when a test says so. Clients expire repeatedly at their period, in time
// order, and equal times in the order they were scheduled.
class ManualClock {
public:
    class Client {
    public:
        virtual void expire() = 0;

    protected:
        ~Client() = default;
    };

    ManualClock();
    ~ManualClock();
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    int64_t getTime() const { return now; } // milliseconds since construction

    // First expiry one period from now; rescheduling replaces the previous schedule.
    void schedule(Client* client, int period);
    void cancel(Client* client);
    bool isScheduled(const Client* client) const;

    // Runs every expiry due up to now + milliseconds. A client may cancel, reschedule or delete
    // anything meanwhile, the clock itself included.
    void advance(int64_t milliseconds);

private:
    struct Entry {
        Client* client;
        int64_t due;
        int period;
        uint64_t order;
    };

    std::vector<Entry> entries;
    int64_t now = 0;
    uint64_t nextOrder = 0;
    FreeMonitor* monitor;
};

} // namespace gui

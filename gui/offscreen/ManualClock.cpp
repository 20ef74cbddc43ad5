#include "gui/offscreen/ManualClock.h"

#include <algorithm>

#include "foundation/UpdatedObject.h"

namespace gui {

ManualClock::ManualClock() : monitor(new FreeMonitor()) {}

ManualClock::~ManualClock() { monitor->releaseByOwner(); }

void ManualClock::schedule(Client* client, int period) {
    cancel(client);
    if (period < 1)
        return;
    entries.push_back(Entry{client, now + period, period, nextOrder++});
}

void ManualClock::cancel(Client* client) {
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [client](const Entry& e) { return e.client == client; }),
                  entries.end());
}

bool ManualClock::isScheduled(const Client* client) const {
    return std::any_of(entries.begin(), entries.end(),
                       [client](const Entry& e) { return e.client == client; });
}

void ManualClock::advance(int64_t milliseconds) {
    const int64_t target = now + std::max<int64_t>(milliseconds, 0);
    FreeMonitor* alive = monitor;
    alive->addRef();
    for (;;) {
        // The next entry is looked up afresh each time: the last expiry may have changed them.
        auto next = entries.end();
        for (auto it = entries.begin(); it != entries.end(); ++it)
            if (it->due <= target &&
                (next == entries.end() || it->due < next->due ||
                 (it->due == next->due && it->order < next->order)))
                next = it;
        if (next == entries.end())
            break;
        now = next->due;
        next->due += next->period;
        Client* client = next->client;
        client->expire();
        if (!alive->isAlive()) {
            alive->release();
            return;
        }
    }
    now = target;
    alive->release();
}

} // namespace gui

/*
 * Keeps one entry per client with its next due time and expires the due ones in order. A derived
 * class calls runDue with a limit; ScheduledTimer is a client that enters itself while enabled and
 * turns an expiry into onTimer. The reference-counted monitor lets runDue notice that an expiry
 * has deleted the schedule.
 */
#include "gui/TimerSchedule.h"

#include <algorithm>
#include <limits>

#include "foundation/UpdatedObject.h"

namespace gui {

TimerSchedule::TimerSchedule() : monitor(new FreeMonitor()) {}

TimerSchedule::~TimerSchedule() {
    monitor->releaseByOwner();
}

void TimerSchedule::schedule(Client* client, int period) {
    // Cancelled first, so a client never has two entries; its new order number puts it behind
    // others due at the same time.
    cancel(client);
    if (period < 1)
        return;
    entries.push_back(Entry{client, getTime() + period, period, nextOrder++});
}

void TimerSchedule::cancel(Client* client) {
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [client](const Entry& e) { return e.client == client; }),
                  entries.end());
}

bool TimerSchedule::isScheduled(const Client* client) const {
    return std::any_of(entries.begin(), entries.end(),
                       [client](const Entry& e) { return e.client == client; });
}

int64_t TimerSchedule::getNextDue() const {
    int64_t next = std::numeric_limits<int64_t>::max();
    for (const Entry& e : entries)
        next = std::min(next, e.due);
    return next;
}

bool TimerSchedule::runDue(int64_t limit, bool skipMissed) {
    FreeMonitor* alive = monitor;
    alive->addRef();
    for (;;) {
        // Looked up afresh each time: the last expiry may have changed the entries.
        auto next = entries.end();
        for (auto it = entries.begin(); it != entries.end(); ++it)
            if (it->due <= limit && (next == entries.end() || it->due < next->due ||
                                     (it->due == next->due && it->order < next->order)))
                next = it;
        if (next == entries.end())
            break;
        const int64_t due = next->due;
        // The entry is advanced and its client copied before expire runs, as that call may change
        // the entries and invalidate the iterator.
        next->due += next->period;
        // With a period of 50, a due time of 100 and a limit of 230, the next expiry is 280;
        // without skipMissed, 150 and 200 would fire too.
        if (skipMissed && next->due <= limit)
            next->due = limit + next->period;
        Client* client = next->client;
        beginExpiry(due);
        client->expire();
        if (!alive->isAlive()) {
            alive->release();
            return false;
        }
    }
    alive->release();
    return true;
}

ScheduledTimer::ScheduledTimer(UserInterface* userInterface, TimerSchedule& schedule)
    : Timer(userInterface), timerSchedule(schedule) {}

ScheduledTimer::~ScheduledTimer() {
    // The schedule must outlive the timer, since this calls into it.
    timerSchedule.cancel(this);
}

void ScheduledTimer::updateTimer() {
    timerSchedule.cancel(this);
    if (enabled && interval > 0)
        timerSchedule.schedule(this, interval);
}

bool ScheduledTimer::isRunning() const {
    return timerSchedule.isScheduled(this);
}

void ScheduledTimer::expire() {
    if (enabled)
        onTimer(this);
}

} // namespace gui

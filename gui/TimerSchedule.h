#pragma once

#include <cstdint>
#include <vector>

#include "gui/Timer.h"

class FreeMonitor;

namespace gui {

// Repeating expiries on a millisecond time line that the backend supplies: a manual clock in
// tests, the monotonic clock under an event loop. Clients expire in time order, equal times in
// the order they were scheduled, and may cancel, reschedule or delete anything from their
// expiry, the schedule itself included.
class TimerSchedule {
public:
    class Client {
    public:
        virtual void expire() = 0;

    protected:
        virtual ~Client() = default;
    };

    TimerSchedule();
    virtual ~TimerSchedule();
    TimerSchedule(const TimerSchedule&) = delete;
    TimerSchedule& operator=(const TimerSchedule&) = delete;

    virtual int64_t getTime() const = 0; // milliseconds

    // First expiry one period from now, then every period; replaces an earlier schedule of the
    // client. A period below 1 only cancels.
    void schedule(Client* client, int period);
    void cancel(Client* client);
    bool isScheduled(const Client* client) const;
    // The time of the next expiry, INT64_MAX when nothing is scheduled.
    int64_t getNextDue() const;

protected:
    // Runs every expiry due at or before limit, calling beginExpiry with its time first. With
    // skipMissed an entry that fell more than a period behind moves on from limit instead of
    // firing once for every period missed. False when an expiry deleted the schedule.
    bool runDue(int64_t limit, bool skipMissed);
    virtual void beginExpiry(int64_t) {}

private:
    struct Entry {
        Client* client;
        int64_t due;
        int period;
        uint64_t order;
    };

    std::vector<Entry> entries;
    uint64_t nextOrder = 0;
    FreeMonitor* monitor;
};

// The platform timer of both backends: installed only while enabled with an interval above 0,
// repeating, its first expiry one interval after it starts; every change restarts it, and it
// fires only while enabled. It may be deleted from its own onTimer.
class ScheduledTimer : public Timer, private TimerSchedule::Client {
public:
    ScheduledTimer(UserInterface* userInterface, TimerSchedule& schedule);
    ~ScheduledTimer() override;

    void updateTimer() override;
    bool isRunning() const;

private:
    void expire() override;
    TimerSchedule& timerSchedule;
};

} // namespace gui

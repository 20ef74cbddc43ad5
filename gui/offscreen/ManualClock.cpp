/*
 * Lets the newest manual clock answer the system layer's microsecond readings. A mutex guards the
 * list of clocks. Destroying one hands the role to the newest left, and the last one to go clears
 * the system hook.
 */
#include "gui/offscreen/ManualClock.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "foundation/System.h"

namespace gui {

namespace {

// The clocks that exist, newest last; the newest serves the system layer.
std::mutex clocksMutex;
std::vector<ManualClock*> clocks;
std::atomic<ManualClock*> serving{nullptr};

int64_t servingMicroseconds() {
    std::lock_guard<std::mutex> guard(clocksMutex);
    ManualClock* clock = serving.load();
    return clock ? clock->getMicroseconds() : 0;
}

} // namespace

// base is read before the lock: with an older clock serving, the reading goes through
// servingMicroseconds, which takes the same mutex.
ManualClock::ManualClock() : base(currentMicroseconds()) {
    std::lock_guard<std::mutex> guard(clocksMutex);
    clocks.push_back(this);
    serving = this;
    setMicrosecondClock(&servingMicroseconds);
}

ManualClock::~ManualClock() {
    std::lock_guard<std::mutex> guard(clocksMutex);
    clocks.erase(std::remove(clocks.begin(), clocks.end(), this), clocks.end());
    serving = clocks.empty() ? nullptr : clocks.back();
    if (clocks.empty())
        setMicrosecondClock(nullptr);
}

void ManualClock::advance(int64_t milliseconds) {
    const int64_t target = now + std::max<int64_t>(milliseconds, 0);
    // On false, now is not touched, as a client may have deleted this clock during an expiry.
    if (runDue(target, false))
        now = target;
}

} // namespace gui

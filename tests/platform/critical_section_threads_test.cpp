#include "foundation/System.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The lock is taken twice; the other thread gets in only after the second leave, so it sees
// the value written just before that leave (and ThreadSanitizer sees no race on it).
TEST(CriticalSectionThreads, RecursiveLockIsFreeOnlyAfterTheLastLeave) {
    std::unique_ptr<CriticalSection> lock(createCriticalSection());
    int guarded = 0; // written only under the lock
    std::atomic<bool> waiting{false};

    lock->enter();
    lock->enter();
    std::thread other([&] {
        waiting.store(true);
        lock->enter();
        EXPECT_EQ(guarded, 2);
        guarded = 3;
        lock->leave();
    });
    while (!waiting.load())
        std::this_thread::yield();
    sleepCurrentThread(20); // give the other thread time to block in enter
    guarded = 1;
    lock->leave();
    sleepCurrentThread(20); // it must still be blocked
    guarded = 2;
    lock->leave();
    other.join();
    EXPECT_EQ(guarded, 3);
}

class Counter : public LockedObject {
public:
    void add() {
        lock();
        lock(); // code holding the lock may call code that takes it again
        ++count;
        unlock();
        unlock();
    }
    int count = 0;
};

TEST(CriticalSectionThreads, LockedObjectGuardsItsState) {
    Counter counter;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i)
                counter.add();
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter.count, 40000);
}

TEST(AtomicsThreads, IncrementsFromManyThreadsAllCount) {
    volatile int word = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                atomicIncrement(&word);
                atomicIncrement(&word);
                atomicDecrement(&word);
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(word, 40000);
}

} // namespace

#include "foundation/LockFreeQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

struct Record {
    int32_t producer;
    int32_t sequence;
};

constexpr int kProducers = 4;

struct Traffic {
    lockfree::Queue<Record> queue;
    std::atomic<bool> go{false};
    std::atomic<bool> stop{false}; // lets producers out when a failed check ends the test early
    std::atomic<int> refusals{0};
    std::vector<std::thread> producers;

    Traffic(int poolSize, int perProducer) : queue(poolSize) {
        for (int p = 0; p < kProducers; ++p) {
            producers.emplace_back([this, p, perProducer] {
                while (!go.load())
                    std::this_thread::yield();
                for (int s = 0; s < perProducer; ++s) {
                    // A refused record is offered again, so every record must arrive.
                    while (!queue.add(Record{p, s})) {
                        if (stop.load())
                            return;
                        refusals.fetch_add(1);
                        std::this_thread::yield();
                    }
                }
            });
        }
    }
    ~Traffic() {
        stop.store(true);
        go.store(true);
        for (auto& t : producers)
            t.join();
    }

    // Takes every record; each producer's records must come once each, in its own order.
    void consumeAll(int perProducer) {
        std::vector<int> next(kProducers, 0);
        int remaining = kProducers * perProducer;
        Record record;
        while (remaining > 0) {
            if (!queue.retrieve(record)) {
                std::this_thread::yield();
                continue;
            }
            ASSERT_GE(record.producer, 0);
            ASSERT_LT(record.producer, kProducers);
            ASSERT_EQ(record.sequence, next[record.producer]) << "producer " << record.producer;
            ++next[record.producer];
            --remaining;
        }
        EXPECT_FALSE(queue.retrieve(record));
    }
};

TEST(LockFreeQueueThreads, ProducersWhileThePoolGrowsFromFourNodes) {
    constexpr int perProducer = 50000;
    Traffic traffic(4, perProducer);
    traffic.go.store(true);
    traffic.consumeAll(perProducer);
    EXPECT_GT(traffic.queue.getNodeCount(), 4);
}

// The pool is at its cap and stays full: each freed node is taken at once, so the free list
// runs empty over and over and producers are refused while the consumer drains.
TEST(LockFreeQueueThreads, FullPoolRefusesAndLosesNothing) {
    constexpr int perProducer = 40000;
    Traffic traffic(lockfree::kMaxNodes, perProducer);
    traffic.go.store(true);
    while (traffic.refusals.load() == 0)
        std::this_thread::yield();
    traffic.consumeAll(perProducer);
    EXPECT_EQ(traffic.queue.getNodeCount(), lockfree::kMaxNodes);
    EXPECT_GT(traffic.refusals.load(), 0);
}

} // namespace

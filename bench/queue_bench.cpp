/*
 * Measures the throughput of the lock-free queue with one or three producer threads and a single
 * consumer. Each iteration starts the producers, releases them together through an atomic flag,
 * retrieves until every record has arrived, and joins the threads. Starting and joining the
 * threads is therefore part of the measured time.
 */
#include "foundation/LockFreeQueue.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

struct Record {
    int32_t index;
    float value;
};

constexpr int kRecordsPerProducer = 200000;

// Producers on their own threads, the consumer on the benchmark's thread; items are records
// that went through the queue.
void queueTraffic(benchmark::State& state, int producers) {
    lockfree::Queue<Record> queue(8192);
    for (auto _ : state) {
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int p = 0; p < producers; ++p) {
            threads.emplace_back([&queue, &go, p] {
                while (!go.load())
                    std::this_thread::yield();
                // A failed add is retried with the same record, so none is lost. The consumer's
                // countdown depends on this: a dropped record would leave it looping forever.
                for (int i = 0; i < kRecordsPerProducer; ++i)
                    while (!queue.add(Record{p, float(i)}))
                        std::this_thread::yield();
            });
        }
        go.store(true);
        Record record;
        for (int remaining = producers * kRecordsPerProducer; remaining > 0;) {
            if (queue.retrieve(record))
                --remaining;
        }
        benchmark::DoNotOptimize(record);
        for (auto& t : threads)
            t.join();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(producers) * kRecordsPerProducer);
}

// Wall-clock time is used because much of the work runs on threads other than the benchmark's own.
BENCHMARK_CAPTURE(queueTraffic, one_producer_one_consumer, 1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(queueTraffic, three_producers_one_consumer, 3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

/*
 * Starts eight threads that each build a filter at the same moment and read one value from each of
 * four shared static tables, then compares the sums after all threads have ended.
 */
#include "dsp/filters/StateVariableFilter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

// Filters built on several threads at once fill the shared tables exactly once; every filter then
// reads complete tables.
TEST(SvfFilterTablesThreads, FirstFiltersOnManyThreadsFillTheTablesOnce) {
    constexpr int cThreads = 8;
    std::atomic<int> ready{0};
    std::vector<float> seen(cThreads, 0.0f);
    std::vector<std::thread> threads;
    for (int t = 0; t < cThreads; ++t) {
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            // Holds each thread until all eight have arrived, so that the constructors overlap.
            while (ready.load() < cThreads) {
            }
            wave::Environment env(256);
            StateVariableFilter filter(&env);
            // Each thread writes only its own element, and the sums are read after the joins, so
            // no lock is needed.
            seen[size_t(t)] = StateVariableFilter::sDampTable.lookup(0.0f) +
                              StateVariableFilter::sFreqTable.lookup(0.0f) +
                              StateVariableFilter::sDampLimitTable.lookup(0.0f) +
                              StateVariableFilter::sDefaultClipTable.getTable().lookup(1.0f);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // About 5.7354, one term per table.
    const float expected = 2.0f + 0.95f + 2.0f + float(std::atan(1.0));
    for (float value : seen)
        EXPECT_NEAR(value, expected, 1e-5f);
    EXPECT_TRUE(StateVariableFilter::sInitialized);
}

#pragma once

#include <atomic>

// The allocation counter of this test folder: graph_audio_path_allocation_test.cpp replaces
// operator new, which counts into allocationCount while countingAllocations is set.
namespace graph_test {
extern std::atomic<bool> countingAllocations;
extern std::atomic<long> allocationCount;

// Counts the allocations made while it lives.
class AllocationScope {
public:
    AllocationScope() {
        allocationCount = 0;
        countingAllocations = true;
    }
    ~AllocationScope() { countingAllocations = false; }
    AllocationScope(const AllocationScope&) = delete;
    AllocationScope& operator=(const AllocationScope&) = delete;
    long count() const { return allocationCount.load(); }
};
} // namespace graph_test

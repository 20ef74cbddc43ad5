/*
 * Exercises the queue and the node pool beneath it, almost entirely from one thread, so that
 * capacity, order and growth can be checked exactly. Queue tests add records whose value follows
 * from their index and take them back with a helper that checks both fields. Pool tests work
 * directly on node links, whose words hold a node index together with a counter, and on the
 * indices the pool hands out. Node 0 is not handed out: its link is the head of the free list, and
 * index 0 means that no node is available.
 */
#include "foundation/LockFreeQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <vector>

namespace {

struct Record {
    int32_t index;
    float value;
};

using RecordQueue = lockfree::Queue<Record>;

// A failed ASSERT leaves just this helper, not the calling test, so later records are still
// checked. The index -1 matches no expected record.
void expectNext(RecordQueue& queue, int32_t index) {
    Record record{-1, 0.0f};
    ASSERT_TRUE(queue.retrieve(record)) << "expected record " << index;
    EXPECT_EQ(record.index, index);
    EXPECT_EQ(record.value, float(index) * 0.5f);
}

// The value is half the index, so a record put together from two different ones fails the check in
// expectNext.
bool addRecord(RecordQueue& queue, int32_t index) {
    return queue.add(Record{index, float(index) * 0.5f});
}

TEST(LockFreeQueue, NewQueueIsEmpty) {
    RecordQueue queue(16);
    Record record{7, 1.0f};
    EXPECT_FALSE(queue.retrieve(record));
    // A failed retrieve must leave the caller's record as it was.
    EXPECT_EQ(record.index, 7);
}

TEST(LockFreeQueue, HoldsPoolSizeMinusTwoBeforeDoubling) {
    for (int size : {3, 4, 10, 1024}) {
        SCOPED_TRACE(size);
        RecordQueue queue(size);
        // A pool of 4 nodes holds records 0 and 1, and record 2 makes it 8. With size 3 a single
        // record fits, and the second add doubles the pool to 6.
        for (int i = 0; i < size - 2; ++i)
            ASSERT_TRUE(addRecord(queue, i));
        EXPECT_EQ(queue.getNodeCount(), size);
        ASSERT_TRUE(addRecord(queue, size - 2));
        EXPECT_EQ(queue.getNodeCount(), 2 * size);
        for (int i = 0; i <= size - 2; ++i)
            expectNext(queue, i);
        Record record;
        EXPECT_FALSE(queue.retrieve(record));
    }
}

TEST(LockFreeQueue, AddWithinPoolRefusesInsteadOfGrowing) {
    RecordQueue queue(8);
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(queue.addWithinPool(Record{i, float(i) * 0.5f}));
    EXPECT_FALSE(queue.addWithinPool(Record{6, 3.0f}));
    EXPECT_EQ(queue.getNodeCount(), 8);
    // Taking one record frees one node, so record 6, refused a moment ago, now fits without
    // growth.
    expectNext(queue, 0);
    EXPECT_TRUE(queue.addWithinPool(Record{6, 3.0f}));
    for (int i = 1; i <= 6; ++i)
        expectNext(queue, i);
}

TEST(LockFreeQueue, KeepsOrderAcrossGrowth) {
    RecordQueue queue(4);
    int next = 0;
    // One record is taken for every three added, so 5000 adds and 1667 takes leave 3333 waiting.
    // That is more than the 2046 a pool of 2048 holds and fewer than the 4094 of the next size,
    // hence 4096 nodes.
    for (int i = 0; i < 5000; ++i) {
        ASSERT_TRUE(addRecord(queue, i));
        if (i % 3 == 0)
            expectNext(queue, next++);
    }
    EXPECT_EQ(queue.getNodeCount(), 4096);
    while (next < 5000)
        expectNext(queue, next++);
}

TEST(LockFreeQueue, PoolOfOneNodeGrowsToTwoAndWorks) {
    RecordQueue queue(1);
    // By the size-minus-two rule a pool of two nodes has no room for a record, so the very first
    // add already depends on growth.
    EXPECT_EQ(queue.getNodeCount(), 2);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(addRecord(queue, i));
    for (int i = 0; i < 3; ++i)
        expectNext(queue, i);
}

TEST(LockFreeQueue, NodeCountStableWhileTrafficFits) {
    RecordQueue queue(16);
    int added = 0, taken = 0;
    for (int round = 0; round < 2000; ++round) {
        // Bursts run from 0 to 14 records, and 14 is exactly what 16 nodes hold. The queue is
        // drained after each burst, so a node that was not given back would soon force growth.
        int burst = round % 15;
        for (int i = 0; i < burst; ++i)
            ASSERT_TRUE(addRecord(queue, added++));
        while (taken < added)
            expectNext(queue, taken++);
    }
    EXPECT_EQ(queue.getNodeCount(), 16);
}

TEST(LockFreeQueue, FullPoolRefusesWithoutLosingRecordsAndFreesItsLock) {
    RecordQueue queue(lockfree::kMaxNodes);
    for (int i = 0; i < lockfree::kMaxNodes - 2; ++i)
        ASSERT_TRUE(addRecord(queue, i));
    EXPECT_FALSE(addRecord(queue, -1));
    EXPECT_EQ(queue.getNodeCount(), lockfree::kMaxNodes);
    // Another thread must be able to take the growth lock (and be refused too).
    EXPECT_FALSE(std::async(std::launch::async, [&] { return addRecord(queue, -2); }).get());

    // The freed node admits one more record. The run of indices then continues without a gap,
    // which also shows that the refused records -1 and -2 left nothing behind.
    expectNext(queue, 0);
    ASSERT_TRUE(addRecord(queue, lockfree::kMaxNodes - 2));
    for (int i = 1; i <= lockfree::kMaxNodes - 2; ++i)
        expectNext(queue, i);
    Record record;
    EXPECT_FALSE(queue.retrieve(record));
}

// The free-list head keeps its counter while the list is empty, so a node that leaves and comes
// back never recreates a head word an interrupted compare-and-swap still holds.
TEST(LockFreeMemoryManager, EmptyFreeListKeepsCounting) {
    // With two nodes, node 1 is the single free one, and the head starts out naming it.
    lockfree::MemoryManager<Record> pool(2);
    std::atomic<uint32_t>& head = pool.node(0).link;
    uint32_t stale = head.load();
    ASSERT_EQ(lockfree::nodeIndex(stale), 1u);

    ASSERT_EQ(pool.popFreeNode(), 1);
    EXPECT_EQ(lockfree::nodeIndex(head.load()), 0u);
    // The index part is 0 for an empty list, but the whole word is not, because the counter part
    // remains.
    EXPECT_NE(head.load(), 0u);
    EXPECT_EQ(pool.popFreeNode(), 0);

    pool.pushFreeNode(1);
    EXPECT_EQ(lockfree::nodeIndex(head.load()), 1u);
    // The old head and the present one both name node 1. The exchange must fail all the same,
    // since the counter has moved on.
    EXPECT_FALSE(head.compare_exchange_strong(stale, 0));
}

// A recycled node's null link differs from the null link it had before, so a producer that read
// it before the node was recycled cannot link onto it.
TEST(LockFreeMemoryManager, RecycledNodeLinkCarriesANewCounter) {
    lockfree::MemoryManager<Record> pool(4);
    int index = pool.popFreeNode();
    ASSERT_NE(index, 0);
    std::atomic<uint32_t>& link = pool.node(uint32_t(index)).link;
    uint32_t stale = link.load();
    ASSERT_EQ(lockfree::nodeIndex(stale), 0u);

    pool.pushFreeNode(index);
    // The node pushed last is popped first, so the same node returns and its link can be compared
    // with the stale word.
    ASSERT_EQ(pool.popFreeNode(), index);
    EXPECT_EQ(lockfree::nodeIndex(link.load()), 0u);
    EXPECT_FALSE(link.compare_exchange_strong(stale, 5));
}

TEST(LockFreeMemoryManager, GrowingKeepsNodesInPlace) {
    lockfree::MemoryManager<Record> pool(2);
    ASSERT_EQ(pool.popFreeNode(), 1);
    lockfree::_Node<Record>* first = &pool.node(1);
    first->store(Record{42, 4.5f});
    for (int size = 2; size < lockfree::kMaxNodes; size *= 2) {
        // Argument 0 asks for doubling. The call returns the first new node, whose index equals
        // the old size, and the other new nodes are reached through popFreeNode. Growing from 4 to
        // 8 returns 4 and leaves 5, 6 and 7, which are drained before the next growth.
        ASSERT_EQ(pool.allocateNewNodes(0), size);
        while (pool.popFreeNode() != 0) {
        }
    }
    EXPECT_EQ(pool.getNodeCount(), lockfree::kMaxNodes);
    // At the cap there is no node to return, and 0 says so.
    EXPECT_EQ(pool.allocateNewNodes(0), 0);
    EXPECT_EQ(&pool.node(1), first);
    Record record;
    first->load(record);
    EXPECT_EQ(record.index, 42);
    EXPECT_EQ(record.value, 4.5f);
}

// A requested size beyond the cap or below the current size is clamped: the pool grows to the
// cap at most and never shrinks, so no node is handed out twice.
TEST(LockFreeMemoryManager, RequestedSizeIsClamped) {
    struct Case {
        int initial;
        int requested;
        int count;
    };
    // A request at or below the current size still adds one node, so 16 becomes 17. A request of
    // 40 is met exactly, and larger ones stop at the cap.
    const Case cases[] = {
        {4, lockfree::kMaxNodes + 1, lockfree::kMaxNodes},
        {4, 1 << 20, lockfree::kMaxNodes},
        {16, 2, 17},
        {16, -5, 17},
        {16, 16, 17},
        {16, 40, 40},
    };
    for (const Case& c : cases) {
        lockfree::MemoryManager<Record> pool(c.initial);
        std::vector<int> taken;
        while (int index = pool.popFreeNode())
            taken.push_back(index);
        const int index = pool.allocateNewNodes(c.requested);
        EXPECT_EQ(pool.getNodeCount(), c.count) << c.requested;
        EXPECT_EQ(index, c.initial) << c.requested;
        // The index returned by allocateNewNodes is not on the free list, so it has to be added
        // here for the count to come out right.
        taken.push_back(index);
        while (int more = pool.popFreeNode())
            taken.push_back(more);
        // Every node but node 0 handed out exactly once, and each one readable.
        std::sort(taken.begin(), taken.end());
        EXPECT_EQ(int(taken.size()), c.count - 1) << c.requested;
        for (size_t i = 0; i < taken.size(); ++i) {
            // After sorting, position i must hold i + 1, so a duplicate or a gap shows at once.
            // The ASSERT stops before a wrong index is used to reach a node.
            ASSERT_EQ(taken[i], int(i) + 1) << c.requested;
            pool.node(uint32_t(taken[i])).store(Record{taken[i], 0.0f});
        }
    }
}

} // namespace

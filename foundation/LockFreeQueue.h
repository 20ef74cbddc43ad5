#pragma once

// A first-in first-out queue of 8-byte records between threads (Michael and Scott), over its own
// node pool. Links are 32-bit words: a 16-bit node index (0: none) and a 16-bit change counter,
// so one compare-and-swap both links and notices a word that changed since it was read.
//
// The head, the tail, the free-list head and every node's link advance their counter with each
// change, also when the word becomes null and when the free list runs empty, so a
// compare-and-swap from a value read before a node was recycled fails (until the counter wraps
// after 65536 changes of that word).

#include "foundation/System.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

namespace lockfree {

constexpr uint32_t kIndexMask = 0xFFFF;
constexpr uint32_t kCounterStep = 0x10000;
constexpr int kMaxNodes = 65536;

inline uint32_t nodeIndex(uint32_t link) {
    return link & kIndexMask;
}
// The counter bits of the next value of a link word; wraps at 32 bits.
inline uint32_t nextCounter(uint32_t link) {
    return (link & ~kIndexMask) + kCounterStep;
}

template <class T> struct _Node {
    static_assert(sizeof(T) == 8 && std::is_trivially_copyable_v<T>,
                  "records are two 32-bit words");

    std::atomic<uint32_t> link{0};
    // A consumer may copy a record while the node is being recycled; its compare-and-swap then
    // fails and the copy is dropped. The words are atomic so that this race is a defined one.
    std::atomic<uint32_t> payload[2]{};

    void store(const T& record) {
        uint32_t words[2];
        std::memcpy(words, &record, sizeof(words));
        payload[0].store(words[0], std::memory_order_relaxed);
        payload[1].store(words[1], std::memory_order_relaxed);
    }
    void load(T& record) const {
        uint32_t words[2] = {payload[0].load(std::memory_order_relaxed),
                             payload[1].load(std::memory_order_relaxed)};
        std::memcpy(&record, words, sizeof(words));
    }
};

// The node pool. Node 0 carries no record: its link word is the head of the free list. Nodes
// live in chunks that never move, chunk k holding indices [2^(k-1), 2^k) (chunk 0: node 0), so a
// thread may read any node it holds an index of while another thread grows the pool.
template <class T> class MemoryManager {
public:
    explicit MemoryManager(int capacity) : lock(createCriticalSection()) {
        allocateNewNodes(std::clamp(capacity, 1, kMaxNodes));
    }
    MemoryManager(const MemoryManager&) = delete;
    MemoryManager& operator=(const MemoryManager&) = delete;

    // Grows the pool to n nodes (0: double it) and returns a node for the caller, or 0 when the
    // pool is at its cap and no node is free. n is clamped: the pool never shrinks (a smaller
    // count would hand out nodes twice) and never passes the cap the chunk table holds.
    int allocateNewNodes(int n) {
        CriticalSectionLock guard(*lock);
        int count = nodeCount.load();
        if (count == kMaxNodes)
            return 0;
        if (count > 0) {
            // Another thread may have grown the pool while this one waited.
            if (int index = popFreeNode())
                return index;
        }
        int size = n != 0 ? std::clamp(n, count + 1, kMaxNodes) : std::min(2 * count, kMaxNodes);
        for (int k = chunkOf(uint32_t(count)); k <= chunkOf(uint32_t(size - 1)); ++k) {
            if (!storage[k]) {
                storage[k] = std::make_unique<_Node<T>[]>(chunkSize(k));
                chunks[k].store(storage[k].get());
            }
        }
        if (count == 0)
            freeListHead = &node(0).link;
        nodeCount.store(size);
        for (int i = count + 1; i < size; ++i)
            pushFreeNode(i);
        return count;
    }

    // The top free node, its link made null; 0 when the free list is empty.
    int popFreeNode() {
        uint32_t head = freeListHead->load();
        for (;;) {
            uint32_t index = nodeIndex(head);
            if (index == 0)
                return 0;
            uint32_t next = node(index).link.load();
            if (freeListHead->compare_exchange_weak(head, nodeIndex(next) | nextCounter(head))) {
                std::atomic<uint32_t>& link = node(index).link;
                link.store(nextCounter(link.load()));
                return int(index);
            }
        }
    }

    void pushFreeNode(int index) {
        std::atomic<uint32_t>& link = node(uint32_t(index)).link;
        uint32_t counter = nextCounter(link.load());
        uint32_t head = freeListHead->load();
        for (;;) {
            link.store(nodeIndex(head) | counter);
            if (freeListHead->compare_exchange_weak(head, uint32_t(index) | nextCounter(head)))
                return;
        }
    }

    _Node<T>& node(uint32_t index) const {
        int k = chunkOf(index);
        return chunks[k].load(std::memory_order_acquire)[index - chunkBase(k)];
    }

    int getNodeCount() const { return nodeCount.load(); }

private:
    static constexpr int kChunkCount = 17;
    static int chunkOf(uint32_t index) { return std::bit_width(index); }
    static uint32_t chunkBase(int k) { return (1u << k) >> 1; }
    static size_t chunkSize(int k) { return k == 0 ? 1 : size_t(1) << (k - 1); }

    std::atomic<uint32_t>* freeListHead = nullptr; // node 0's link word
    std::atomic<_Node<T>*> chunks[kChunkCount]{};
    std::unique_ptr<_Node<T>[]> storage[kChunkCount]; // written only under the lock
    std::atomic<int> nodeCount{0};
    std::unique_ptr<CriticalSection> lock; // guards growth only
};

template <class T> class Queue {
public:
    explicit Queue(int capacity) : pool(capacity) {
        int dummy = pool.popFreeNode();
        if (dummy == 0)
            dummy = pool.allocateNewNodes(0);
        head.store(uint32_t(dummy));
        tail.store(uint32_t(dummy));
    }
    Queue(const Queue&) = delete;
    Queue& operator=(const Queue&) = delete;

    // False when no node can be had: the record is dropped, the queue is unharmed.
    bool add(const T& record) {
        uint32_t index = uint32_t(pool.popFreeNode());
        if (index == 0) {
            index = uint32_t(pool.allocateNewNodes(0));
            if (index == 0)
                return false;
        }
        append(index, record);
        return true;
    }

    // As add, but never grows the pool (which allocates and locks): false when no node is free.
    bool addWithinPool(const T& record) {
        uint32_t index = uint32_t(pool.popFreeNode());
        if (index == 0)
            return false;
        append(index, record);
        return true;
    }

    // False when the queue is empty.
    bool retrieve(T& record) {
        uint32_t first;
        for (;;) {
            first = head.load();
            // The tail before the link: a tail ahead of the head then proves a successor.
            uint32_t last = tail.load();
            uint32_t next = pool.node(nodeIndex(first)).link.load();
            if (first != head.load())
                continue;
            if (nodeIndex(first) != nodeIndex(last)) {
                // Copied before the swap: once the head moves on, the node may be recycled.
                pool.node(nodeIndex(next)).load(record);
                if (head.compare_exchange_strong(first, nodeIndex(next) | nextCounter(first)))
                    break;
            } else {
                if (nodeIndex(next) == 0)
                    return false;
                tail.compare_exchange_strong(last, nodeIndex(next) | nextCounter(last));
            }
        }
        // The node of the record just taken is the new dummy; the old one is free.
        pool.pushFreeNode(int(nodeIndex(first)));
        return true;
    }

    int getNodeCount() const { return pool.getNodeCount(); }

private:
    void append(uint32_t index, const T& record) {
        pool.node(index).store(record);
        uint32_t last;
        for (;;) {
            last = tail.load();
            std::atomic<uint32_t>& lastLink = pool.node(nodeIndex(last)).link;
            uint32_t next = lastLink.load();
            if (last != tail.load())
                continue;
            if (nodeIndex(next) != 0) {
                // The tail lags behind the last node: help it on.
                tail.compare_exchange_strong(last, nodeIndex(next) | nextCounter(last));
                continue;
            }
            if (lastLink.compare_exchange_strong(next, index | nextCounter(next)))
                break;
        }
        // Another thread may already have moved the tail on.
        tail.compare_exchange_strong(last, index | nextCounter(last));
    }

    alignas(64) std::atomic<uint32_t> head{0}; // the dummy node, before the oldest record
    MemoryManager<T> pool;
    alignas(64) std::atomic<uint32_t> tail{0}; // the last node, or briefly the one before it
};

} // namespace lockfree

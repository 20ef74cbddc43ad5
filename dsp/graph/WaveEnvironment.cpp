/*
 * Keeps one graph's time and decides which producers are called at a slice's end or at a reset. A
 * caller raises the slice counter with beginBlock, pulls what it needs, then calls endBlock, which
 * compares that counter with each subscriber's own to find those not pulled. The first
 * priorityGroupCount entries of the end-block list are the end-block callers; they run first, so a
 * producer they pull counts as produced and gets no mute call.
 */
#include "dsp/graph/WaveEnvironment.h"

#include "dsp/graph/WaveBlock.h"
#include "dsp/graph/WaveProducer.h"

#include <algorithm>
#include <cassert>

namespace wave {

Environment::Environment(int maxBlockSize)
    : maxBlockSize(maxBlockSize > 0 ? maxBlockSize : 1), silentBlock(nullptr) {
    // The block takes its length from the environment, so maxBlockSize has to be set by now.
    silentBlock = new Block(this);
}

Environment::~Environment() {
    delete silentBlock;
}

void Environment::endBlock(int n) {
    assert(n >= 0 && n <= maxBlockSize);
    // The list changes only in producer constructors and destructors and the counter only between
    // slices, never in here: both are read once.
    Producer* const* subscribers = endBlockSubscribers.data();
    const size_t count = endBlockSubscribers.size();
    const int64_t counter = blockCounter;
    for (size_t i = 0; i < count; ++i) {
        Producer* producer = subscribers[i];
        int flags;
        if (producer->notificationMode == Producer::cEndBlockCalls)
            flags = cEndBlockCall;
        else if (producer->lastBlockCounter != counter)
            flags = cMuteCall;
        else
            continue;
        // As in pull, a block redirected in an earlier slice must not stay current.
        producer->currentBlock = producer->ownBlock;
        producer->produce(producer->ownBlock, n, flags);
        producer->lastBlockCounter = counter;
    }
    // Advances last, so the producers called above still see the position at which the slice
    // began.
    samplePosition += static_cast<uint64_t>(n);
}

void Environment::reset() {
    // Set before the calls, so that resetState already reads the new reset position.
    resetPosition = samplePosition;
    for (size_t i = 0; i < resetSubscribers.size(); ++i)
        resetSubscribers[i]->resetState();
}

void Environment::registerProducer() {
    ++producerCount;
    // Room for one entry per producer, so that subscribing never reallocates later.
    size_t count = static_cast<size_t>(producerCount);
    // Doubling keeps reallocations rare: with room for 4, the fifth producer reserves max(5, 8) =
    // 8. The count never falls when producers are destroyed.
    if (count > endBlockSubscribers.capacity())
        endBlockSubscribers.reserve(std::max(count, 2 * endBlockSubscribers.capacity()));
    if (count > resetSubscribers.capacity())
        resetSubscribers.reserve(std::max(count, 2 * resetSubscribers.capacity()));
}

void Environment::subscribeEndBlockNotifications(Producer* producer, EndBlockPriority priority) {
    switch (priority) {
    case cPriorityFront:
        endBlockSubscribers.insert(endBlockSubscribers.begin(), producer);
        ++priorityGroupCount;
        break;
    case cPriorityAfterFront:
        // With B and A in front (count 2), adding C and then D gives B, A, D, C.
        endBlockSubscribers.insert(endBlockSubscribers.begin() + priorityGroupCount, producer);
        break;
    default:
        endBlockSubscribers.push_back(producer);
        break;
    }
}

void Environment::unsubscribeEndBlockNotifications(Producer* producer) {
    auto it = std::find(endBlockSubscribers.begin(), endBlockSubscribers.end(), producer);
    if (it == endBlockSubscribers.end())
        return;
    // The front group shrinks with its members, or a later after-front insert would land past
    // the end of the list.
    if (it - endBlockSubscribers.begin() < priorityGroupCount)
        --priorityGroupCount;
    endBlockSubscribers.erase(it);
}

void Environment::subscribeResetNotifications(Producer* producer) {
    resetSubscribers.push_back(producer);
}

void Environment::unsubscribeResetNotifications(Producer* producer) {
    auto it = std::find(resetSubscribers.begin(), resetSubscribers.end(), producer);
    if (it != resetSubscribers.end())
        resetSubscribers.erase(it);
}

} // namespace wave

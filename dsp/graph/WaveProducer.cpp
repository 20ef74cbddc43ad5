/*
 * Ties producers to their environment: construction registers them, the enable methods put them on
 * its lists, and destruction takes them off. Filter and Source add the steps around produce:
 * pulling an input, or reporting to a profiler.
 */
#include "dsp/graph/WaveProducer.h"

#include "dsp/graph/WaveProfiler.h"

namespace wave {

Producer::Producer(Environment* environment, int flags)
    : Component(environment), ownBlock(flags & 1 ? nullptr : new Block(environment)) {
    environment->registerProducer();
}

// Mode, reset flag and counter keep their defaults, so the copy's destructor will not look for
// subscriptions it never made.
Producer::Producer(const Producer& other)
    : Component(other.environment),
      ownBlock(other.ownBlock ? new Block(other.environment) : nullptr) {
    environment->registerProducer();
}

Producer::~Producer() {
    if (notificationMode != cNoNotifications)
        environment->unsubscribeEndBlockNotifications(this);
    if (resetSubscribed)
        environment->unsubscribeResetNotifications(this);
    delete ownBlock;
}

// The first mode chosen stays; a later call to either enable method does nothing. This holds a
// producer to one end-block entry, which the room reserved per producer relies on.
void Producer::enableEndBlockNotifications() {
    if (notificationMode != cNoNotifications)
        return;
    environment->subscribeEndBlockNotifications(this, Environment::cPriorityFront);
    notificationMode = cEndBlockCalls;
}

void Producer::enableAutomaticMuteCalls(MuteBehavior behavior) {
    if (notificationMode != cNoNotifications)
        return;
    environment->subscribeEndBlockNotifications(this, behavior == cMuteCallsEarly
                                                          ? Environment::cPriorityAfterFront
                                                          : Environment::cPriorityBack);
    notificationMode = cAutomaticMuteCalls;
}

void Producer::enableResetNotifications() {
    // Once only: the destructor removes a single entry.
    if (resetSubscribed)
        return;
    environment->subscribeResetNotifications(this);
    resetSubscribed = true;
}

void Filter::produce(Block* out, int n, int flags) {
    if (!input) {
        filter(nullptr, out, n, flags);
        return;
    }
    // In a mute call the input is not produced, so filter may get null if the input has never been
    // produced.
    filter(input->pull(n, flags), out, n, flags);
}

void Source::doProduce(Block* block, int n, int flags) {
    // Read once, so that begin and end reach the same hook even if another thread registers a new
    // one in between.
    Profiler* profiler = getWaveProfiler();
    if (profiler)
        profiler->beginProduce();
    produce(block, n, flags);
    if (profiler)
        profiler->endProduce(this);
}

} // namespace wave

#pragma once

#include "dsp/graph/WaveBlock.h"
#include "dsp/graph/WaveEnvironment.h"

#include <cstdint>

namespace wave {

// The environment of a graph node.
class Component {
public:
    explicit Component(Environment* environment) : environment(environment) {}
    Environment* getEnvironment() const { return environment; }

protected:
    Environment* environment;
};

// A graph node that fills one block per slice. Consumers pull it with pull(), which produces it at
// most once per slice and hands out its current block.
class Producer : public Component {
public:
    enum NotificationMode {
        cNoNotifications = 0,
        cAutomaticMuteCalls = 1, // a mute call at endBlock when nobody pulled it in the slice
        cEndBlockCalls = 2,      // an end-block call at every endBlock
    };

    // flags bit 0: no own block.
    Producer(Environment* environment, int flags);
    // A fresh producer on the same environment: a zeroed own block if the source had one, no
    // subscriptions, nothing produced yet.
    Producer(const Producer& other);
    // Each producer keeps its environment, block and subscriptions.
    Producer& operator=(const Producer&) { return *this; }
    virtual ~Producer();

    virtual void doProduce(Block* block, int n, int flags) { produce(block, n, flags); }
    // Fills n samples of the output into block (the own block; null for a producer without one)
    // or points the current block elsewhere.
    virtual void produce(Block* block, int n, int flags) = 0;
    virtual void resetState() {}
    // True when the output is a function of the sample clock and of settings alone, so that a
    // slice in which nobody pulls it changes none of its later outputs.
    virtual bool followsSampleClock() const { return false; }

    // The pull rule: outside a mute call, produce once per slice; returns the current block.
    const Block* pull(int n, int flags) {
        if (lastBlockCounter != environment->getBlockCounter() && !(flags & cMuteCall)) {
            currentBlock = ownBlock;
            produce(ownBlock, n, flags);
            lastBlockCounter = environment->getBlockCounter();
        }
        return currentBlock;
    }

    void enableEndBlockNotifications();
    void enableAutomaticMuteCalls(MuteBehavior behavior);
    void enableResetNotifications();

    const Block* getCurrentBlock() const { return currentBlock; }
    // True when every sample of the current output holds the same value.
    bool isConstant() const { return constant; }
    Block* getOwnBlock() const { return ownBlock; }
    NotificationMode getNotificationMode() const { return notificationMode; }
    bool isResetSubscribed() const { return resetSubscribed; }
    int64_t getLastBlockCounter() const { return lastBlockCounter; }

protected:
    void setCurrentBlock(const Block* block) { currentBlock = block; }
    void setConstant(bool value) { constant = value; }
    // Records the output as produced for the current slice.
    void markProduced() { lastBlockCounter = environment->getBlockCounter(); }

private:
    friend class Environment;   // runs the end-block calls
    friend class MultiProducer; // hands its outputs their blocks and flags

    Block* ownBlock;
    bool constant = false;
    NotificationMode notificationMode = cNoNotifications;
    bool resetSubscribed = false;
    int64_t lastBlockCounter = 0;
    const Block* currentBlock = nullptr;
};

// Holds the producer that a node pulls; does not own it.
class Consumer {
public:
    Consumer() = default;
    void setInput(Producer* producer) { input = producer; }
    Producer* getInput() const { return input; }

protected:
    Producer* input = nullptr;
};

// A producer that transforms the output of its input producer.
class Filter : public Producer, public Consumer {
public:
    Filter(Environment* environment, int flags) : Producer(environment, flags) {}

    // Pulls the input with the same flags (a mute call hands on its previous block) and filters
    // it; without input, filter receives null.
    void produce(Block* out, int n, int flags) override;
    virtual void filter(const Block* in, Block* out, int n, int flags) = 0;
};

// A producer without a graph input; its doProduce reports to the registered profiler.
class Source : public Producer {
public:
    Source(Environment* environment, int flags) : Producer(environment, flags) {}
    void doProduce(Block* block, int n, int flags) override;
};

// Tells whether the signal it controls is silent.
class MuteController {
public:
    virtual bool isMute() = 0;

protected:
    virtual ~MuteController() = default;
};

} // namespace wave

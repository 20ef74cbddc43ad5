#pragma once

#include <cstdint>
#include <vector>

namespace wave {

class Block;
class Producer;

// The flags argument of every produce, filter and doProduce call.
enum ProduceFlags {
    cNormalPull = 0,
    cMuteCall = 1,     // bit 0: advance state by n samples only; inputs are not pulled
    cEndBlockCall = 2, // from Environment::endBlock; not a mute call, inputs are pulled
};

// Argument of Producer::enableAutomaticMuteCalls.
enum MuteBehavior {
    cMuteCallsLast = 0,  // appended to the end-block list
    cMuteCallsEarly = 1, // queued right after the end-block callers
};

// The clock and the subscriber lists of one graph. One per plug-in instance; every producer built
// on it must be destroyed before it.
class Environment {
public:
    enum EndBlockPriority {
        cPriorityFront = 0,      // very front; the last one subscribed is called first
        cPriorityAfterFront = 1, // right after the front group, last subscribed first
        cPriorityBack = 2,       // appended
    };

    explicit Environment(int maxBlockSize);
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;
    ~Environment();

    void beginBlock() { ++blockCounter; }
    void endBlock(int n);
    void reset();
    void setSampleRate(float rate) { sampleRate = rate; }

    void registerProducer();
    void subscribeEndBlockNotifications(Producer* producer, EndBlockPriority priority);
    void unsubscribeEndBlockNotifications(Producer* producer);
    void subscribeResetNotifications(Producer* producer);
    void unsubscribeResetNotifications(Producer* producer);

    int getMaxBlockSize() const { return maxBlockSize; }
    float getSampleRate() const { return sampleRate; }
    // 64-bit: a 32-bit count wraps after 27 hours at 44.1 kHz and would then fall below the reset
    // position, which ends every parameter ramp at once.
    uint64_t getSamplePosition() const { return samplePosition; }
    uint64_t getResetPosition() const { return resetPosition; }
    // 64-bit too, so that a producer's last counter can never come round to the current one again.
    int64_t getBlockCounter() const { return blockCounter; }
    const Block* getSilentBlock() const { return silentBlock; }

    int getProducerCount() const { return producerCount; }
    int getPriorityGroupCount() const { return priorityGroupCount; }
    const std::vector<Producer*>& getEndBlockSubscribers() const { return endBlockSubscribers; }
    const std::vector<Producer*>& getResetSubscribers() const { return resetSubscribers; }

private:
    int maxBlockSize;
    int producerCount = 0;
    int priorityGroupCount = 0;
    std::vector<Producer*> endBlockSubscribers;
    std::vector<Producer*> resetSubscribers;
    uint64_t resetPosition = 0;
    uint64_t samplePosition = 0;
    float sampleRate = 44100.0f;
    int64_t blockCounter = 0;
    Block* silentBlock;
};

} // namespace wave

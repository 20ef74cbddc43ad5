#pragma once

namespace wave {

class Producer;

// An optional process-wide hook around the doProduce calls of sources.
class Profiler {
public:
    virtual void beginProduce() = 0;
    virtual void endProduce(Producer* producer) = 0;

protected:
    virtual ~Profiler() = default;
};

// Stores the one hook (null removes it); not owned.
void registerWaveProfiler(Profiler* profiler);
Profiler* getWaveProfiler();

} // namespace wave

#include "plugin/GenericPlugin.h"

#include "plugin/midi/MidiDecoder.h"

#include <algorithm>
#include <cstring>
#include <xmmintrin.h>

// processState: the audio thread marks its time inside process; a reset that finds it there
// leaves a request for the start of the next process instead of touching the graph.
namespace {
constexpr int cInsideProcess = 1;
constexpr int cResetPending = 2;
constexpr int cResetRunning = 4;

// Flush-to-zero and denormals-are-zero for the whole render call: a decaying tail or an idle
// filter state then never slows the thread with denormal arithmetic. The host's own mode comes
// back when the call ends.
class FlushDenormals {
public:
    FlushDenormals() : saved(_mm_getcsr()) { _mm_setcsr(saved | cFlushBits); }
    ~FlushDenormals() { _mm_setcsr(saved); }
    FlushDenormals(const FlushDenormals&) = delete;
    FlushDenormals& operator=(const FlushDenormals&) = delete;

private:
    static constexpr unsigned int cFlushBits = 0x8040; // FTZ | DAZ
    unsigned int saved;
};

void writeSilence(float** outputs, int outputCount, int start, int count) {
    if (!outputs || count <= 0)
        return;
    for (int c = 0; c < outputCount; ++c)
        if (outputs[c])
            std::memset(outputs[c] + start, 0, static_cast<size_t>(count) * sizeof(float));
}
} // namespace

void GenericPlugin::reset() {
    if (!environment)
        return;
    int state = processState.load();
    for (;;) {
        if (state & (cInsideProcess | cResetRunning)) {
            if (processState.compare_exchange_weak(state, state | cResetPending))
                return;
        } else if (processState.compare_exchange_weak(state, cResetRunning)) {
            break;
        }
    }
    environment->reset();
    processState.fetch_and(~cResetRunning);
}

bool GenericPlugin::beginProcess() {
    int state = processState.load();
    for (;;) {
        // A reset is running on another thread right now; the audio thread does not wait.
        if (state & cResetRunning)
            return false;
        if (processState.compare_exchange_weak(state, cInsideProcess))
            break;
    }
    if (state & cResetPending)
        environment->reset();
    return true;
}

void GenericPlugin::endProcess() {
    processState.fetch_and(~cInsideProcess);
}

void GenericPlugin::processParameterChangeEvents() {
    ParameterChangeEvent event;
    while (parameterQueue.retrieve(event)) {
        // An index that names no parameter is never used to index anything.
        AbstractPluginParameter* parameter = parameters.getParameter(event.index);
        if (!parameter)
            continue;
        parameter->updateValue(event.value);
        parameterChange(event.index);
    }
}

void GenericPlugin::process(float** inputs, int inputCount, float** outputs, int outputCount,
                            int sampleCount) {
    FlushDenormals flushDenormals;
    outputCount = std::clamp(outputCount, 0, cMaxOutputs);
    if (!environment || !beginProcess()) {
        // Queued changes and messages wait for the next call.
        writeSilence(outputs, outputCount, 0, sampleCount);
        return;
    }
    processParameterChangeEvents();
    connectInputs(inputs, inputCount, sampleCount);
    renderBlock(outputs, outputCount, sampleCount);
    MidiMessage message;
    while (midiQueue.retrieve(message))
        decodeMidiMessage(message);
    endProcess();
}

// Slices of at most the maximum block size, cut at each queued message's offset. Messages are
// decoded in arrival order; one at or before the current position is decoded at once.
void GenericPlugin::renderBlock(float** outputs, int outputCount, int sampleCount) {
    if (sampleCount <= 0)
        return;
    int maxBlockSize = environment->getMaxBlockSize();
    int position = 0;
    for (;;) {
        MidiMessage message;
        bool haveMessage = midiQueue.retrieve(message);
        int end = haveMessage ? std::min(message.sampleOffset, sampleCount) : sampleCount;
        while (position < end) {
            int k = std::min(maxBlockSize, end - position);
            environment->beginBlock();
            processSlice(sliceOutputs, outputCount, k);
            environment->endBlock(k);
            for (int c = 0; outputs && c < outputCount; ++c) {
                if (!outputs[c])
                    continue;
                if (sliceOutputs[c])
                    std::memcpy(outputs[c] + position, sliceOutputs[c],
                                static_cast<size_t>(k) * sizeof(float));
                else // an output without a producer is silent
                    std::memset(outputs[c] + position, 0, static_cast<size_t>(k) * sizeof(float));
            }
            position += k;
        }
        if (haveMessage)
            decodeMidiMessage(message);
        if (position >= sampleCount)
            break;
    }
}

void GenericPlugin::decodeMidiMessage(const MidiMessage& message) {
    if (midiDecoder)
        midiDecoder->receiveMidiMessage(message);
}

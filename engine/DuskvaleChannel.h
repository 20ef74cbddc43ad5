#pragma once

#include "engine/DuskvalePlugin.h"
#include "plugin/GenericPlugin.h"

class DelayTimeController;
class GainAdjuster;
class Mixer;
class MultiDesignFilter;
class SignalSmoother;
class StaticMixer;
class VolumeFilter;

// One of the two audio channels, per sample, with o the other channel:
//   m = x * InputLevel + f * Feedback + f_o * CrossFeedback   (input mixer, into the delay line)
//   d = delay(m);  a = feedback filters(d)
//   f = a * invert * min(1, max(0.1, S|d| / S|a|))            (feedback gain; S a 5 Hz smoother)
//   p = d * Pan[c] + d_o * Pan_o[c];  w = wet filters(p)
//   y = x * dryEnabled * Dry[c] + w * Wet[c]
class DuskvalePlugin::DuskvaleChannel : public GenericPlugin::Channel {
public:
    enum Type : int32_t { cLeft = 0, cRight = 1 };

    // Two filters, one on each of the plug-in's filter units, wired serially, in parallel, or
    // one per channel. Not a graph node: users connect to getOutput().
    class FilterCombo final : public PropertyOwner {
    public:
        FilterCombo(DuskvalePlugin* plugin, int channel);
        ~FilterCombo();
        FilterCombo(const FilterCombo&) = delete;
        FilterCombo& operator=(const FilterCombo&) = delete;

        wave::Producer* getOutput() const;
        void updateRouting();
        void setInput(wave::Producer* p);
        void propertyChange(const AbstractProperty* property) override;

        MultiDesignFilter* getFilter(int i) const { return i == 0 ? filter1 : filter2; }
        StaticMixer* getParallelMixer() const { return parallelMixer; }

        Property<FilterRouting> routing;

    private:
        int channel;
        MultiDesignFilter* filter1 = nullptr;
        MultiDesignFilter* filter2 = nullptr;
        wave::Producer* input = nullptr;
        StaticMixer* parallelMixer = nullptr;
        DuskvalePlugin* plugin;
    };

    DuskvaleChannel(DuskvalePlugin* plugin, Type type);
    ~DuskvaleChannel() override;

    void setOtherDelayOutput(wave::Producer* p);
    void setCrossFeedback(wave::Producer* p);
    void initializeDelayController();
    void initializeFeedbackControllers();
    void initializeFilterRouting();
    void syncDelay(float tempo);

    DelayLine* getDelayLine() const { return delayLine; }
    DelayTimeController* getDelayController() const { return delayController; }
    VolumeFilter* getDryGate() const { return dryGate; }
    FilterCombo* getFeedbackFilters() const { return feedbackFilters; }
    FilterCombo* getWetFilters() const { return wetFilters; }
    Mixer* getInputMixer() const { return inputMixer; }
    Mixer* getPanMixer() const { return panMixer; }
    Mixer* getOutputMixer() const { return outputMixer; }
    GainAdjuster* getFeedbackGain() const { return feedbackGain; }
    Type getType() const { return type; }

private:
    DelayLine* delayLine = nullptr;
    DelayTimeController* delayController = nullptr;
    VolumeFilter* dryGate = nullptr;
    FilterCombo* feedbackFilters = nullptr;
    FilterCombo* wetFilters = nullptr;
    Mixer* inputMixer = nullptr;
    Mixer* panMixer = nullptr;
    Mixer* outputMixer = nullptr;
    DuskvalePlugin* plugin;
    SignalSmoother* delayLevelSmoother = nullptr;
    SignalSmoother* filterLevelSmoother = nullptr;
    GainAdjuster* feedbackGain = nullptr;
    Type type;
};

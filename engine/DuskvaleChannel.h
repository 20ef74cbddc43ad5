#pragma once

#include "engine/DuskvalePlugin.h"
#include "plugin/GenericPlugin.h"

#include <memory>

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

        MultiDesignFilter* getFilter(int i) const { return (i == 0 ? filter1 : filter2).get(); }
        StaticMixer* getParallelMixer() const { return parallelMixer.get(); }

        Property<FilterRouting> routing;

    private:
        int channel;
        wave::Producer* input = nullptr;
        // Deleted from the last declared up: the parallel mixer, filter 1, filter 2.
        std::unique_ptr<MultiDesignFilter> filter2;
        std::unique_ptr<MultiDesignFilter> filter1;
        std::unique_ptr<StaticMixer> parallelMixer;
    };

    DuskvaleChannel(DuskvalePlugin* plugin, Type type);
    ~DuskvaleChannel() override;

    void setOtherDelayOutput(wave::Producer* p);
    void setCrossFeedback(wave::Producer* p);
    void initializeDelayController();
    void initializeFeedbackControllers();
    void initializeFilterRouting();
    void syncDelay(float tempo);

    DelayLine* getDelayLine() const { return delayLine.get(); }
    DelayTimeController* getDelayController() const { return delayController.get(); }
    VolumeFilter* getDryGate() const { return dryGate.get(); }
    FilterCombo* getFeedbackFilters() const { return feedbackFilters.get(); }
    FilterCombo* getWetFilters() const { return wetFilters.get(); }
    Mixer* getInputMixer() const { return inputMixer.get(); }
    Mixer* getPanMixer() const { return panMixer.get(); }
    Mixer* getOutputMixer() const { return outputMixer.get(); }
    GainAdjuster* getFeedbackGain() const { return feedbackGain.get(); }
    SignalSmoother* getDelayLevelSmoother() const { return delayLevelSmoother.get(); }
    SignalSmoother* getFilterLevelSmoother() const { return filterLevelSmoother.get(); }
    Type getType() const { return type; }

private:
    DuskvalePlugin* plugin;
    Type type;
    // The graph, deleted from the last declared up: the feedback gain, the delay and filter
    // level smoothers, the delay controller, the delay line, the feedback and wet filters, the
    // dry gate, and the input, pan and output mixers.
    std::unique_ptr<Mixer> outputMixer;
    std::unique_ptr<Mixer> panMixer;
    std::unique_ptr<Mixer> inputMixer;
    std::unique_ptr<VolumeFilter> dryGate;
    std::unique_ptr<FilterCombo> wetFilters;
    std::unique_ptr<FilterCombo> feedbackFilters;
    std::unique_ptr<DelayLine> delayLine;
    std::unique_ptr<DelayTimeController> delayController;
    std::unique_ptr<SignalSmoother> filterLevelSmoother;
    std::unique_ptr<SignalSmoother> delayLevelSmoother;
    std::unique_ptr<GainAdjuster> feedbackGain;
};

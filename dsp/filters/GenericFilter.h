#pragma once

#include "dsp/graph/FloatParameter.h"
#include "dsp/graph/FloatParameterSource.h"
#include "dsp/graph/WaveProducer.h"
#include "foundation/Property.h"

#include <cmath>
#include <cstdint>
#include <vector>

// A filter node of the graph. The algorithm is a FilterUnit plugged into the node, or a
// ParallelFilterUnit that several nodes share and that computes up to four of them in one pass.
// The node owns the controls, blends the filtered signal with the dry input by its mix and passes
// the input through untouched while the mix rests at 0.
class GenericFilter : public wave::Filter {
public:
    enum Response : int32_t { cLowPass = 0, cHighPass = 1, cBandPass = 2 };
    // 0 exists as a value of the type but is no valid slope.
    enum Slope : int32_t { cNoSlope = 0, cSlope12dB = 1, cSlope24dB = 2, cSlope48dB = 3 };

    class FilterUnit : public wave::Component {
    public:
        explicit FilterUnit(wave::Environment* environment);
        virtual ~FilterUnit() = default;
        FilterUnit(const FilterUnit&) = delete;
        FilterUnit& operator=(const FilterUnit&) = delete;

        // freq holds exp-frequencies (log2 Hz), peak the peak values and peakMute factors for the
        // peak or null; controlsConstant says that freq and peak each hold one value.
        virtual void filter(const float* in, float* out, const float* freq, const float* peak,
                            const float* peakMute, int n, bool controlsConstant) = 0;
        virtual bool isResponseSupported(Response response) = 0;
        virtual bool isSlopeSupported(Slope slope) = 0;
        virtual void resetState() {}

        Property<Response> response;
        Property<Slope> slope;
    };

    // Serves at most cMaxLanes filters; entry l of the list is lane l. A filter's input must not
    // come from a filter of the same unit: the unit pulls every lane's input before it computes
    // any.
    class ParallelFilterUnit : public FilterUnit {
    public:
        static constexpr int cMaxLanes = 4;

        explicit ParallelFilterUnit(wave::Environment* environment) : FilterUnit(environment) {}
        // Filters still registered are left without a unit; they then pass their input through.
        ~ParallelFilterUnit() override;

        virtual void filterParallel(int n) = 0;

        // False, and nothing added, when the unit already serves cMaxLanes filters.
        bool addFilter(GenericFilter* filter);
        void removeFilter(GenericFilter* filter);
        bool isFull() const { return int(filters.size()) >= cMaxLanes; }
        int getFilterCount() const { return int(filters.size()); }
        // Inline: the parallel pass asks for every lane several times per slice.
        GenericFilter* getFilter(int lane) const {
            return lane >= 0 && lane < int(filters.size()) ? filters[size_t(lane)] : nullptr;
        }

        // A null peak marks the lane inactive.
        void retrieveFilterInput(int lane, const wave::Block*& input, const float*& freq,
                                 const float*& peak, const float*& peakMute, int n,
                                 bool& controlsConstant);
        void storeFilterOutput(int lane, const wave::Block* in, wave::Block* filtered, int n);
        // retrieveFilterInput for every lane in one call; with null inputs only the controls are
        // pulled, for a unit that knows its lanes' inputs without pulling them (so that it may ask
        // for the controls before the inputs are produced). oneRun says whether every lane's
        // controls are constant and unmuted.
        void retrieveLanes(const wave::Block** inputs, const float** freqs, const float** peaks,
                           const float** peakMutes, int n, bool& oneRun);
        // storeFilterOutput for every lane in one call.
        void storeLanes(const wave::Block* const* inputs, wave::Block* const* filtered, int n);

    private:
        // retrieveFilterInput, or with a null input only the controls.
        void retrieveLane(int lane, const wave::Block** input, const float*& freq,
                          const float*& peak, const float*& peakMute, int n,
                          bool& controlsConstant);

        std::vector<GenericFilter*> filters;
    };

    explicit GenericFilter(wave::Environment* environment);
    ~GenericFilter() override;

    void setFilter(FilterUnit* unit);
    // False when the unit already serves four other filters: the filter then stays as it was.
    bool setParallelFilter(ParallelFilterUnit* unit);
    void setMuteController(wave::MuteController* controller) { muteController = controller; }
    void setPeakMuteController(wave::Producer* producer) { peakMuteInput.setInput(producer); }

    FilterUnit* getFilterUnit() const { return filterUnit; }
    ParallelFilterUnit* getParallelFilter() const { return parallelUnit; }
    wave::MuteController* getMuteController() const { return muteController; }
    bool isActive() const { return active; }

    void resetState() override;
    void filter(const wave::Block* in, wave::Block* out, int n, int flags) override;
    // Pulls the controls; returns whether the filter is active (its mix not resting at 0).
    bool retrieveInput(const float*& freq, const float*& peak, const float*& peakMute, int n,
                       int flags, bool& controlsConstant);
    void storeOutput(const wave::Block* in, wave::Block* filtered, int n);
    // After retrieveInput: whether storeOutput hands on the filtered block as it stands (the
    // filter active, its mix resting at 1).
    bool storesFiltered() const {
        return active && mixConstant && std::fabs(mixSamples[0] - 1.0f) <= cMixEpsilon;
    }

    Property<bool> peakMuteSwitch; // the peak follows the peak-mute input while on
    FloatParameterBus frequency;   // log2 Hz
    FloatParameter mix;            // 0 dry .. 1 filtered
    FloatParameterBus peak;
    Property<Response> response;
    Property<Slope> slope;

private:
    // How near the mix must rest to 0 or 1 to leave the input or the filtered signal as it is.
    static constexpr float cMixEpsilon = 1.1920929e-7f;

    friend class ParallelFilterUnit;
    void copySettingsTo(FilterUnit* unit);
    // The bodies of retrieveInput and storeOutput, inlined into the parallel unit's lane loops.
    inline bool pullControls(const float*& freq, const float*& peak, const float*& peakMute, int n,
                             int flags, bool& controlsConstant);
    inline void storeBlock(const wave::Block* in, wave::Block* filtered, int n);
    const wave::Block* inputOrSilence(const wave::Block* in) const;

    bool active = false;
    bool mixConstant = true;
    const float* mixSamples = nullptr;
    FilterUnit* filterUnit = nullptr;
    wave::MuteController* muteController = nullptr;
    ParallelFilterUnit* parallelUnit = nullptr;
    wave::Consumer peakMuteInput;
};

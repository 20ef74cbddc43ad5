#pragma once

#include "dsp/FunctionTable.h"
#include "dsp/filters/GenericFilter.h"
#include "dsp/kernels/SvfKernels.h"
#include "dsp/kernels/SvfKernelsCascade.h"

#include <cstdint>
#include <vector>
#include <xmmintrin.h>

// The filter algorithm behind every filter of the product: a state-variable filter run three
// times per sample, one to four cascaded two-pole stages, a cubic saturation of the first stage's
// band state, hard limits on its states and a table-driven soft clip at its output. Coefficients
// come from tables shared by all filters and are recomputed once per run of at most 32 samples.
// As a parallel unit it computes up to four GenericFilter nodes in one four-lane pass.
// Subclasses shape it through customize, getInputScale and the clip table.
class StateVariableFilter : public GenericFilter::ParallelFilterUnit {
public:
    // The output clip curve: atan(x b) / b for x >= 0 and atan(x) below, over [-40, 40].
    class ClipTable {
    public:
        class ClipFunction : public FunctionTableFunction {
        public:
            explicit ClipFunction(float balance) : balance(balance) {}
            double operator()(double x) const override;

        private:
            float balance;
        };

        static constexpr int cSize = 8192;
        static constexpr float cRange = 40.0f;

        ClipTable() = default;
        ClipTable(const ClipTable&) = delete;
        ClipTable& operator=(const ClipTable&) = delete;

        // Rebuilds the table only when the balance moves by more than FLT_EPSILON.
        void setClipBalance(float balance);
        float getClipBalance() const { return clipBalance; }
        const FunctionTable<float>& getTable() const { return table; }
        // buffer[i] = T(buffer[i] * inGains[r]) * outGains[r] for the run r of sample i.
        void clip(float* buffer, const float* inGains, const float* outGains, const int* runs,
                  int n) const;

    private:
        float clipBalance = 0.0f;
        FunctionTable<float> table;
    };

    // f(g) = 2 for g <= 0.01, else min(2, 2 / g - g): the largest damping that stays stable.
    class DampLimitFunction : public FunctionTableFunction {
    public:
        double operator()(double g) const override;
    };
    // f(r) = 2 (1 - r^0.25): resonance 0 damps fully, 1 self-oscillates, above 1 damps negatively.
    class DampFunction : public FunctionTableFunction {
    public:
        double operator()(double r) const override;
    };
    // f(x) = min(0.95, 2 sin(min(2^x, 1) pi / 3)) for x = log2(cut-off / sample rate); the third
    // matches the three iterations per sample.
    class FreqFunction : public FunctionTableFunction {
    public:
        double operator()(double x) const override;
    };

    static constexpr float cMinCutOff = -12.0f;
    static constexpr float cMaxCutOff = 34.0f;
    static constexpr float cMinSampleRate = 14.0f;
    static constexpr float cMaxSampleRate = 18.0f;
    static constexpr int cUpdateInterval = 32;
    static constexpr float cUpdateEpsilon = 0.1f;
    static constexpr int cMaxStages = 4;

    static ClipTable sDefaultClipTable;
    static FunctionTable<float> sDampLimitTable;
    static FunctionTable<float> sDampTable;
    static FunctionTable<float> sFreqTable;
    static bool sInitialized;

    explicit StateVariableFilter(wave::Environment* environment);
    // The table must outlive the filter.
    StateVariableFilter(wave::Environment* environment, ClipTable& clipTable);
    ~StateVariableFilter() override;

    void filter(const float* in, float* out, const float* freq, const float* peak,
                const float* peakMute, int n, bool controlsConstant) override;
    bool isResponseSupported(GenericFilter::Response) override { return true; }
    bool isSlopeSupported(GenericFilter::Slope slope) override {
        return slope != GenericFilter::cNoSlope;
    }
    void resetState() override;
    void filterParallel(int n) override;
    // A unit whose pass may run in the same loop as this one's: where every input of its filters
    // is already produced in the slice (so none waits for this unit's output), the one of the two
    // that is pulled first computes both. Set on both units; null for none.
    void setPartner(StateVariableFilter* unit) { partner = unit; }
    // Called once per run and lane. The filter keeps what it returns to the ranges its tables
    // and kernels take: resonance 0 .. 5, saturation 0 .. 1, clip gain 0.1 .. 10 (NaN gives the
    // lower end), and it keeps the scaled output inside the clip table's range.
    virtual void customize(float freq, float peak, float& resonance, float& saturation,
                           float& clipGain);
    // customize for the lanes set in laneMask, four at a time; the other lanes' results are not
    // used. Lane by lane unless a subclass does better, with each lane exactly as customize.
    virtual void customizeLanes(__m128 freq, __m128 peak, int laneMask, __m128& resonance,
                                __m128& saturation, __m128& clipGain);
    // customizeLanes for eight lanes, all set, with the AVX2 set active (activeKernelSet,
    // KernelSet.h); false, and nothing written, where the filter has no such form.
    virtual bool customizeLanes8(const float*, const float*, float*, float*, float*) {
        return false;
    }
    virtual float getInputScale() { return 1.0f; }
    // What customize reads besides its arguments. A filter that can state it (returns true) has
    // its coefficients kept from block to block while these and the controls stay the same.
    struct CustomizationStamp {
        uint64_t source = 0;
        uint64_t version = 0;
        float values[3] = {};
        int32_t flag = 0;
    };
    virtual bool getCustomizationStamp(CustomizationStamp&) const { return false; }

    void prepareBlock(VectorFilterResponse& response, int& stages);

    // For inspection: the runs of the last block, and the states (entries 0 .. 15).
    int getRunCount() const { return runCount; }
    const int* getRuns() const { return runs.data(); }
    const ClipTable& getClipTable() const { return clipTable; }
    float getLowState(int entry) const { return lowStates[entry]; }
    float getBandState(int entry) const { return bandStates[entry]; }

    // Fills coefficient entry `entry` (run r, or run r × 4 + lane) and gain entry `gainEntry`.
    // Call prepareBlock first.
    void computeCoefficients(float freq, float peak, int stages, int entry, int gainEntry,
                             float inputScale);
    // computeCoefficients for the four lanes of run r at once (entries r × 4 + lane, gain entries
    // the same); only the lanes set in laneMask are written.
    void computeCoefficientsLanes(const float* freq, const float* peak, int laneMask, int stages,
                                  int run, float inputScale);
    // computeCoefficientsLanes for runs 0 .. count - 1 of the run table, in order: run r's lanes
    // read freqs[l] and peaks[l] (times peakMutes[l] where not null) at the run's first sample;
    // a lane whose peak is null is inactive. Entries come out as the per-run calls leave them.
    void computeCoefficientsRuns(const float* const* freqs, const float* const* peaks,
                                 const float* const* peakMutes, int stages, int count,
                                 float inputScale);
    // The run table that computeCoefficientsRuns reads; for tests that drive it directly.
    int32_t* editRuns() { return runs.data(); }
    // The coefficients of one entry: frequency, damping of stages 0 .. 3, saturation, and the
    // clip and output gains of gain entry gainEntry.
    struct Coefficients {
        float frequency;
        float damping[cMaxStages];
        float saturation;
        float clipGain;
        float outputGain;
    };
    Coefficients getCoefficients(int entry, int gainEntry) const;

    // Fills the shared tables on first use (once per process, whichever thread comes first),
    // allocates the lane blocks and the run table, and clears the states.
    void initialize();

private:
    // One unit's pass between pulling its inputs and storing its outputs.
    struct ParallelPass {
        const wave::Block* inputs[cMaxLanes];
        int n;
        int laneMask;
        int stages;
        VectorFilterResponse response;
        float inputScale;
        bool tableClip;
        FramesClip clip;
        bool lanesWritten = false; // by the pair, which leaves the frames alone
    };
    // Pulls the lanes, cuts the runs, computes the coefficients and interleaves the inputs;
    // false when no lane is active (the kernel then has nothing to do). Without pullInputs it
    // pulls the controls alone and leaves the inputs and the frames to the caller.
    bool prepareParallel(int n, ParallelPass& pass, bool pullInputs = true);
    // The lanes' inputs into this unit's frames, which it returns.
    float* interleaveInputs(const ParallelPass& pass);
    void runParallel(const ParallelPass& pass);
    void finishParallel(const ParallelPass& pass);
    // Whether the partner can be computed now: it has not run in this slice and every input its
    // filters pull is produced already.
    bool partnerReady() const;
    // Whether the partner can be computed behind this unit in one pass (see filterSerial).
    bool serialPartnerReady(const ParallelPass& pass) const;
    // Computes this unit, whose pass is prepared, and the partner on its output: where every
    // lane of the partner filters the node of the same lane here, and every node here hands on
    // exactly its filtered frames. Both units' nodes end stored as their own passes store them.
    void filterSerial(const ParallelPass& pass);
    static void initializeTables();
    // The entries of run from, in the lanes of laneMask, to run to.
    void copyEntriesLanes(int from, int to, int laneMask, int stages);
    // One run's entries in four lanes (defined with the lane code).
    struct EntryLanes;
    // The entries for freq and peak, given customize's results for them.
    EntryLanes entryLanes(__m128 freq, __m128 peak, int laneMask, int stages, float inputScale);
    // computeCoefficientsRuns for more than one run.
    [[gnu::noinline]] void computeCoefficientsBatch(const float* const* freqs,
                                                    const float* const* peaks,
                                                    const float* const* peakMutes, int stages,
                                                    int count, float inputScale);
    // Writes entries to run `run`, lanes of laneMask; half 1 (2) first spreads lanes 0, 1 (2, 3)
    // each over two lanes.
    template <int half>
    void storeEntryLanes(const EntryLanes& entries, int laneMask, int stages, int run);
    void clipOutput(float* buffer, const float* clipGains, const float* outputGains, int n);
    // In place of the output clip while the clip table is not built: the limits and the gains of
    // the lanes of laneMask, on interleaved frames.
    void limitFrames(float* frames, int laneMask, int n);

    float* bandStates = nullptr; // 16: stage × 4 + lane, or stage
    float* lowStates = nullptr;
    wave::Block stateBlock;
    ClipTable& clipTable;
    wave::Block dampBlock;       // four stage rows of 4 × maximum block size
    wave::Block saturationBlock; // 4 × maximum block size
    wave::Block freqBlock;       // 4 × maximum block size
    float log2SampleRate = 0.0f;
    wave::Block* laneBlocks[cMaxLanes] = {};
    wave::Block outputGainBlock; // run, or run × 4 + lane
    wave::Block clipGainBlock;
    wave::Block frameBlock; // the lanes interleaved, 4 × maximum block size
    // Both units' lanes interleaved for the pair: 8 × maximum block size from its first 32-byte
    // boundary.
    wave::Block pairFrameBlock;
    std::vector<int32_t> runs;
    // Each run's inputs, four lanes per run: frequencies, then peaks.
    std::vector<float> runInputs;
    std::vector<int32_t> runStarts;
    std::vector<int32_t> freshRuns; // the runs a batch computes rather than keeps or copies
    // What run 0's coefficient entries were last computed from; no padding, compared bytewise.
    struct CoefficientKey {
        float freq[cMaxLanes];
        float peak[cMaxLanes];
        int32_t laneMask;
        int32_t stages;
        int32_t maxBlock;
        float inputScale;
        float log2SampleRate;
        int32_t stamped; // 1 when stamp holds the customization's stamp
        CustomizationStamp stamp;
    };
    CoefficientKey coefficientKey{};
    bool coefficientKeyValid = false;
    CoefficientKey previousKey{}; // of the entries of run previousRun, the last computed
    int previousRun = -1;
    int runCount = 0;
    float cachedSampleRate = 0.0f;
    StateVariableFilter* partner = nullptr;
    int64_t servedSlice = -1; // the slice in which the unit before it computed this unit
    // The runs of a pass with the partner, cut wherever either unit's are, and each unit's own
    // run for each of them (this unit's first).
    std::vector<int32_t> pairRuns, pairEntries[2];
};

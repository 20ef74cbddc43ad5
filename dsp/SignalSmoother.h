#pragma once

#include "dsp/graph/WaveProducer.h"
#include "foundation/Property.h"

#include <cstdint>
#include <memory>

// A two-pole low-pass (a state-variable filter with damping 2); with rectify on it follows the
// envelope of its input.
//
// Smoothers may be joined into a group of up to four, so that their serial chains overlap in one
// loop, each lane exactly as alone. The member pulled computes itself and, beside it, every member
// not yet produced whose input can be had without running anything new in this slice, into a
// block of the member's own: a guess that changes nothing. A member pulled later in the same slice
// takes its guess only if it starts from the same state and input; otherwise it runs as the graph's
// pull rule says. A member that nobody pulls keeps its state, and nothing is pulled early.
class SignalSmoother : public wave::Filter, public PropertyOwner {
public:
    static constexpr int cMaxGroup = 4;

    explicit SignalSmoother(wave::Environment* environment);
    ~SignalSmoother() override;
    SignalSmoother(const SignalSmoother&) = delete;
    SignalSmoother& operator=(const SignalSmoother&) = delete;

    // Joins the smoothers (count up to cMaxGroup, all on one environment) into one group; they
    // leave any group they were in. A member that is destroyed leaves its group.
    static void group(SignalSmoother* const* members, int count);

    void resetState() override;
    void filter(const wave::Block* in, wave::Block* out, int n, int flags) override;
    void propertyChange(const AbstractProperty* property) override;
    // Computes the coefficient from the frequency and the sample rate of this moment.
    void updateFrequency();

    float getCoefficient() const { return coefficient; }

    Property<float> frequency; // Hz
    Property<int> rectify;     // 1: the absolute value of the input is smoothed

private:
    // What a member computed ahead of its own pull, and what it was computed from.
    struct Guess {
        std::unique_ptr<wave::Block> out;
        int64_t slice = -1;
        int n = 0;
        const float* x = nullptr;
        float fromLow = 0.0f, fromBand = 0.0f, fromCoefficient = 0.0f;
        bool fromRectified = false;
        float low = 0.0f, band = 0.0f;
    };

    void leaveGroup();
    // Filters this member, and guesses every member that could be computed without a pull.
    void filterGroup(const float* x, float* y, int n);
    // Takes the guess made for this slice when it was made from x and the present state.
    bool takeGuess(const float* x, float* y, int n);

    SignalSmoother* members[cMaxGroup] = {}; // the group, this one among them
    int memberCount = 0;
    Guess guess;
    float band = 0.0f;
    float coefficient = 0.0f;
    float low = 0.0f;
};

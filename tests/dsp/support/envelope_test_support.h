/*
 * Lets a test name only the envelope stages it cares about and applies the whole set to a
 * generator at once; the defaults give no delay or hold, full sustain and the shortest other
 * stages.
 */
#pragma once

#include "dsp/modulation/EnvelopeGenerator.h"

// Stage times of an envelope, set as jumps (no glide).
namespace envelope_test {

struct Times {
    float delay = 0.0f;
    float attack = EnvelopeGenerator::cMinTime;
    float decay = EnvelopeGenerator::cMinTime;
    float sustain = 1.0f;
    float release = EnvelopeGenerator::cMinTime;
    float hold = 0.0f;
};

// Writes all six values, so a field left alone overwrites an earlier setting with its default.
inline void setTimes(EnvelopeGenerator& eg, const Times& t) {
    eg.delay.getParameter().setInterpolated(t.delay, 0.0f);
    eg.attack.getParameter().setInterpolated(t.attack, 0.0f);
    eg.decay.getParameter().setInterpolated(t.decay, 0.0f);
    eg.sustain.getParameter().setInterpolated(t.sustain, 0.0f);
    eg.release.getParameter().setInterpolated(t.release, 0.0f);
    eg.hold.getParameter().setInterpolated(t.hold, 0.0f);
}

} // namespace envelope_test

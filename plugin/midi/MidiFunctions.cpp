/*
 * Converts between note numbers and Hz on the equal-tempered scale, where 12 notes double the
 * frequency.
 */
#include "plugin/midi/MidiFunctions.h"

#include <cmath>

float noteNumToFreq(float note) {
    return 8.175799f * std::exp(0.057762265f * note);
}

float freqToNoteNum(float frequency) {
    // Written as a negation so that NaN, which fails every comparison, also returns 0.
    if (!(frequency > 0.0f))
        return 0.0f;
    return 17.31234f * std::log(frequency * 0.122312196f);
}

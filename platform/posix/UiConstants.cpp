#include "foundation/System.h"

namespace {

// The system's double-click time, in ticks of 1/60 s.
constexpr int kDoubleClickTicks = 30;

} // namespace

float getDefaultGammaCorrection() {
    return 1.8f;
}

int doubleClickIntervalFromTicks(int ticks) {
    return ticks * 100 / 6;
}

int getDoubleClickInterval() {
    return doubleClickIntervalFromTicks(kDoubleClickTicks);
}

int getDoubleClickDistance() {
    return 4;
}

int getQuellmarkId() {
    return ('Q' << 24) | ('u' << 16) | ('e' << 8) | 'l';
}

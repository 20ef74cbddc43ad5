#pragma once

// Fewer steps than this cost less than working out a jump.
constexpr int cPhaseJumpSamples = 16;

// The plain loop `while (p < end && i < n) { lastPhase = p; p += step; ++i; }` of a call that
// renders no samples, with the same bits, taking many steps at once where it can: while p stays
// within one binade [2^(e-1), 2^e), p + step rounds to p plus the multiple of p's unit in the last
// place nearest to step, the same amount at every step, unless step lies exactly halfway between
// two multiples (then the rounding goes by p's last bit). A phase only rises, so it leaves a
// binade only at its top, which is never beyond end (a power of two): the steps near the top and
// the halfway cases take the plain loop.
struct PhaseRun {
    double p;
    int i;
    double lastPhase;
};
PhaseRun advancePhase(PhaseRun run, int n, double step, double end);

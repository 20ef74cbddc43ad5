#include "dsp/Curves.h"
#include "dsp/filters/StateVariableFilter.h"
#include "dsp/kernels/VectorKernelsTable.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <mutex>
#include <numbers>

StateVariableFilter::ClipTable StateVariableFilter::sDefaultClipTable;
FunctionTable<float> StateVariableFilter::sDampLimitTable;
FunctionTable<float> StateVariableFilter::sDampTable;
FunctionTable<float> StateVariableFilter::sFreqTable;
bool StateVariableFilter::sInitialized = false;

namespace {
std::once_flag tablesFilled;
} // namespace

double StateVariableFilter::ClipTable::ClipFunction::operator()(double x) const {
    const double b = balance;
    return x >= 0.0 ? std::atan(x * b) / b : std::atan(x);
}

void StateVariableFilter::ClipTable::setClipBalance(float balance) {
    if (!(std::fabs(clipBalance - balance) > FLT_EPSILON))
        return;
    clipBalance = balance;
    table.initializeAtLookupPositions(cSize, ClipFunction(balance), -cRange, cRange);
    // Silence must come out as silence. The lookup of 0 falls halfway between the two samples at
    // -h and +h (the range is symmetric, the size even); the curve's two halves differ there, so
    // the two samples get the curve's odd part, one the negative of the other, which interpolates
    // to exactly 0. The even part they give up, about h^3 (1 - b^2) / 6, is far below the
    // table's interpolation error.
    const double zero = -table.getOffset();
    const int below = int(std::floor(zero));
    if (zero - below == 0.5 && below >= 0 && below + 2 < table.getSize()) {
        float* samples = table.editSamples();
        const float odd = (samples[below + 1] - samples[below]) * 0.5f;
        samples[below] = -odd;
        samples[below + 1] = odd;
    }
}

void StateVariableFilter::ClipTable::clip(float* buffer, const float* inGains,
                                          const float* outGains, const int* runs, int n) const {
    if (n <= 0)
        return;
    if (table.getSize() == 0) {
        // Never built: no curve to apply, only the gains.
        int i = 0;
        for (int r = 0; i < n; ++r)
            for (int end = i + std::min(runs[r], n - i); i < end; ++i)
                buffer[i] *= inGains[r] * outGains[r];
        return;
    }
    vectorConvertBlockScaledRunsFast(table.getSamples(), table.getOffsetFraction(),
                                     table.getOffsetInteger(), table.getInverseStep(),
                                     table.getMask(), buffer, inGains, outGains, runs, buffer, n);
}

double StateVariableFilter::DampLimitFunction::operator()(double g) const {
    return g <= 0.01 ? 2.0 : std::min(2.0, 2.0 / g - g);
}

double StateVariableFilter::DampFunction::operator()(double r) const {
    return 2.0 * (1.0 - std::pow(r, 0.25));
}

double StateVariableFilter::FreqFunction::operator()(double x) const {
    const double relative = std::min(double(expFreqToFreq(float(x))), 1.0);
    return std::min(0.95, 2.0 * std::sin(relative * std::numbers::pi / 3.0));
}

// Filters may be built on more than one thread (a host may create instances in parallel), so the
// tables are filled exactly once, under the once flag, and only read afterwards.
void StateVariableFilter::initializeTables() {
    std::call_once(tablesFilled, [] {
        sDefaultClipTable.setClipBalance(1.0f);
        sDampLimitTable.initialize(8192, DampLimitFunction(), 0.0f, 1.0f);
        sDampTable.initialize(4096, DampFunction(), 0.0f, 5.0f);
        sFreqTable.initialize(8192, FreqFunction(), cMinCutOff - cMaxSampleRate,
                              cMaxCutOff - cMinSampleRate);
        sInitialized = true;
    });
}

/*
 * Tests the block kernels that look values up in a sampled function table, and the one that plays
 * a curve table from a moving position. The lookup tests flatten a FunctionTable into plain
 * arguments, run the scalar and Fast kernels on guarded buffers, and compare the output with a
 * double precision interpolation or with the scalar kernel bit by bit. The guarded buffers also
 * report how many samples were written, which is how the tests pin down tails, rounding up to
 * groups of four and empty counts. The curve tests follow the position, which the kernel advances
 * in place, along with its return value that tells whether the end was reached.
 */
#include <cmath>
#include <vector>

#include "dsp/FunctionTable.h"
#include "dsp/kernels/VectorKernelsTable.h"
#include "dsp/support/vector_kernels_support.h"

using kerneltest::bitsOf;
using kerneltest::GuardedBuffer;

namespace {

// The curve is uneven and has no symmetry about zero, so reading a neighbouring sample or mixing
// up the sign of a position gives a visibly different result.
struct Ramp : FunctionTableFunction {
    double operator()(double x) const override { return std::sin(x) + 0.25 * x; }
};

// Holds what the kernels take in place of a FunctionTable. The order of the fields matters,
// because argsOf fills them by position. The table pointer is borrowed, so the FunctionTable must
// outlive this struct and must not be initialized again while it is in use.
struct TableArgs {
    const float* table;
    float frac;
    int offset;
    float invStep;
    unsigned int mask;
};

TableArgs argsOf(const FunctionTable<float>& t) {
    return {t.getSamples(), t.getOffsetFraction(), t.getOffsetInteger(), t.getInverseStep(),
            t.getMask()};
}

// Linear interpolation of the sampled points at v, computed from the table's geometry.
double interpolated(const FunctionTable<float>& t, double v) {
    // n samples span n - 1 intervals: 16 samples from 0 to 15 give 15 / 15 = 1, not 15 / 16.
    double step = (double(t.getMaximum()) - t.getMinimum()) / (t.getSize() - 1);
    double position = (v - t.getMinimum()) / step;
    // v must lie from the minimum up to just below the maximum, since s[i + 1] is read too. On the
    // 0 to 15 grid, v = 2.25 gives i = 2 and frac = 0.25, a quarter of the way from sample 2 to
    // sample 3.
    int i = int(std::floor(position));
    double frac = position - i;
    const float* s = t.getSamples();
    return s[i] + frac * (double(s[i + 1]) - s[i]);
}

class VectorKernelsTable : public kerneltest::MxcsrTest {
protected:
    // This override replaces the base SetUp, so the base version has to be called explicitly.
    void SetUp() override {
        MxcsrTest::SetUp();
        table.initialize(64, Ramp(), -2.5f, 3.5f);
    }
    FunctionTable<float> table;
};

TEST_F(VectorKernelsTable, ScaledLookupInterpolatesTheTableTimesGain) {
    const TableArgs t = argsOf(table);
    // 37 is nine groups of four and one sample over, so a kernel that rounds the count up or drops
    // the tail fails the wroteExactly check.
    const int n = 37;
    GuardedBuffer in(40), scale(40), gain(40), out(40);
    for (int i = 0; i < n; ++i) {
        scale[i] = 0.5f + 0.05f * float(i % 7);
        // Dividing by the scale cancels the kernel's multiplication. The looked up values
        // therefore run from -2.4 to about 3.24, inside the table's -2.5 to 3.5, whatever the
        // scale is.
        in[i] = (-2.4f + 5.8f * float(i) / float(n)) / scale[i];
        gain[i] = 1.0f + 0.125f * float(i % 3);
    }
    vectorConvertBlockScaledCpp(t.table, t.frac, t.offset, t.invStep, t.mask, in.data(),
                                scale.data(), gain.data(), out.data(), n);
    EXPECT_TRUE(out.wroteExactly(n));
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(interpolated(table, double(scale[i]) * in[i]) * gain[i], out[i], 2e-5) << i;
}

// With a step of 1 each input falls on a sample with a fraction of zero, so the result can be
// compared exactly. Only 15 of the 16 points are converted, because the upper neighbour of the
// last one would lie past the samples.
TEST_F(VectorKernelsTable, SamplePointsReadTheirSampleExactly) {
    FunctionTable<float> grid;
    grid.initialize(16, Ramp(), 0.0f, 15.0f); // step 1: every integer is a sample point
    const TableArgs t = argsOf(grid);
    GuardedBuffer in(16), scale(16), gain(16), out(16);
    for (int i = 0; i < 16; ++i) {
        in[i] = float(i);
        scale[i] = 1.0f;
        gain[i] = 1.0f;
    }
    vectorConvertBlockScaledCpp(t.table, t.frac, t.offset, t.invStep, t.mask, in.data(),
                                scale.data(), gain.data(), out.data(), 15);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(grid.getSamples()[i], out[i]) << i;
}

TEST_F(VectorKernelsTable, PositionOneTableLengthBeyondTheRangeWraps) {
    FunctionTable<float> grid;
    grid.initialize(16, Ramp(), -4.0f, 11.0f); // step 1, so positions are exact
    const TableArgs t = argsOf(grid);
    GuardedBuffer in(8), scales(8), gains(8), out(8);
    const float inside[] = {-3.75f, 0.5f, 6.25f, 10.5f};
    for (int i = 0; i < 4; ++i) {
        in[i] = inside[i];
        // Input -3.75 is position 0.25 in the table. Adding 16, the number of samples, gives 12.25
        // and position 16.25, which must wrap to 0.25 again. These fractions are exact in float,
        // so both halves of the output can be compared for equality.
        in[i + 4] = inside[i] + 16.0f;
    }
    // The runs kernels take one scale and one gain per run, not per sample. A single run of 8
    // therefore needs only the first entry of each.
    scales[0] = 1.0f;
    gains[0] = 1.0f;
    const int runs[] = {8};
    for (bool fast : {false, true}) {
        (fast ? vectorConvertBlockScaledRunsFast : vectorConvertBlockScaledRunsCpp)(
            t.table, t.frac, t.offset, t.invStep, t.mask, in.data(), scales.data(), gains.data(),
            runs, out.data(), 8);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(out[i], out[i + 4]) << (fast ? "Fast " : "Cpp ") << inside[i];
            EXPECT_NEAR(interpolated(grid, inside[i]), out[i], 1e-6);
        }
    }
}

// Expands run lengths to per-sample scales and gains; groupwise makes each group of four take the
// run of its first sample, as the SSE version does.
void expandRuns(const std::vector<int>& runs, const float* scales, const float* gains, int n,
                bool groupwise, GuardedBuffer& scale, GuardedBuffer& gain) {
    // runOf[i] is the run that sample i belongs to. An empty run adds no samples but still uses up
    // its index, so {0, 4, 0, 8, 20} yields four samples of run 1, eight of run 3 and twenty of
    // run 4. The run lengths must add up to at least n.
    std::vector<int> runOf;
    for (int r = 0; r < int(runs.size()); ++r)
        runOf.insert(runOf.end(), runs[r], r);
    for (int i = 0; i < n; ++i) {
        // i & ~3 is the first sample of the group of four. With runs {5, 27}, samples 5 to 7
        // belong to run 1, but groupwise they look at sample 4 and keep run 0.
        int r = runOf[groupwise ? (i & ~3) : i];
        scale[i] = scales[r];
        gain[i] = gains[r];
    }
}

TEST_F(VectorKernelsTable, RunsAgreeWithPerSampleScalesAndTheFastGroupRule) {
    const TableArgs t = argsOf(table);
    const float scales[] = {1.0f, 0.75f, 1.5f, 0.5f, 1.25f, 0.9f};
    const float gains[] = {1.0f, 2.0f, -1.0f, 0.5f, 3.0f, 0.25f};
    // The tables cover runs aligned to four, boundaries inside a group, empty runs and totals of
    // 29 that leave a partial group. The longest have six runs, which is why there are six scales
    // and gains; a longer table needs more of both.
    const std::vector<std::vector<int>> runTables = {
        {32, 32}, {5, 27}, {0, 4, 0, 8, 20}, {2, 1, 5, 0, 13, 8}, {29}, {3, 3, 3, 3, 3, 14}};
    for (const auto& runs : runTables) {
        int n = 0;
        for (int r : runs)
            n += r;
        GuardedBuffer in(64), scale(64), gain(64), perSample(64), cpp(64), fast(64);
        // 37 and 64 share no factor, so i * 37 % 64 visits each of the 64 steps once in a
        // scattered order. Inputs stay within -1.6 and 1.55, and even times the largest scale,
        // 1.5, they remain inside the table.
        for (int i = 0; i < 64; ++i)
            in[i] = -1.6f + 3.2f * float((i * 37) % 64) / 64.0f;
        vectorConvertBlockScaledRunsCpp(t.table, t.frac, t.offset, t.invStep, t.mask, in.data(),
                                        scales, gains, runs.data(), cpp.data(), n);
        vectorConvertBlockScaledRunsFast(t.table, t.frac, t.offset, t.invStep, t.mask, in.data(),
                                         scales, gains, runs.data(), fast.data(), n);
        EXPECT_TRUE(cpp.wroteExactly(n));
        // The Fast kernel writes whole groups: n = 29 gives (29 + 3) & ~3 = 32 samples. Its output
        // buffer must have room for that rounded count.
        EXPECT_TRUE(fast.wroteExactly((n + 3) & ~3));

        expandRuns(runs, scales, gains, n, false, scale, gain);
        vectorConvertBlockScaledCpp(t.table, t.frac, t.offset, t.invStep, t.mask, in.data(),
                                    scale.data(), gain.data(), perSample.data(), n);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(bitsOf(perSample[i]), bitsOf(cpp[i])) << "runs Cpp, sample " << i;

        // Where a run boundary is not a multiple of four the SSE version keeps the group's run;
        // everywhere it agrees with the scalar version to the bit.
        expandRuns(runs, scales, gains, n, true, scale, gain);
        vectorConvertBlockScaledCpp(t.table, t.frac, t.offset, t.invStep, t.mask, in.data(),
                                    scale.data(), gain.data(), perSample.data(), n);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(bitsOf(perSample[i]), bitsOf(fast[i]))
                << "runs Fast, n " << n << " sample " << i;
    }
}

TEST_F(VectorKernelsTable, FastLookupRestoresOnlyTheCallersRoundingControl) {
    const TableArgs t = argsOf(table);
    GuardedBuffer in(8), out(8), cpp(8);
    for (int i = 0; i < 8; ++i)
        in[i] = -2.0f + 0.55f * float(i);
    const float scales[] = {1.0f}, gains[] = {1.0f};
    const int runs[] = {8};
    for (unsigned int rounding : {_MM_ROUND_NEAREST, _MM_ROUND_TOWARD_ZERO, _MM_ROUND_UP}) {
        // 0x1F80 is the processor's default control word, with exceptions masked and rounding to
        // nearest. Its rounding bits are cleared before the mode under test is put in.
        _mm_setcsr((0x1F80u & ~_MM_ROUND_MASK) | rounding);
        vectorConvertBlockScaledRunsFast(t.table, t.frac, t.offset, t.invStep, t.mask, in.data(),
                                         scales, gains, runs, out.data(), 8);
        EXPECT_EQ(rounding, _mm_getcsr() & _MM_ROUND_MASK);
        // The mask 0xFF80 drops the low bits that hold the sticky exception flags, because
        // ordinary arithmetic may set those.
        EXPECT_EQ(0x1F80u, _mm_getcsr() & 0xFF80u & ~_MM_ROUND_MASK) << "masks and modes kept";
        // The scalar kernel runs under the same rounding mode, so the two results must match to
        // the bit in each mode and not just in the default one.
        vectorConvertBlockScaledRunsCpp(t.table, t.frac, t.offset, t.invStep, t.mask, in.data(),
                                        scales, gains, runs, cpp.data(), 8);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(bitsOf(cpp[i]), bitsOf(out[i])) << "rounding " << rounding << " sample " << i;
    }
}

TEST_F(VectorKernelsTable, LookupsWriteNothingForEmptyCounts) {
    const TableArgs t = argsOf(table);
    GuardedBuffer in(8), scale(8), gain(8), out(8);
    const int runs[] = {0};
    // A negative count has to act as empty. -4 stays -4 when rounded up to a group, (-4 + 3) & ~3,
    // so it does not turn into zero by itself.
    for (int n : {0, -4}) {
        vectorConvertBlockScaledCpp(t.table, t.frac, t.offset, t.invStep, t.mask, in.data(),
                                    scale.data(), gain.data(), out.data(), n);
        vectorConvertBlockScaledRunsCpp(t.table, t.frac, t.offset, t.invStep, t.mask, in.data(),
                                        scale.data(), gain.data(), runs, out.data(), n);
        vectorConvertBlockScaledRunsFast(t.table, t.frac, t.offset, t.invStep, t.mask, in.data(),
                                         scale.data(), gain.data(), runs, out.data(), n);
        EXPECT_TRUE(out.wroteExactly(0));
    }
}

TEST_F(VectorKernelsTable, UnreadableInputStaysInsideTheTable) {
    const TableArgs t = argsOf(table);
    GuardedBuffer in(4), out(4);
    in[0] = std::nanf("");
    in[1] = 3e38f;
    in[2] = -3e38f;
    in[3] = INFINITY;
    const float scales[] = {1.0f}, gains[] = {1.0f};
    const int runs[] = {4};
    vectorConvertBlockScaledRunsFast(t.table, t.frac, t.offset, t.invStep, t.mask, in.data(),
                                     scales, gains, runs, out.data(), 4);
    vectorConvertBlockScaledRunsCpp(t.table, t.frac, t.offset, t.invStep, t.mask, in.data(), scales,
                                    gains, runs, out.data(), 4);
    // Only the number of samples written is checked. The values read for NaN, infinite or huge
    // inputs are left open.
    EXPECT_TRUE(out.wroteExactly(4));
}

// Curve player: table entry k holds k * k; one table entry per unit of position from start.
class CurvePlayer : public kerneltest::MxcsrTest {
protected:
    // Neighbouring squares differ by 2k + 1, so the slope changes with each segment and a lookup
    // in the wrong one shows up. The values are small whole numbers, exact in float.
    CurvePlayer() {
        for (int k = 0; k <= cLast; ++k)
            table[k] = float(k * k);
    }
    // This is the index of the last entry, not the number of entries, hence the array of cLast +
    // 1.
    static constexpr int cLast = 8;
    float table[cLast + 1];
};

TEST_F(CurvePlayer, PlaysTheTableScaledAndOffset) {
    GuardedBuffer out(8);
    float position = 2.0f; // entry 1 with start 1 and one entry per unit
    bool ended =
        vectorConvertRangeCpp(table, 1.0f, 1.0f, cLast, position, 0.5f, out.data(), 6, 10.0f, 2.0f);
    EXPECT_FALSE(ended);
    EXPECT_TRUE(out.wroteExactly(6));
    // Between entries the value follows the straight line, not the square: entry 1.5 gives 1 + 0.5
    // * (4 - 1) = 2.5, then 2.5 * 2 + 10 = 15.
    const double entries[] = {1.0, 1.5, 2.0, 2.5, 3.0, 3.5};
    for (int i = 0; i < 6; ++i) {
        int k = int(entries[i]);
        double value = table[k] + (entries[i] - k) * (table[k + 1] - table[k]);
        EXPECT_FLOAT_EQ(float(value * 2.0 + 10.0), out[i]) << i;
    }
    EXPECT_FLOAT_EQ(5.0f, position); // entry 4 after six half steps
}

TEST_F(CurvePlayer, ReachingTheEndMidBlockHoldsTheEndValue) {
    GuardedBuffer out(32);
    const float start = 0.5f, invStep = 4.0f;
    float position = start;
    bool ended = vectorConvertRangeCpp(table, start, invStep, cLast, position, 0.125f, out.data(),
                                       32, -1.0f, 0.5f);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(out.wroteExactly(32));
    // Half an entry per sample: entry 8 is reached at sample 16.
    EXPECT_FLOAT_EQ(0.5f * table[7] + 0.5f * 0.5f * (table[8] - table[7]) - 1.0f, out[15]);
    for (int i = 16; i < 32; ++i)
        EXPECT_EQ(0.5f * table[cLast] - 1.0f, out[i]) << i;
    // The position stops at the end, 0.5 + 8 / 4 = 2.5, and does not run on to the 4.5 that 32
    // full steps would reach.
    EXPECT_EQ(start + float(cLast) / invStep, position);
}

TEST_F(CurvePlayer, EmptyBlockStillLimitsThePositionToTheEnd) {
    GuardedBuffer out(4);
    float position = 100.0f;
    // The limit applies even when no sample is produced: 100 is pulled back to 8 and the end is
    // reported. A position short of the end is left alone, as the call with a count of -2 shows.
    EXPECT_TRUE(
        vectorConvertRangeCpp(table, 0.0f, 1.0f, cLast, position, 1.0f, out.data(), 0, 0.0f, 1.0f));
    EXPECT_TRUE(out.wroteExactly(0));
    EXPECT_EQ(float(cLast), position);

    position = 3.0f;
    EXPECT_FALSE(vectorConvertRangeCpp(table, 0.0f, 1.0f, cLast, position, 1.0f, out.data(), -2,
                                       0.0f, 1.0f));
    EXPECT_EQ(3.0f, position);
}

// The increment of zero keeps the position below the start for the whole block. The first value
// must be held there; extending the first segment downwards would give -5 instead of 0.
TEST_F(CurvePlayer, PositionBelowStartReadsTheTableStart) {
    GuardedBuffer out(4);
    float position = -5.0f;
    vectorConvertRangeCpp(table, 0.0f, 1.0f, cLast, position, 0.0f, out.data(), 4, 0.0f, 1.0f);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(table[0], out[i]);
}

} // namespace

/*
 * Checks the four-lane filter kernels, with and without a cubic drive term, in scalar (Cpp) and
 * SSE (Fast) form: against a written-out reference, against the single-filter kernels and against
 * each other. Typically a test fills a Lanes with input and a Coefficients with per-run values and
 * hands both to runParallel, which picks the kernel and leaves outputs and end states in the
 * Lanes. Because the states stay there, repeated calls on one Lanes continue a single stream, and
 * comparisons copy the Lanes before the first run to start equal. Bits are compared where two
 * paths must do the same arithmetic, tolerances where scalar and SSE may round differently.
 */
#include <cmath>
#include <random>
#include <vector>

#include "dsp/kernels/SvfKernels.h"
#include "dsp/support/vector_kernels_support.h"

using kerneltest::bitsOf;
using kerneltest::GuardedBuffer;

namespace {

// The usual block length; tests that run whole blocks need run lengths that add up to it.
constexpr int cN = 256;

// Four filters' inputs, outputs, states and per-run coefficients, laid out as the kernels take
// them.
struct Lanes {
    // The default leaves four samples of room past a full block, since an SSE kernel given an odd
    // count may also read the input after the last sample.
    explicit Lanes(int capacity = cN + 4) {
        for (int k = 0; k < 4; ++k) {
            in.emplace_back(capacity);
            out.emplace_back(capacity);
        }
    }
    // The pointers are rebuilt on each call because copying a Lanes copies the pointer arrays as
    // they are, so a fresh copy still points at the source's buffers until this runs. The returned
    // array belongs to this object and lives no longer than it does.
    const float** ins() {
        for (int k = 0; k < 4; ++k)
            inPtr[k] = in[k].data();
        return inPtr;
    }
    float** outs() {
        for (int k = 0; k < 4; ++k)
            outPtr[k] = out[k].data();
        return outPtr;
    }
    std::vector<GuardedBuffer> in, out;
    // One low and one band state per filter, starting at rest and updated in place by each run;
    // the alignment is what aligned SSE loads and stores need.
    alignas(16) float lows[4] = {0, 0, 0, 0};
    alignas(16) float bands[4] = {0, 0, 0, 0};
    // Unset until ins() and outs() fill them, so go through those methods and don't read the
    // arrays directly.
    const float* inPtr[4];
    float* outPtr[4];
};

// Per-run coefficients, four per run, interleaved by filter.
struct alignas(16) Coefficients {
    // Room for four runs of four filters; the value for filter k in a given run sits at 4 * run +
    // k.
    float f[16], q[16], d[16];
    // Takes run from 0 to 3. Only f differs between the filters: fc = 0.3 gives 0.3, 0.33, 0.36
    // and 0.39, so a kernel that mixed up its lanes would give wrong results.
    void set(int run, float fc, float qc, float dc) {
        for (int k = 0; k < 4; ++k) {
            f[4 * run + k] = fc * (1.0f + 0.1f * k);
            q[4 * run + k] = qc;
            d[4 * run + k] = dc;
        }
    }
};

// Parallel is the plain filter; DriveParallel also scales the input by a gain and subtracts the
// cubic term weighted by d.
enum class Kernel { Parallel, DriveParallel };

// The scalar and SSE forms take the same arguments, so one conditional chooses between them. For
// Kernel::Parallel the gain and c.d are not passed on, so their values have no effect there.
void runParallel(bool fast, Kernel kernel, Lanes& l, int n, const Coefficients& c, const int* runs,
                 float gain, VectorFilterResponse response) {
    if (kernel == Kernel::Parallel)
        (fast ? vectorFilterParallelFast : vectorFilterParallelCpp)(
            l.ins(), l.outs(), n, c.f, c.q, runs, l.lows, l.bands, response);
    else
        (fast ? vectorFilterDriveParallelFast : vectorFilterDriveParallelCpp)(
            l.ins(), l.outs(), n, c.f, c.q, c.d, runs, l.lows, l.bands, gain, response);
}

// Fills the whole capacity and not just the samples a test will process, so input read past the
// count is ordinary noise too. Each call advances rng, so successive fills differ; copy a Lanes to
// get the same input twice.
void fillNoise(Lanes& l, std::mt19937& rng, float amplitude) {
    std::uniform_real_distribution<float> u(-amplitude, amplitude);
    for (auto& b : l.in)
        for (int i = 0; i < b.capacity(); ++i)
            b[i] = u(rng);
}

// The nine steps of one sample, written out as the filter's definition gives them; offset is
// 1e-24 for the scalar kernels and 0 for the SSE ones.
float referenceSample(float x, float f, float q, float d, float& L, float& B, int response,
                      float offset) {
    // L and B enter as the states left by the previous sample. Three low and band updates follow,
    // and the order of operations matters because results are compared by bits.
    float L1 = (B - offset) * f + L;
    // The new low value L1 is already used here, while the damping and the cubic still use the old
    // band value B. The next two updates follow the same pattern.
    float B1 = ((x - q * B) - L1) * f - d * (B * B * B) + B;
    float L2 = f * B1 + L1;
    float B2 = ((x - q * B1) - L2) * f - d * (B1 * B1 * B1) + B1;
    float L3 = f * B2 + L2;
    // The high output comes from the third update before its band step, and from the unclamped L3.
    float H = (x - q * B2) - L3;
    // The offset is added before B2: in silence the first two terms are zero and it survives,
    // while against terms of normal size it is lost in rounding.
    float B3 = f * H - d * (B2 * B2 * B2) + offset + B2;
    // Order matters for NaN: the comparison is false, and std::min(1.0f, NaN) returns its first
    // argument, so a NaN band becomes 1. The low state likewise becomes 10.
    B = B3 < -1.0f ? -1.0f : std::min(1.0f, B3);
    L = L3 < -10.0f ? -10.0f : std::min(10.0f, L3);
    // The low and band outputs are the clamped states themselves; the high output has no limit.
    // Every response other than 0 and 1 gives the band.
    return response == 0 ? L : (response == 1 ? H : B);
}

// Adds nothing to its base. The tests change the thread's MXCSR, directly and through the SSE
// kernels, and that register keeps its value after a call returns.
class SvfKernels : public kerneltest::MxcsrTest {};

// Compares outputs and end states with referenceSample for each response, kernel and form, so a
// change in the order of arithmetic in any of them shows up here.
TEST_F(SvfKernels, KernelsFollowTheStepsToTheBit) {
    std::mt19937 rng(9);
    Coefficients c;
    c.set(0, 0.3f, 0.5f, 0.2f);
    c.set(1, 0.08f, 1.4f, 0.05f);
    // Samples 0 to 10 use run 0 and samples 11 to 63 use run 1; the odd first length puts the
    // change in the middle of a pair of samples.
    const int runs[] = {11, 53};
    for (VectorFilterResponse response : {0, 1, 2}) {
        for (Kernel kernel : {Kernel::Parallel, Kernel::DriveParallel}) {
            for (bool fast : {false, true}) {
                Lanes l;
                fillNoise(l, rng, 0.9f);
                // Copied before the kernel runs, so the reference reads the same input.
                Lanes ref = l;
                runParallel(fast, kernel, l, 64, c, runs, 1.5f, response);
                const bool drive = kernel == Kernel::DriveParallel;
                for (int k = 0; k < 4; ++k) {
                    float L = 0, B = 0;
                    for (int i = 0; i < 64; ++i) {
                        int r = i < 11 ? 0 : 1;
                        // The gain belongs to the input alone: the reference takes the scaled
                        // sample and knows nothing of gain. For the plain kernel, d = 0 removes
                        // the cubic instead.
                        float x = drive ? 1.5f * ref.in[k][i] : ref.in[k][i];
                        float y = referenceSample(x, c.f[4 * r + k], c.q[4 * r + k],
                                                  drive ? c.d[4 * r + k] : 0.0f, L, B, response,
                                                  fast ? 0.0f : 1e-24f);
                        ASSERT_EQ(bitsOf(y), bitsOf(l.out[k][i]))
                            << (fast ? "Fast" : "Cpp") << " response " << response << " lane " << k
                            << " sample " << i;
                    }
                    EXPECT_EQ(L, l.lows[k]);
                    EXPECT_EQ(B, l.bands[k]);
                }
            }
        }
    }
}

// Lane k of the four-lane scalar kernel must match, to the bit, a single filter given that lane's
// input and coefficients.
TEST_F(SvfKernels, ParallelScalarLaneEqualsTheSingleFilter) {
    std::mt19937 rng(1);
    Lanes l;
    fillNoise(l, rng, 0.8f);
    Coefficients c;
    c.set(0, 0.2f, 0.7f, 0.3f);
    c.set(1, 0.05f, 1.2f, 0.1f);
    const int runs[] = {13, 0, 51};
    for (Kernel kernel : {Kernel::Parallel, Kernel::DriveParallel}) {
        Lanes p = l;
        runParallel(false, kernel, p, 64, c, runs, 1.5f, 2);
        for (int k = 0; k < 4; ++k) {
            // The single filter takes one value per run, so lane k's values are gathered from
            // places four apart in the interleaved arrays.
            float f[3] = {c.f[k], c.f[4 + k], c.f[8 + k]}, q[3] = {c.q[k], c.q[4 + k], c.q[8 + k]};
            float d[3] = {c.d[k], c.d[4 + k], c.d[8 + k]};
            GuardedBuffer out(cN);
            float low = 0.0f, band = 0.0f;
            if (kernel == Kernel::Parallel)
                vectorFilterCpp(l.in[k].data(), out.data(), 64, f, q, runs, low, band, 2);
            else
                vectorFilterDriveCpp(l.in[k].data(), out.data(), 64, f, q, d, runs, low, band, 1.5f,
                                     2);
            EXPECT_TRUE(out.wroteExactly(64));
            for (int i = 0; i < 64; ++i)
                ASSERT_EQ(bitsOf(out[i]), bitsOf(p.out[k][i])) << "lane " << k << " sample " << i;
            EXPECT_EQ(low, p.lows[k]);
            EXPECT_EQ(band, p.bands[k]);
        }
    }
}

TEST_F(SvfKernels, SseAgreesWithScalarWithinTheDenormalOffsets) {
    std::mt19937 rng(2);
    Coefficients c;
    c.set(0, 0.3f, 0.5f, 0.2f);
    c.set(1, 0.08f, 1.4f, 0.05f);
    c.set(2, 0.15f, 0.2f, 0.4f);
    // The runs end after 7 and 107 samples, both odd, and together fill the block of 256.
    const int runs[] = {7, 100, 149};
    for (Kernel kernel : {Kernel::Parallel, Kernel::DriveParallel}) {
        for (VectorFilterResponse response : {0, 1, 2}) {
            Lanes a;
            fillNoise(a, rng, 0.9f);
            Lanes b = a;
            runParallel(false, kernel, a, cN, c, runs, 1.25f, response);
            runParallel(true, kernel, b, cN, c, runs, 1.25f, response);
            // The scalar kernels' 1e-24 terms vanish against signals of this size; the two differ
            // by rounding at most.
            for (int k = 0; k < 4; ++k)
                for (int i = 0; i < cN; ++i)
                    ASSERT_NEAR(a.out[k][i], b.out[k][i], 1e-5)
                        << "response " << response << " lane " << k << " sample " << i;
            for (int k = 0; k < 4; ++k) {
                EXPECT_NEAR(a.lows[k], b.lows[k], 1e-5);
                EXPECT_NEAR(a.bands[k], b.bands[k], 1e-5);
            }
        }
    }
}

// In the steady state the band is zero and the low state equals the input, which leaves nothing
// for the high output. So 0.5 in must give 0.5 from the low response and 0 from the other two.
TEST_F(SvfKernels, LowPassPassesDcAndHighPassRemovesIt) {
    Coefficients c;
    c.set(0, 0.05f, 1.0f, 0.0f);
    const int runs[] = {cN};
    const struct {
        VectorFilterResponse response;
        float dcGain;
    } cases[] = {{0, 1.0f}, {1, 0.0f}, {2, 0.0f}};
    for (bool fast : {false, true}) {
        for (const auto& rc : cases) {
            Lanes l;
            for (auto& b : l.in)
                for (int i = 0; i < b.capacity(); ++i)
                    b[i] = 0.5f;
            // The states carry over in l, so these calls form one stream of 2048 samples, long
            // enough to settle before the last output is checked.
            for (int block = 0; block < 8; ++block)
                runParallel(fast, Kernel::Parallel, l, cN, c, runs, 1.0f, rc.response);
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(0.5f * rc.dcGain, l.out[k][cN - 1], 1e-4)
                    << (fast ? "Fast" : "Cpp") << " response " << rc.response << " lane " << k;
        }
    }
}

TEST_F(SvfKernels, HighFrequenciesPassTheHighPassAndNotTheLowPass) {
    Coefficients c;
    c.set(0, 0.05f, 1.0f, 0.0f);
    const int runs[] = {cN};
    for (bool fast : {false, true}) {
        float peak[2] = {0, 0};
        for (VectorFilterResponse response : {0, 1}) {
            Lanes l;
            // Alternating signs give the highest frequency the sample rate can hold. The block
            // length is even, so the alternation continues unbroken from one block to the next.
            for (auto& b : l.in)
                for (int i = 0; i < b.capacity(); ++i)
                    b[i] = (i % 2 ? -0.5f : 0.5f);
            for (int block = 0; block < 4; ++block)
                runParallel(fast, Kernel::Parallel, l, cN, c, runs, 1.0f, response);
            // Only the second half of the last block counts, after 896 samples in which the
            // starting transient dies away.
            for (int i = cN / 2; i < cN; ++i)
                peak[response] = std::max(peak[response], std::fabs(l.out[0][i]));
        }
        EXPECT_LT(peak[0], 0.01f) << (fast ? "Fast" : "Cpp");
        EXPECT_GT(peak[1], 0.4f) << (fast ? "Fast" : "Cpp");
    }
}

// Responses 7 and -1 must give the same bits as 2, so the kernels may treat band as the fallback
// but must not index by the response or reject it.
TEST_F(SvfKernels, AnyResponseOtherThanLowOrHighIsBandPass) {
    std::mt19937 rng(3);
    Coefficients c;
    c.set(0, 0.2f, 0.6f, 0.1f);
    const int runs[] = {64};
    for (bool fast : {false, true}) {
        for (Kernel kernel : {Kernel::Parallel, Kernel::DriveParallel}) {
            Lanes band;
            fillNoise(band, rng, 1.0f);
            Lanes other = band, negative = band;
            runParallel(fast, kernel, band, 64, c, runs, 2.0f, 2);
            runParallel(fast, kernel, other, 64, c, runs, 2.0f, 7);
            runParallel(fast, kernel, negative, 64, c, runs, 2.0f, -1);
            for (int k = 0; k < 4; ++k)
                for (int i = 0; i < 64; ++i) {
                    ASSERT_EQ(bitsOf(band.out[k][i]), bitsOf(other.out[k][i]));
                    ASSERT_EQ(bitsOf(band.out[k][i]), bitsOf(negative.out[k][i]));
                }
        }
    }
}

// One plain sample of 1000 in lane 0 already reaches both limits: the band goes through 300 and
// 528 to about 674 and is clamped to 1, and the low reaches about 248 and is clamped to 10.
TEST_F(SvfKernels, LargeInputDrivesTheStatesExactlyToTheirLimits) {
    Coefficients c;
    c.set(0, 0.3f, 0.5f, 0.2f);
    const int runs[] = {64};
    for (float sign : {1.0f, -1.0f}) {
        for (bool fast : {false, true}) {
            for (Kernel kernel : {Kernel::Parallel, Kernel::DriveParallel}) {
                float maxBand = 0, maxLow = 0;
                // The high response is left out because its output is not clamped.
                for (VectorFilterResponse response : {0, 2}) {
                    Lanes l;
                    for (auto& b : l.in)
                        for (int i = 0; i < b.capacity(); ++i)
                            b[i] = sign * 1000.0f;
                    runParallel(fast, kernel, l, 64, c, runs, 1.0f, response);
                    for (int k = 0; k < 4; ++k) {
                        // With a drive term the unclamped band values inside a sample overshoot so
                        // far that the cubic can flip the sign; the magnitudes still end exactly at
                        // the limits.
                        EXPECT_EQ(cVectorFilterBandLimit, std::fabs(l.bands[k]));
                        EXPECT_EQ(cVectorFilterLowLimit, std::fabs(l.lows[k]));
                        if (kernel == Kernel::Parallel) {
                            EXPECT_EQ(sign * cVectorFilterBandLimit, l.bands[k]);
                            EXPECT_EQ(sign * cVectorFilterLowLimit, l.lows[k]);
                        }
                        // The conditional selects which maximum is assigned to, so low outputs and
                        // band outputs are tracked separately over the two responses.
                        for (int i = 0; i < 64; ++i)
                            (response == 0 ? maxLow : maxBand) =
                                std::max(response == 0 ? maxLow : maxBand, std::fabs(l.out[k][i]));
                    }
                }
                // Literal values here, besides the named constants above, so that a change to the
                // constants is noticed too. Exact equality holds because clamping returns the
                // limit itself.
                EXPECT_EQ(1.0f, maxBand);
                EXPECT_EQ(10.0f, maxLow);
            }
        }
    }
    float low = 0, band = 0;
    GuardedBuffer in(64), out(64);
    for (int i = 0; i < 64; ++i)
        in[i] = -1e6f;
    // With a single run the filter needs one coefficient of each kind, so the interleaved arrays
    // serve as they are and lane 0's values are used.
    vectorFilterCpp(in.data(), out.data(), 64, c.f, c.q, runs, low, band, 2);
    EXPECT_EQ(-1.0f, band);
    EXPECT_EQ(-10.0f, low);
    EXPECT_EQ(-1.0f, out[63]);
}

// The SSE kernels add no offset, so zero input on zero states must give zero throughout. The
// scalar ones add 1e-24, and are checked for staying clear of the denormal range instead.
TEST_F(SvfKernels, SilenceStaysSilentInSseAndNeverDenormalInScalar) {
    Coefficients c;
    c.set(0, 0.1f, 0.8f, 0.1f);
    const int runs[] = {cN};
    for (Kernel kernel : {Kernel::Parallel, Kernel::DriveParallel}) {
        Lanes l;
        for (auto& b : l.in)
            for (int i = 0; i < b.capacity(); ++i)
                b[i] = 0.0f;
        Lanes scalar = l;
        runParallel(true, kernel, l, cN, c, runs, 1.0f, 2);
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < cN; ++i)
                ASSERT_EQ(0.0f, l.out[k][i]);

        // An impulse and a long decay: the scalar states settle near 1e-24 and never turn denormal.
        _mm_setcsr(0x1F80);
        scalar.in[0][0] = scalar.in[1][0] = scalar.in[2][0] = scalar.in[3][0] = 1.0f;
        for (int block = 0; block < 200; ++block) {
            for (VectorFilterResponse response : {0, 1, 2}) {
                // Each response runs on a copy, so the three checks start from the same states and
                // the stream itself moves on only once per block.
                Lanes step = scalar;
                runParallel(false, kernel, step, cN, c, runs, 1.0f, response);
                for (int k = 0; k < 4; ++k)
                    for (int i = 0; i < cN; ++i)
                        ASSERT_NE(FP_SUBNORMAL, std::fpclassify(step.out[k][i]))
                            << "block " << block << " response " << response;
            }
            // This run advances the stream by one block; afterwards the impulse is cleared, so it
            // is heard in the first block only.
            runParallel(false, kernel, scalar, cN, c, runs, 1.0f, 2);
            for (auto& b : scalar.in)
                b[0] = 0.0f;
            for (int k = 0; k < 4; ++k) {
                ASSERT_NE(FP_SUBNORMAL, std::fpclassify(scalar.lows[k]));
                ASSERT_NE(FP_SUBNORMAL, std::fpclassify(scalar.bands[k]));
            }
        }
        for (int k = 0; k < 4; ++k) {
            // The bound sits well above the 1e-24 offset, at which the states come to rest, and
            // well below any trace of the impulse.
            EXPECT_LT(std::fabs(scalar.bands[k]), 1e-20f);
            EXPECT_LT(std::fabs(scalar.lows[k]), 1e-20f);
        }
    }
}

// With f = 0.1, a band state of 1e-37 would change the low state by 1e-38. That is below the
// smallest normal float, about 1.18e-38, so it flushes to zero and the low state stays put.
TEST_F(SvfKernels, SseDecayNeverTurnsDenormal) {
    Coefficients c;
    c.set(0, 0.1f, 0.8f, 0.0f);
    const int runs[] = {cN};
    Lanes l;
    for (auto& b : l.in) {
        for (int i = 0; i < b.capacity(); ++i)
            b[i] = 0.0f;
        b[0] = 1.0f;
    }
    // Once every increment of a decaying state flushes to zero the state freezes just above the
    // denormal range: far below hearing, and never a denormal.
    for (int block = 0; block < 100; ++block) {
        runParallel(true, Kernel::Parallel, l, cN, c, runs, 1.0f, 0);
        // Only the first block holds the impulse; the other 99 are pure decay.
        for (auto& b : l.in)
            b[0] = 0.0f;
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < cN; ++i)
                ASSERT_NE(FP_SUBNORMAL, std::fpclassify(l.out[k][i]));
    }
    for (int k = 0; k < 4; ++k) {
        EXPECT_LT(std::fabs(l.lows[k]), 1e-30f);
        EXPECT_LT(std::fabs(l.bands[k]), 1e-30f);
    }
}

// One call with two runs must equal two calls with one run each, the second starting from the
// states the first left.
TEST_F(SvfKernels, CoefficientsChangeAtRunBoundariesEvenInsideASamplePair) {
    std::mt19937 rng(4);
    Coefficients c;
    c.set(0, 0.25f, 0.4f, 0.3f);
    c.set(1, 0.06f, 1.5f, 0.1f);
    Coefficients second; // run 1 of c as run 0
    second.set(0, 0.06f, 1.5f, 0.1f);
    // 32 ends the first run between two sample pairs, 5 ends it inside one.
    for (int split : {32, 5}) {
        const int runs[] = {split, 64 - split};
        const int first[] = {split}, rest[] = {64 - split};
        for (bool fast : {false, true}) {
            for (Kernel kernel : {Kernel::Parallel, Kernel::DriveParallel}) {
                Lanes whole;
                fillNoise(whole, rng, 0.7f);
                Lanes a = whole, b(80);
                runParallel(fast, kernel, whole, 64, c, runs, 1.2f, 2);
                runParallel(fast, kernel, a, split, c, first, 1.2f, 2);
                for (int k = 0; k < 4; ++k) {
                    // Goes four samples past the 64 in use: with a split of 5 the second call has
                    // an odd count of 59 and may read one input more, which is then the same as in
                    // the whole signal.
                    for (int i = split; i < 68; ++i)
                        b.in[k][i - split] = a.in[k][i];
                    // Without the handover the second part would start from rest and differ from
                    // its first sample on.
                    b.lows[k] = a.lows[k];
                    b.bands[k] = a.bands[k];
                }
                runParallel(fast, kernel, b, 64 - split, second, rest, 1.2f, 2);
                for (int k = 0; k < 4; ++k) {
                    for (int i = 0; i < split; ++i)
                        ASSERT_EQ(bitsOf(a.out[k][i]), bitsOf(whole.out[k][i]))
                            << split << " " << i;
                    for (int i = split; i < 64; ++i)
                        ASSERT_EQ(bitsOf(b.out[k][i - split]), bitsOf(whole.out[k][i]))
                            << split << " " << i;
                    EXPECT_EQ(b.lows[k], whole.lows[k]);
                    EXPECT_EQ(b.bands[k], whole.bands[k]);
                }
            }
        }
        // The single filter, likewise.
        GuardedBuffer in(64), whole(64), part(64);
        for (int i = 0; i < 64; ++i)
            in[i] = std::sin(0.3f * float(i));
        const float f[2] = {c.f[0], c.f[4]}, q[2] = {c.q[0], c.q[4]}, d[2] = {c.d[0], c.d[4]};
        float low = 0, band = 0, low2 = 0, band2 = 0;
        vectorFilterDriveCpp(in.data(), whole.data(), 64, f, q, d, runs, low, band, 1.2f, 2);
        vectorFilterDriveCpp(in.data(), part.data(), split, f, q, d, first, low2, band2, 1.2f, 2);
        // Advancing the coefficient pointers by one makes run 1 the first run of this call, while
        // low2 and band2 carry on from the call before.
        vectorFilterDriveCpp(in.data() + split, part.data() + split, 64 - split, f + 1, q + 1,
                             d + 1, rest, low2, band2, 1.2f, 2);
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(bitsOf(whole[i]), bitsOf(part[i])) << split << " " << i;
    }
}

TEST_F(SvfKernels, SseWritesExactlyNAndIgnoresTheExtraInputOfAnOddCount) {
    Coefficients c;
    c.set(0, 0.2f, 0.5f, 0.1f);
    const int runs[] = {3};
    for (Kernel kernel : {Kernel::Parallel, Kernel::DriveParallel}) {
        // Four samples of room for a count of three, which leaves space for the other half of the
        // last pair.
        Lanes a(4), b(4);
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < 4; ++i) {
                a.in[k][i] = 0.1f * float(i + k);
                // The input after the last sample is a NaN in b and a number in a. If it reached
                // an output or a low state, the comparison would fail, since a NaN equals nothing.
                b.in[k][i] = i == 3 ? std::nanf("") : a.in[k][i];
            }
        runParallel(true, kernel, a, 3, c, runs, 1.0f, 0);
        runParallel(true, kernel, b, 3, c, runs, 1.0f, 0);
        for (int k = 0; k < 4; ++k) {
            EXPECT_TRUE(a.out[k].wroteExactly(3));
            EXPECT_TRUE(b.out[k].wroteExactly(3));
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(a.out[k][i], b.out[k][i]);
            EXPECT_EQ(a.lows[k], b.lows[k]);
        }
    }
}

// The scalar counterpart for an odd count: five samples out of eight, with nothing written after
// them.
TEST_F(SvfKernels, ScalarWritesExactlyN) {
    Coefficients c;
    c.set(0, 0.2f, 0.5f, 0.1f);
    const int runs[] = {5};
    Lanes l(8);
    for (auto& b : l.in)
        for (int i = 0; i < 8; ++i)
            b[i] = 0.25f;
    runParallel(false, Kernel::DriveParallel, l, 5, c, runs, 1.0f, 1);
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(l.out[k].wroteExactly(5));
}

TEST_F(SvfKernels, SseKernelsLeaveFlushToZeroSetOnTheThread) {
    Coefficients c;
    c.set(0, 0.2f, 0.5f, 0.1f);
    const int runs[] = {8};
    for (Kernel kernel : {Kernel::Parallel, Kernel::DriveParallel}) {
        // A count of zero must set the modes as well, so callers can rely on them whatever the
        // block length.
        for (int n : {8, 0}) {
            // Starts each case from the default, so bits found set afterwards come from this call.
            // 0x9FC0 is 0x1F80 plus 0x8000 for flush to zero and 0x0040 for treating denormal
            // inputs as zero.
            _mm_setcsr(0x1F80);
            Lanes l(8);
            runParallel(true, kernel, l, n, c, runs, 1.0f, 0);
            // The low six bits are the sticky exception flags that the arithmetic itself raises.
            EXPECT_EQ(0x9FC0u, _mm_getcsr() & ~0x3Fu) << n;
            if (n == 0) {
                // No samples means no arithmetic, so not even an exception flag may be raised.
                EXPECT_EQ(0x9FC0u, _mm_getcsr());
            }
        }
    }
}

// Twenty samples in one call are compared with ten, none and ten; the empty call in the middle
// must change neither states nor outputs.
TEST_F(SvfKernels, StatesCarryAcrossCallsAndAnEmptyCallLeavesThemAlone) {
    std::mt19937 rng(5);
    Coefficients c;
    c.set(0, 0.15f, 0.9f, 0.2f);
    const int runs20[] = {20}, runs10[] = {10};
    for (bool fast : {false, true}) {
        for (Kernel kernel : {Kernel::Parallel, Kernel::DriveParallel}) {
            Lanes whole(24);
            fillNoise(whole, rng, 0.5f);
            Lanes halves = whole;
            runParallel(fast, kernel, whole, 20, c, runs20, 1.0f, 0);
            runParallel(fast, kernel, halves, 10, c, runs10, 1.0f, 0);
            alignas(16) float lows[4], bands[4];
            std::copy(halves.lows, halves.lows + 4, lows);
            std::copy(halves.bands, halves.bands + 4, bands);
            Lanes rest(24);
            for (int k = 0; k < 4; ++k)
                for (int i = 10; i < 24; ++i)
                    rest.in[k][i - 10] = whole.in[k][i];
            std::copy(lows, lows + 4, rest.lows);
            std::copy(bands, bands + 4, rest.bands);
            // The run list still says 10 here; a count of zero takes precedence over it.
            runParallel(fast, kernel, rest, 0, c, runs10, 1.0f, 0);
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(lows[k], rest.lows[k]);
                EXPECT_EQ(bands[k], rest.bands[k]);
                EXPECT_TRUE(rest.out[k].wroteExactly(0));
            }
            runParallel(fast, kernel, rest, 10, c, runs10, 1.0f, 0);
            for (int k = 0; k < 4; ++k) {
                for (int i = 0; i < 10; ++i)
                    ASSERT_EQ(bitsOf(whole.out[k][i + 10]), bitsOf(rest.out[k][i]));
                EXPECT_EQ(whole.lows[k], rest.lows[k]);
                EXPECT_EQ(whole.bands[k], rest.bands[k]);
            }
        }
    }
    float low = 0.5f, band = -0.25f;
    GuardedBuffer out(4);
    // With a count of zero or below, the single filters must return before touching the input,
    // which is null here.
    vectorFilterCpp(nullptr, out.data(), 0, c.f, c.q, runs10, low, band, 0);
    vectorFilterDriveCpp(nullptr, out.data(), -1, c.f, c.q, c.d, runs10, low, band, 1.0f, 0);
    EXPECT_EQ(0.5f, low);
    EXPECT_EQ(-0.25f, band);
    EXPECT_TRUE(out.wroteExactly(0));
}

// With d = 0 the drive kernel must differ from the plain one only by its gain, so gain 2 has to
// match doubled input to the bit.
TEST_F(SvfKernels, DriveWithoutDriveTermIsThePlainFilterOfTheScaledInput) {
    std::mt19937 rng(6);
    Coefficients c;
    c.set(0, 0.2f, 0.6f, 0.0f);
    const int runs[] = {64};
    for (bool fast : {false, true}) {
        Lanes drive;
        fillNoise(drive, rng, 0.4f);
        Lanes plain = drive;
        for (auto& b : plain.in)
            for (int i = 0; i < b.capacity(); ++i)
                b[i] = 2.0f * b[i];
        // The high response is the unclamped one, so a difference cannot be hidden by both sides
        // sitting at a limit.
        runParallel(fast, Kernel::DriveParallel, drive, 64, c, runs, 2.0f, 1);
        runParallel(fast, Kernel::Parallel, plain, 64, c, runs, 1.0f, 1);
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < 64; ++i)
                ASSERT_EQ(bitsOf(plain.out[k][i]), bitsOf(drive.out[k][i]));
    }
}

TEST_F(SvfKernels, DriveTermTamesTheResonance) {
    const int runs[] = {cN};
    for (bool fast : {false, true}) {
        float peak[2];
        for (int withDrive = 0; withDrive < 2; ++withDrive) {
            Coefficients c;
            // A q of 0.05 gives little damping, so the resonance builds up strongly unless the
            // cubic term, which grows with the band's third power, holds it back.
            c.set(0, 0.1f, 0.05f, withDrive ? 0.5f : 0.0f);
            Lanes l;
            for (auto& b : l.in)
                for (int i = 0; i < b.capacity(); ++i)
                    b[i] = 0.05f * std::sin(0.3f * float(i)); // at the resonance
            runParallel(fast, Kernel::DriveParallel, l, cN, c, runs, 1.0f, 2);
            peak[withDrive] = 0;
            for (int i = 0; i < cN; ++i)
                peak[withDrive] = std::max(peak[withDrive], std::fabs(l.out[0][i]));
        }
        EXPECT_LT(peak[1], 0.5f * peak[0]) << (fast ? "Fast" : "Cpp");
    }
}

// The clamps at the end of a sample must replace a NaN by a finite limit. A NaN kept in a state
// would feed into every later sample.
TEST_F(SvfKernels, ANanSampleDoesNotStickInTheState) {
    Coefficients c;
    c.set(0, 0.2f, 0.5f, 0.1f);
    const int runs[] = {64};
    for (bool fast : {false, true}) {
        for (Kernel kernel : {Kernel::Parallel, Kernel::DriveParallel}) {
            Lanes l(68);
            for (auto& b : l.in)
                for (int i = 0; i < 68; ++i)
                    b[i] = i == 10 ? std::nanf("") : 0.1f;
            runParallel(fast, kernel, l, 64, c, runs, 1.0f, 0);
            for (int k = 0; k < 4; ++k) {
                EXPECT_TRUE(std::isfinite(l.lows[k]));
                EXPECT_TRUE(std::isfinite(l.bands[k]));
                EXPECT_TRUE(std::isfinite(l.out[k][63]));
            }
        }
    }
}

TEST_F(SvfKernels, SseOutputMayBeItsInput) {
    std::mt19937 rng(8);
    Coefficients c;
    c.set(0, 0.2f, 0.5f, 0.1f);
    const int runs[] = {33};
    Lanes separate(36);
    fillNoise(separate, rng, 0.5f);
    Lanes inPlace = separate;
    runParallel(true, Kernel::DriveParallel, separate, 33, c, runs, 1.0f, 2);
    // runParallel always writes to the Lanes' own outputs, so the kernel is called directly with
    // the input buffers as outputs. It must read each sample before overwriting it, also for the
    // odd last one of the 33.
    float* outs[4];
    for (int k = 0; k < 4; ++k)
        outs[k] = inPlace.in[k].data();
    vectorFilterDriveParallelFast(inPlace.ins(), outs, 33, c.f, c.q, c.d, runs, inPlace.lows,
                                  inPlace.bands, 1.0f, 2);
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 33; ++i)
            ASSERT_EQ(bitsOf(separate.out[k][i]), bitsOf(inPlace.in[k][i]));
}

} // namespace

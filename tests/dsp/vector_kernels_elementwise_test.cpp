/*
 * Checks kernels that exist as a scalar Cpp and a Fast twin against one another. allCases() wraps
 * each pair in a Runner with one common signature, so a test can loop over the table without
 * knowing which inputs a kernel takes. Three tests do so, for equal bits, for the extent written
 * and for running in place, on inputs that fillRandom draws from a fixed seed. The last two call
 * kernels directly with small numbers, because twins that agree could still both compute the wrong
 * thing.
 */
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "dsp/kernels/VectorKernels.h"
#include "dsp/support/vector_kernels_support.h"

using kerneltest::GuardedBuffer;

namespace {

// Room for one more group of four after the longest run used here, 256 samples.
constexpr int cCapacity = 260;

// Holds the operands for whichever kernel is run; a kernel takes those it needs and ignores the
// rest. The tests create a new one per run or trial, so output left by one kernel cannot pass for
// that of the next.
struct Io {
    GuardedBuffer a{cCapacity}, b{cCapacity}, c{cCapacity}, d{cCapacity};
    float s1 = 0.0f, s2 = 0.0f;
    GuardedBuffer out1{cCapacity}, out2{cCapacity};
};

// Runs the Cpp (fast = false) or Fast twin of one kernel on io, writing out1 (and out2).
using Runner = std::function<void(bool fast, Io& io, float* out1, float* out2, int n)>;

struct Case {
    std::string name;
    bool twoOutputs;
    Runner run;
};

// Both twins must deduce the same F, so a pair whose signatures drift apart no longer compiles.
template <typename F> F pick(bool fast, F cpp, F sse) {
    return fast ? sse : cpp;
}

std::vector<Case> allCases() {
    // A new kernel needs one entry here to be covered by the three table tests. The flag must be
    // true exactly when the lambda passes on its second output pointer, since the tests use it to
    // decide whether that buffer is compared or has to stay untouched.
    return {
        {"vectorAbs", false,
         [](bool f, Io& io, float* o, float*, int n) {
             pick(f, vectorAbsCpp, vectorAbsFast)(io.a.data(), o, n);
         }},
        {"vectorAbsMax", false,
         [](bool f, Io& io, float* o, float*, int n) {
             pick(f, vectorAbsMaxCpp, vectorAbsMaxFast)(io.a.data(), io.b.data(), o, n);
         }},
        {"vectorAdd", false,
         [](bool f, Io& io, float* o, float*, int n) {
             pick(f, vectorAddCpp, vectorAddFast)(io.a.data(), io.b.data(), o, n);
         }},
        {"vectorAddS", false,
         [](bool f, Io& io, float* o, float*, int n) {
             pick(f, vectorAddSCpp, vectorAddSFast)(io.a.data(), io.s1, o, n);
         }},
        {"vectorAddMulAdd", false,
         [](bool f, Io& io, float* o, float*, int n) {
             pick(f, vectorAddMulAddCpp, vectorAddMulAddFast)(io.a.data(), io.b.data(), io.c.data(),
                                                              io.d.data(), o, n);
         }},
        {"vectorAddSAddSMul", false,
         [](bool f, Io& io, float* o, float*, int n) {
             pick(f, vectorAddSAddSMulCpp, vectorAddSAddSMulFast)(io.a.data(), io.s1, io.s2,
                                                                  io.b.data(), o, n);
         }},
        {"vectorSubMulAdd", false,
         [](bool f, Io& io, float* o, float*, int n) {
             pick(f, vectorSubMulAddCpp, vectorSubMulAddFast)(io.a.data(), io.b.data(), io.c.data(),
                                                              io.d.data(), o, n);
         }},
        {"vectorMultiply", false,
         [](bool f, Io& io, float* o, float*, int n) {
             pick(f, vectorMultiplyCpp, vectorMultiplyFast)(io.a.data(), io.b.data(), o, n);
         }},
        {"vectorMultiplyS", false,
         [](bool f, Io& io, float* o, float*, int n) {
             pick(f, vectorMultiplySCpp, vectorMultiplySFast)(io.a.data(), io.s1, o, n);
         }},
        {"vectorMultiply3", false,
         [](bool f, Io& io, float* o, float*, int n) {
             pick(f, vectorMultiply3Cpp, vectorMultiply3Fast)(io.a.data(), io.b.data(), io.c.data(),
                                                              o, n);
         }},
        {"vectorMultiplyMax", false,
         [](bool f, Io& io, float* o, float*, int n) {
             pick(f, vectorMultiplyMaxCpp, vectorMultiplyMaxFast)(io.a.data(), io.b.data(),
                                                                  io.c.data(), o, n);
         }},
        {"vectorMulAdd", false,
         [](bool f, Io& io, float* o, float*, int n) {
             pick(f, vectorMulAddCpp, vectorMulAddFast)(io.a.data(), io.b.data(), io.c.data(), o,
                                                        n);
         }},
        {"vectorMulSAdd", false,
         [](bool f, Io& io, float* o, float*, int n) {
             pick(f, vectorMulSAddCpp, vectorMulSAddFast)(io.a.data(), io.s1, io.c.data(), o, n);
         }},
        {"vectorMul2MulS", false,
         [](bool f, Io& io, float* o, float*, int n) {
             pick(f, vectorMul2MulSCpp, vectorMul2MulSFast)(io.a.data(), io.b.data(), io.s1, o, n);
         }},
        {"vectorMul2MulSAdd", false,
         [](bool f, Io& io, float* o, float*, int n) {
             pick(f, vectorMul2MulSAddCpp, vectorMul2MulSAddFast)(io.a.data(), io.b.data(), io.s1,
                                                                  io.c.data(), o, n);
         }},
        {"vectorMul3Add", false,
         [](bool f, Io& io, float* o, float*, int n) {
             pick(f, vectorMul3AddCpp, vectorMul3AddFast)(io.a.data(), io.b.data(), io.c.data(),
                                                          io.d.data(), o, n);
         }},
        {"vectorMul3MulS", false,
         [](bool f, Io& io, float* o, float*, int n) {
             pick(f, vectorMul3MulSCpp, vectorMul3MulSFast)(io.a.data(), io.b.data(), io.c.data(),
                                                            io.s1, o, n);
         }},
        {"vectorMul3MulSAdd", false,
         [](bool f, Io& io, float* o, float*, int n) {
             pick(f, vectorMul3MulSAddCpp, vectorMul3MulSAddFast)(
                 io.a.data(), io.b.data(), io.c.data(), io.s1, io.d.data(), o, n);
         }},
        {"vectorMax", false,
         [](bool f, Io& io, float* o, float*, int n) {
             pick(f, vectorMaxCpp, vectorMaxFast)(io.a.data(), io.b.data(), o, n);
         }},
        {"vectorMax3", false,
         [](bool f, Io& io, float* o, float*, int n) {
             pick(f, vectorMax3Cpp, vectorMax3Fast)(io.a.data(), io.b.data(), io.c.data(), o, n);
         }},
        {"vectorLimit", false,
         [](bool f, Io& io, float* o, float*, int n) {
             // Fixed bounds instead of s1 and s2, which are drawn independently and could put the
             // lower bound above the upper one. Ordinary draws span -4 to 4, so values below,
             // between and above the bounds all occur.
             pick(f, vectorLimitCpp, vectorLimitFast)(io.a.data(), -0.5f, 0.75f, o, n);
         }},
        {"vectorLevelPanFreq", true,
         [](bool f, Io& io, float* o1, float* o2, int n) {
             pick(f, vectorLevelPanFreqCpp, vectorLevelPanFreqFast)(io.a.data(), io.b.data(), o1,
                                                                    o2, n);
         }},
        {"vectorLevelPanVolume", true,
         [](bool f, Io& io, float* o1, float* o2, int n) {
             pick(f, vectorLevelPanVolumeCpp, vectorLevelPanVolumeFast)(io.a.data(), io.b.data(),
                                                                        o1, o2, n);
         }},
    };
}

// Finite values of every kind the comparisons and roundings care about: ordinary values, signed
// zeros, ties between the inputs, huge and denormal magnitudes.
void fillRandom(Io& io, std::mt19937& rng) {
    std::uniform_real_distribution<float> uniform(-4.0f, 4.0f);
    std::uniform_int_distribution<int> kind(0, 9);
    // One draw in ten goes to each special kind and the other six to ordinary values. Both zeros
    // are listed separately because they compare equal but differ in their bits, which is how a
    // maximum that picks the other operand on a tie shows up.
    auto draw = [&]() -> float {
        switch (kind(rng)) {
        case 0:
            return 0.0f;
        case 1:
            return -0.0f;
        case 2:
            // Inputs stay finite, but a product of two such values, up to about 1.6e61, exceeds
            // the float range, so kernels that multiply also get to handle infinities.
            return uniform(rng) * 1e30f;
        case 3:
            // The magnitude is at most 4e-40, below the smallest normal float of about 1.2e-38.
            return uniform(rng) * 1e-40f;
        default:
            return uniform(rng);
        }
    };
    GuardedBuffer* inputs[] = {&io.a, &io.b, &io.c, &io.d};
    for (int i = 0; i < cCapacity; ++i) {
        for (GuardedBuffer* in : inputs)
            (*in)[i] = draw();
        // Independent draws would seldom tie except at zero, so about one position in ten gets a
        // equal to b.
        if (kind(rng) == 0)
            io.b[i] = io.a[i];
        // Has to follow the copy into b: when both apply, the three inputs hold x, x and -x. A
        // zero in b gives c the zero of the opposite sign.
        if (kind(rng) == 0)
            io.c[i] = -io.b[i];
    }
    io.s1 = draw();
    io.s2 = draw();
}

// Results on denormals depend on the flush-to-zero and denormals-are-zero bits of MXCSR, the SSE
// control and status register, and rounding depends on its mode bits. Bit equality between the
// twins therefore holds for a given register state.
class VectorKernelsElementwise : public kerneltest::MxcsrTest {};

TEST_F(VectorKernelsElementwise, CppAndFastAgreeToTheBitOnRandomFiniteInput) {
    // One generator runs through the whole table, so adding or moving a case changes the numbers
    // that later cases receive.
    std::mt19937 rng(20240611);
    for (const Case& c : allCases()) {
        // 1 is a lone remainder, 5 is a group of four plus one, 63 leaves a remainder of three and
        // 256 has none.
        for (int n : {1, 5, 63, 256}) {
            for (int trial = 0; trial < 20; ++trial) {
                Io io;
                fillRandom(io, rng);
                // Both twins read the same io, so the scalar result goes to separate buffers and
                // the kernels must leave their inputs alone.
                GuardedBuffer cpp1(cCapacity), cpp2(cCapacity);
                c.run(false, io, cpp1.data(), cpp2.data(), n);
                c.run(true, io, io.out1.data(), io.out2.data(), n);
                // The comparison stops at n because the Fast twin may write up to three more
                // samples, which the scalar one does not produce. Bits are compared rather than
                // values, as == would accept 0.0 for -0.0 and reject two equal NaNs.
                for (int i = 0; i < n; ++i) {
                    ASSERT_EQ(kerneltest::bitsOf(cpp1[i]), kerneltest::bitsOf(io.out1[i]))
                        << c.name << " n=" << n << " sample " << i << ": " << cpp1[i] << " vs "
                        << io.out1[i];
                    if (c.twoOutputs) {
                        ASSERT_EQ(kerneltest::bitsOf(cpp2[i]), kerneltest::bitsOf(io.out2[i]))
                            << c.name << " second output, sample " << i;
                    }
                }
            }
        }
    }
}

TEST_F(VectorKernelsElementwise, CppWritesExactlyNAndFastWritesNRoundedUpToFour) {
    std::mt19937 rng(7);
    // The Fast extent is n rounded up to a multiple of four, so 5 gives 8, and a caller's output
    // buffer needs that much room. Zero and negative counts must write nothing in either twin.
    const struct {
        int n;
        int cppExtent;
        int fastExtent;
    } counts[] = {{-3, 0, 0}, {0, 0, 0}, {1, 1, 4},      {4, 4, 4},
                  {5, 5, 8},  {7, 7, 8}, {256, 256, 256}};
    for (const Case& c : allCases()) {
        for (const auto& count : counts) {
            for (bool fast : {false, true}) {
                // The extent is judged on the buffer as a whole, so it has to be one that no
                // earlier run has written to.
                Io io;
                fillRandom(io, rng);
                c.run(fast, io, io.out1.data(), io.out2.data(), count.n);
                int extent = fast ? count.fastExtent : count.cppExtent;
                EXPECT_TRUE(io.out1.wroteExactly(extent))
                    << c.name << (fast ? "Fast" : "Cpp") << " n=" << count.n;
                // For a single-output kernel the second buffer must stay untouched, which also
                // catches a case whose flag is wrong.
                if (c.twoOutputs)
                    EXPECT_TRUE(io.out2.wroteExactly(extent))
                        << c.name << (fast ? "Fast" : "Cpp") << " second output, n=" << count.n;
                else
                    EXPECT_TRUE(io.out2.wroteExactly(0));
            }
        }
    }
}

TEST_F(VectorKernelsElementwise, OutputMayBeTheFirstInput) {
    std::mt19937 rng(99);
    for (const Case& c : allCases()) {
        for (bool fast : {false, true}) {
            Io io;
            fillRandom(io, rng);
            // The reference run has to come first, because the run in place destroys the inputs it
            // would need.
            c.run(fast, io, io.out1.data(), io.out2.data(), 64);
            // The second output of the two-output kernels goes into b, the pan input.
            float* second = c.twoOutputs ? io.b.data() : io.out2.data();
            // With two outputs, both inputs are overwritten, so a kernel must load level and pan
            // before it stores either result. With level 10 and pan 2, storing left = 12 over the
            // level and then reading it again would give right = 10 instead of 8.
            c.run(fast, io, io.a.data(), second, 64);
            for (int i = 0; i < 64; ++i) {
                ASSERT_EQ(kerneltest::bitsOf(io.out1[i]), kerneltest::bitsOf(io.a[i])) << c.name;
                if (c.twoOutputs) {
                    ASSERT_EQ(kerneltest::bitsOf(io.out2[i]), kerneltest::bitsOf(io.b[i]))
                        << c.name;
                }
            }
        }
    }
}

TEST_F(VectorKernelsElementwise, LimitClampsToTheBounds) {
    GuardedBuffer in(4), out(4);
    // One value below the range, one inside, one above and one exactly on the upper bound, which
    // must come back unchanged.
    const float values[] = {-2.0f, 0.5f, 3.0f, 1.0f};
    const float expected[] = {0.0f, 0.5f, 1.0f, 1.0f};
    for (bool fast : {false, true}) {
        for (int i = 0; i < 4; ++i)
            in[i] = values[i];
        pick(fast, vectorLimitCpp, vectorLimitFast)(in.data(), 0.0f, 1.0f, out.data(), 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(expected[i], out[i]) << (fast ? "Fast " : "Cpp ") << values[i];
    }
}

TEST_F(VectorKernelsElementwise, LevelPanLaws) {
    // The volume rows fit left = level * (1 - max(pan, 0)) and right = level * (1 + min(pan, 0)):
    // 0.8 with pan 0.25 gives 0.6 and 0.8, so the centre keeps both sides at full level. The
    // frequency rows fit left = level + pan and right = level - pan, so there a positive pan
    // raises the left side.
    const struct {
        bool volumeLaw;
        float level, pan, left, right;
    } cases[] = {
        {true, 0.8f, 0.25f, 0.6f, 0.8f},   {true, 0.8f, -1.0f, 0.8f, 0.0f},
        {true, 0.8f, 1.0f, 0.0f, 0.8f},    {true, 0.8f, 0.0f, 0.8f, 0.8f},
        {false, 10.0f, 2.0f, 12.0f, 8.0f}, {false, 10.0f, -2.0f, 8.0f, 12.0f},
    };
    for (const auto& c : cases) {
        for (bool fast : {false, true}) {
            // Four equal samples fill one whole group for the Fast twin, so looking at the first
            // one is enough.
            GuardedBuffer level(4), pan(4), left(4), right(4);
            for (int i = 0; i < 4; ++i) {
                level[i] = c.level;
                pan[i] = c.pan;
            }
            if (c.volumeLaw)
                pick(fast, vectorLevelPanVolumeCpp, vectorLevelPanVolumeFast)(
                    level.data(), pan.data(), left.data(), right.data(), 4);
            else
                pick(fast, vectorLevelPanFreqCpp, vectorLevelPanFreqFast)(
                    level.data(), pan.data(), left.data(), right.data(), 4);
            // Compared with a tolerance of a few units in the last place, since 0.8 * 0.75 need
            // not round to the float nearest 0.6.
            EXPECT_FLOAT_EQ(c.left, left[0]) << "level " << c.level << " pan " << c.pan;
            EXPECT_FLOAT_EQ(c.right, right[0]) << "level " << c.level << " pan " << c.pan;
        }
    }
}

} // namespace

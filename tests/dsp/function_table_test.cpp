/*
 * Checks a table that samples a function over a range and reads it back by linear interpolation.
 * Each test fills a table with initialize() from a requested size, a function object and two range
 * ends, then looks at the stored samples, at values derived from them such as mask and offset, or
 * at lookup(). A table of size n spans the range in n - 1 steps and keeps one guard sample behind
 * the last.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "dsp/FunctionTable.h"

namespace {

struct Cubic : FunctionTableFunction {
    double operator()(double x) const override { return 0.5 * x * x * x - x + 2.0; }
};

struct Counting : FunctionTableFunction {
    // Mutable because operator() is const; the test reads it after initialize() to learn how often
    // the function ran.
    mutable int calls = 0;
    double operator()(double x) const override {
        ++calls;
        return x;
    }
};

TEST(FunctionTable, SizeIsThePowerOfTwoAtLeastTheRequest) {
    // Requests below 2, negative ones included, give 2. A power of two stays as it is and other
    // sizes go up, so 4906 becomes 8192.
    const struct {
        int requested, size;
    } cases[] = {{-5, 2}, {0, 2}, {1, 2},       {2, 2},      {3, 4},
                 {4, 4},  {5, 8}, {4906, 8192}, {8192, 8192}};
    for (const auto& c : cases) {
        FunctionTable<float> t;
        t.initialize(c.requested, Cubic(), 0.0f, 1.0f);
        EXPECT_EQ(c.size, t.getSize()) << c.requested;
        EXPECT_EQ(unsigned(c.size - 1), t.getMask());
    }
}

TEST(FunctionTable, SmallTableLayout) {
    FunctionTable<float> t;
    Cubic f;
    t.initialize(3, f, 0.0f, 1.0f);
    ASSERT_EQ(4, t.getSize());
    const float* s = t.getSamples();
    EXPECT_FLOAT_EQ(3.0f, t.getInverseStep());
    EXPECT_FLOAT_EQ(float(f(0.0)), s[0]);
    EXPECT_FLOAT_EQ(float(f(1.0 / 3)), s[1]);
    EXPECT_FLOAT_EQ(float(f(2.0 / 3)), s[2]);
    EXPECT_EQ(float(f(1.0)), s[3]);
    EXPECT_EQ(float(f(1.0)), s[4]) << "guard sample";
    EXPECT_EQ(0.0, t.getOffset());
}

TEST(FunctionTable, ReversedRangeGivesTheSameTable) {
    FunctionTable<float> a, b;
    a.initialize(64, Cubic(), -2.5f, 3.5f);
    b.initialize(64, Cubic(), 3.5f, -2.5f);
    EXPECT_EQ(a.getMinimum(), b.getMinimum());
    EXPECT_EQ(a.getMaximum(), b.getMaximum());
    EXPECT_EQ(a.getOffset(), b.getOffset());
    for (int i = 0; i <= 64; ++i)
        EXPECT_EQ(a.getSamples()[i], b.getSamples()[i]) << i;
}

TEST(FunctionTable, OffsetSplitsIntoATruncatedIntegerAndAFraction) {
    FunctionTable<float> t;
    t.initialize(64, Cubic(), -2.5f, 3.5f); // offset = 63 * -2.5 / 6 = -26.25
    EXPECT_DOUBLE_EQ(-26.25, t.getOffset());
    // Truncation goes toward zero, so the fraction keeps the sign of the offset: -26 and -0.25,
    // where rounding down would give -27 and 0.75.
    EXPECT_EQ(-26, t.getOffsetInteger());
    EXPECT_FLOAT_EQ(-0.25f, t.getOffsetFraction());
}

// Shaped like the filter's clip table: smooth and bounded over its range.
struct Bounded : FunctionTableFunction {
    double operator()(double x) const override { return std::atan(0.1 * x) + 0.01 * x; }
};

TEST(FunctionTable, LookupReadsTheEndsAndInterpolatesBetweenSamples) {
    Bounded f;
    // Where the float inverse step puts the ends exactly on sample positions, the ends read their
    // samples exactly; elsewhere they land within a fraction of a step of them.
    const struct {
        int size;
        float a, b;
        double endError;
    } ranges[] = {{4096, 0.0f, 5.0f, 0.0},     {64, -2.5f, 3.5f, 0.0},
                  {4906, 0.0f, 1.0f, 0.0},     {4096, 0.0f, 1.0f, 1e-7},
                  {8192, -40.0f, 40.0f, 1e-5}, {8192, -30.0f, 20.0f, 1e-5}};
    for (const auto& r : ranges) {
        FunctionTable<float> t;
        t.initialize(r.size, f, r.a, r.b);
        if (r.endError == 0.0) {
            EXPECT_EQ(float(f(r.a)), t.lookup(r.a)) << r.a << ".." << r.b;
            EXPECT_EQ(float(f(r.b)), t.lookup(r.b)) << r.a << ".." << r.b;
        } else {
            EXPECT_NEAR(f(r.a), t.lookup(r.a), r.endError) << r.a << ".." << r.b;
            EXPECT_NEAR(f(r.b), t.lookup(r.b), r.endError) << r.a << ".." << r.b;
        }
        // Uses getSize(), not r.size, because the request of 4906 yields 8192 samples and thus
        // 8191 steps.
        const double step = (double(r.b) - r.a) / (t.getSize() - 1);
        for (int i = 1; i < 20; ++i) {
            double x = r.a + (r.b - r.a) * i / 20.0;
            // |f''| stays below 0.02 here, so interpolation adds at most step^2 / 8 * 0.02.
            EXPECT_NEAR(f(x), t.lookup(float(x)), step * step / 8 * 0.02 + 2e-6) << x;
        }
    }
}

TEST(FunctionTable, SamplesFollowTheAccumulatedStep) {
    FunctionTable<float> t;
    Counting f;
    // The function returns its argument, so the samples show where it was evaluated: -1, -0.8,
    // -0.6 and so on up to 2. The guard sample repeats the maximum without a call of its own.
    t.initialize(16, f, -1.0f, 2.0f);
    EXPECT_EQ(16, f.calls) << "size - 1 points plus the maximum";
    const float step = 3.0f / 15.0f;
    for (int i = 0; i < 15; ++i)
        EXPECT_NEAR(-1.0 + i * double(step), t.getSamples()[i], 1e-6) << i;
    EXPECT_EQ(2.0f, t.getSamples()[15]);
    EXPECT_EQ(2.0f, t.getSamples()[16]);
}

TEST(FunctionTable, OutsideTheRangeTheIndexWraps) {
    FunctionTable<float> t;
    // Here x is itself the table position. 16.5 has index 16, which the mask 15 turns into 0, and
    // the fraction 0.5 remains, so it reads the same as 0.5.
    t.initialize(16, Cubic(), 0.0f, 15.0f); // step 1, table length 16
    for (float x : {0.5f, 3.25f, 9.75f})
        EXPECT_EQ(t.lookup(x), t.lookup(x + 16.0f)) << x;
}

TEST(FunctionTable, EmptyRangeReadsTheFunctionThere) {
    FunctionTable<float> t;
    t.initialize(8, Cubic(), 2.0f, 2.0f);
    // An inverse step of 0 sends each x to the first sample, here f(2) = 4, with no division by
    // the zero width.
    EXPECT_EQ(0.0f, t.getInverseStep());
    EXPECT_EQ(0.0, t.getOffset());
    EXPECT_EQ(float(Cubic()(2.0)), t.lookup(2.0f));
    EXPECT_EQ(float(Cubic()(2.0)), t.lookup(100.0f));
}

} // namespace

// The Tape read's and the ring store's vector loops against their per-sample forms, on each kernel
// set the processor runs: delays that hold, creep, jump and cross the ring's end, where
// neighbouring lanes read neighbouring samples or do not.
#include "dsp/kernels/KernelSet.h"
#include "engine/DelayLine.h"
#include "engine/DelayLineKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// The destructor also runs when an ASSERT leaves the test early, so later tests get back the set
// that was active before.
struct KernelSetRestorer {
    KernelSet start = activeKernelSet();
    ~KernelSetRestorer() { useKernelSet(start); }
};

// AVX2 instructions fault on a processor that lacks them, so that set is added only after the
// check.
std::vector<KernelSet> runnableSets() {
    std::vector<KernelSet> sets = {KernelSet::Sse2};
    if (processorHasAvx2())
        sets.push_back(KernelSet::Avx2);
    return sets;
}

// DelayLine's scalar Tape read of one sample.
float plainTape(const std::vector<float>& ring, int base, int i, float s, float rate, float lo,
                float hi) {
    const int N = int(ring.size());
    float d = rate * s;
    // Written with a negation so that NaN, which fails d >= lo, goes to lo.
    d = !(d >= lo) ? lo : (d < hi ? d : hi);
    // base includes one ring length, so the position stays positive and a single wrap is enough.
    // With base 4129 and a delay of 66.15 samples, sample 36 reads at 4098.85, between ring[4098]
    // and ring[0], and sample 37 at 4099.85, between ring[0] and ring[1].
    float position = float(base + i) - d;
    int k = int(position);
    int ka = k >= N ? k - N : k;
    int kb = ka + 1 == N ? 0 : ka + 1;
    float a = ring[size_t(ka)], b = ring[size_t(kb)];
    return a + (position - float(k)) * (b - a);
}

struct TapeCase {
    const char* name;
    int writePosition;
    std::function<float(int)> delayMs; // per sample of the block
};

TEST(DelayLineKernels, TapeReadsAsThePerSampleForm) {
    // The ring length is no multiple of 4 or 8, and delays are held between 16 and 4083 samples,
    // one slice from either end.
    const int N = 4099, n = 64, slice = 16;
    const float rate = 44.1f, lo = float(slice), hi = float(N - slice);
    std::vector<float> ring(static_cast<size_t>(N));
    for (int j = 0; j < N; ++j) // distinct samples, so a read of the wrong one shows
        ring[size_t(j)] = std::sin(0.37f * float(j)) + 0.001f * float(j);
    // At 44.1 samples per ms, 10 ms is 441 samples. The rows at 0 and 1.0e6 ms meet the limits of
    // 16 and 4083 samples, and the jumping row switches between 1764 and 220.5 samples every three
    // samples, which sends neighbouring lanes far apart.
    std::vector<TapeCase> cases = {
        {"held whole", 1000, [](int) { return 10.0f; }},
        {"held fraction", 1000, [](int) { return 10.013f; }},
        {"creeping", 2000, [](int i) { return 20.0f + 0.0001f * float(i); }},
        {"gliding past whole samples", 2000, [](int i) { return 20.0f + 0.01f * float(i); }},
        {"jumping", 2000, [](int i) { return (i / 3) % 2 ? 5.0f : 40.0f; }},
        {"reaching the ring's end", 30, [](int) { return 1.5f; }},
        {"one lane past the end", 0, [](int) { return float(slice + 61) / 44.1f; }},
        {"right neighbour wraps", 0, [](int) { return float(slice + 60) / 44.1f + 0.0001f; }},
        {"below one slice", 500, [](int) { return 0.0f; }},
        {"above the ring", 500, [](int) { return 1.0e6f; }},
        {"not a number", 500, [](int i) { return i % 5 ? 12.0f : std::nanf(""); }},
    };
    // The first lane m samples before the ring's end, for every m that a set's width can meet.
    for (int m = 1; m <= 12; ++m)
        for (float fraction : {0.0f, 0.25f})
            cases.push_back({"near the ring's end", 20,
                             [m, fraction](int) { return (float(20 + m) - fraction) / 44.1f; }});
    KernelSetRestorer restore;
    for (KernelSet set : runnableSets()) {
        useKernelSet(set);
        for (const TapeCase& c : cases) {
            // No ring value comes near -99, so a sample the kernel leaves unwritten fails the
            // comparison.
            std::vector<float> s(static_cast<size_t>(n)), out(static_cast<size_t>(n), -99.0f);
            for (int i = 0; i < n; ++i)
                s[size_t(i)] = c.delayMs(i);
            const int base = c.writePosition + N;
            int m = delayReadTape(out.data(), s.data(), n, ring.data(), N, base, rate, lo, hi);
            ASSERT_EQ(m, n);
            for (int i = 0; i < n; ++i) {
                float expected = plainTape(ring, base, i, s[size_t(i)], rate, lo, hi);
                uint32_t a, b;
                std::memcpy(&a, &out[size_t(i)], 4);
                std::memcpy(&b, &expected, 4);
                ASSERT_EQ(a, b) << kernelSetName(set) << ", " << c.name << " (" << s[0]
                                << " ms), sample " << i;
            }
        }
    }
}

// The ring's store against limitRingSample sample by sample: one sample past the knee (or not
// finite) at every place within the widths the loop takes, in blocks of every length up to 40.
TEST(DelayLineKernels, StoreLimitsAsThePerSampleForm) {
    const float knee = DelayLine::cRingKnee;
    // The first entry is the smallest float above the knee, and the last two are the knee itself
    // on either side, so the limit is tried at its exact edge.
    const float odd[] = {std::nextafter(knee, 100.0f),
                         -knee - 1.0f,
                         40.0f,
                         std::nanf(""),
                         INFINITY,
                         -INFINITY,
                         knee,
                         -knee};
    KernelSetRestorer restore;
    for (KernelSet set : runnableSets()) {
        useKernelSet(set);
        // Places three apart still meet each lane of an 8 wide loop: modulo 8 they run 0, 3, 6, 1,
        // 4, 7, 2, 5, complete from a length of 22. The odd lengths try the samples left over
        // after the last full vector.
        for (int n = 1; n <= 40; ++n)
            for (int at = 0; at < n; at += 3)
                for (float value : odd) {
                    std::vector<float> from(static_cast<size_t>(n)), to(static_cast<size_t>(n));
                    for (int i = 0; i < n; ++i)
                        from[size_t(i)] = 0.37f * float(i % 7) - 1.1f;
                    from[size_t(at)] = value;
                    // The kernel gets the same limiter that gives the expected values, so this
                    // checks its agreement with that function and not the limiting curve.
                    delayStoreLimited(to.data(), from.data(), n, knee, DelayLine::limitRingSample);
                    for (int i = 0; i < n; ++i) {
                        const float expected = DelayLine::limitRingSample(from[size_t(i)]);
                        uint32_t a, b;
                        std::memcpy(&a, &to[size_t(i)], 4);
                        std::memcpy(&b, &expected, 4);
                        ASSERT_EQ(a, b) << kernelSetName(set) << ", n " << n << ", " << value
                                        << " at " << at << ", sample " << i;
                    }
                }
    }
}

// The smoother's loops against its recurrence step by step: a moving input, a held one, and two
// held ones in one loop, from states that move and from states at rest, for lengths around the
// loops' widths.
TEST(DelayLineKernels, SmootherLoopsStepAsTheRecurrence) {
    const double f = 7.1238e-4f, q = 2.0;
    // low moves first, on the old band, and band then uses the new low; swapping them gives other
    // numbers. From zero with input 350, the first step leaves low at 0 and makes band about
    // 0.249, and the second makes low about 0.000178. The state is double; only the output is
    // rounded to float.
    auto plain = [&](const std::vector<float>& in, double& low, double& band) {
        std::vector<float> out;
        for (float x : in) {
            low = low + f * band;
            band = band + f * (double(x) - q * band - low);
            out.push_back(float(low));
        }
        return out;
    };
    auto same = [](const std::vector<float>& a, const float* b) {
        return std::memcmp(a.data(), b, a.size() * sizeof(float)) == 0;
    };
    // A start at zero, one almost at rest at 350, the input held below, and one in motion with low
    // falling.
    const double starts[][2] = {
        {0.0, 0.0}, {349.99999999996868, 1.5674556500438147e-11}, {120.0, -3.5}};
    KernelSetRestorer restore;
    for (KernelSet set : runnableSets()) {
        useKernelSet(set);
        for (int n : {1, 3, 4, 5, 16, 37, 256})
            for (const auto& start : starts) {
                std::vector<float> moving(static_cast<size_t>(n)), held(size_t(n), 350.0f),
                    other(size_t(n), 1200.5f);
                for (int i = 0; i < n; ++i)
                    moving[size_t(i)] = 300.0f + 7.0f * float(i % 11);
                double pl = start[0], pb = start[1], kl = start[0], kb = start[1];
                std::vector<float> out(static_cast<size_t>(n)), second(static_cast<size_t>(n));
                delaySmooth(moving.data(), out.data(), f, q, kl, kb, n);
                // plain() advances pl and pb while it makes the samples, so the states can be
                // compared only after this line. They have to match exactly, as a following block
                // would go on from them.
                EXPECT_TRUE(same(plain(moving, pl, pb), out.data())) << kernelSetName(set) << n;
                EXPECT_TRUE(pl == kl && pb == kb) << kernelSetName(set) << n;

                pl = kl = start[0];
                pb = kb = start[1];
                delaySmoothHeld(350.0f, out.data(), f, q, kl, kb, n);
                EXPECT_TRUE(same(plain(held, pl, pb), out.data())) << kernelSetName(set) << n;
                EXPECT_TRUE(pl == kl && pb == kb) << kernelSetName(set) << n;

                // The second filter has its own state and input, so a mix-up of the two would
                // show. ol and ob are copied into low and band before plain() moves them.
                double ol = 3.0, ob = 0.25;
                const float x[2] = {350.0f, 1200.5f};
                float* outs[2] = {out.data(), second.data()};
                const double fs[2] = {f, f}, qs[2] = {q, q};
                double low[2] = {start[0], ol}, band[2] = {start[1], ob};
                delaySmoothHeldPair(x, outs, fs, qs, low, band, n);
                pl = start[0];
                pb = start[1];
                EXPECT_TRUE(same(plain(held, pl, pb), out.data())) << kernelSetName(set) << n;
                EXPECT_TRUE(same(plain(other, ol, ob), second.data())) << kernelSetName(set) << n;
                EXPECT_TRUE(pl == low[0] && pb == band[0] && ol == low[1] && ob == band[1])
                    << kernelSetName(set) << n;
            }
    }
}

} // namespace

// Goertzel term, magnitudes and the string hash against their definitions in every build, with
// the checks in order and the outputs untouched on error.
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "primitives/kit.h"
#include "primitives/signal/signal_reference.h"

namespace {

using namespace iptest;

// Its tests call the build under test through ip.
class SignalVectorBuilds : public BuildTest {};

TEST_P(SignalVectorBuilds, HashFollowsDefinition) {
    struct Case {
        std::string text;
        Ipp32u hash;
    };
    // "abc" traced: 97, then 97*31 + 98 = 3105, then 3105*31 + 99 = 96354.
    const Case cases[] = {
        {"abc", 96354u},
        {"", 0u},
        {"a", 97u},
        {"\xff", 255u},                                   // bytes are unsigned
        {"\x80\x81", 128u * 31u + 129u},
        {"The quick brown fox jumps over the lazy dog", 0}, // wraps: checked against the reference
    };
    for (const Case& c : cases) {
        // A nonzero start shows that the empty string really writes 0.
        Ipp32u h = 0xDEADBEEF;
        const Ipp8u* p = reinterpret_cast<const Ipp8u*>(c.text.data());
        ASSERT_EQ(ip.ippsHashSJ2_8u32u(p, int(c.text.size()), &h), ippStsNoErr) << c.text;
        EXPECT_EQ(h, sigref::hash(p, int(c.text.size()))) << c.text;
        // Rows with hash 0 are checked only against the reference, except the empty string, whose
        // true hash is 0.
        if (c.hash || c.text.empty()) {
            EXPECT_EQ(h, c.hash) << c.text;
        }
    }
    const Ipp8u data[4] = {1, 2, 3, 4};
    Ipp32u h = 7;
    // A null source with a bad length gives the null error, so pointers are checked before length.
    EXPECT_EQ(ip.ippsHashSJ2_8u32u(nullptr, -1, &h), ippStsNullPtrErr) << "null before length";
    EXPECT_EQ(ip.ippsHashSJ2_8u32u(data, -1, nullptr), ippStsNullPtrErr);
    EXPECT_EQ(ip.ippsHashSJ2_8u32u(data, -1, &h), ippStsLengthErr);
    // Three refused calls leave h as it was.
    EXPECT_EQ(h, 7u) << "nothing written on error";
}

// ASSERT_EQ demands the exact rounding of sqrt(re*re + im*im) in double, so a different formula
// such as hypot could fail by a last bit.
TEST_P(SignalVectorBuilds, MagnitudeIsRootOfSquares) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> d(-1e3, 1e3);
    const double inf = std::numeric_limits<double>::infinity();
    for (int len : {1, 2, 3, 4, 5, 17, 64}) {
        std::vector<Ipp64fc> src(static_cast<size_t>(len));
        for (Ipp64fc& v : src) v = {d(rng), d(rng)};
        // {3, 4} gives exactly 5.
        src[0] = {3, 4};
        // -inf gives +inf through the same formula.
        if (len > 2) src[2] = {-inf, 0};
        // One extra slot set to -1 catches a write past len.
        std::vector<double> dst(size_t(len) + 1, -1.0);
        ASSERT_EQ(ip.ippsMagnitude_64fc(src.data(), dst.data(), len), ippStsNoErr);
        for (int i = 0; i < len; ++i) {
            const double expect = std::sqrt(src[size_t(i)].re * src[size_t(i)].re + src[size_t(i)].im * src[size_t(i)].im);
            ASSERT_EQ(dst[size_t(i)], expect) << "len " << len << " at " << i;
        }
        EXPECT_EQ(dst[0], 5.0);
        EXPECT_EQ(dst[size_t(len)], -1.0) << "len " << len << " wrote past its end";
    }
    Ipp64fc one{1, 1};
    double out = -1;
    EXPECT_EQ(ip.ippsMagnitude_64fc(nullptr, &out, 0), ippStsNullPtrErr) << "null before length";
    EXPECT_EQ(ip.ippsMagnitude_64fc(&one, nullptr, 1), ippStsNullPtrErr);
    // Length 0 is a size error when both pointers are valid; out stays -1.
    EXPECT_EQ(ip.ippsMagnitude_64fc(&one, &out, 0), ippStsSizeErr);
    EXPECT_EQ(out, -1.0);
}

TEST_P(SignalVectorBuilds, GoertzelIsOneDftTerm) {
    std::mt19937 rng(4);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    // The generic build, made from 0, is the bitwise reference for the build under test.
    const Primitives generic{0};
    for (int n : {1, 2, 7, 64, 1000}) {
        std::vector<double> x(static_cast<size_t>(2 * n));
        for (double& v : x) v = d(rng);
        const Ipp64fc* src = reinterpret_cast<const Ipp64fc*>(x.data());
        // f runs from 0 up to 0.999, just below the refused 1.
        for (double f : {0.0, 1.0 / (n + 1), 0.25, 3.0 / 7.0, 0.999}) {
            Ipp64fc got{9, 9}, gen{9, 9};
            ASSERT_EQ(ip.ippsGoertz_64fc(src, n, &got, f), ippStsNoErr);
            ASSERT_EQ(generic.ippsGoertz_64fc(src, n, &gen, f), ippStsNoErr);
            // Bitwise agreement between builds, independent of the tolerance below.
            EXPECT_EQ(std::memcmp(&got, &gen, sizeof got), 0) << "n " << n << " f " << f << ": builds differ";
            const sigref::Bin ref = sigref::goertzel(x, f);
            // The recurrence loses about n^2 eps near f = 0 and 1.
            const double tol = 1e-14 * double(n) * double(n) + 1e-13;
            EXPECT_NEAR(got.re, double(ref.re), tol) << "n " << n << " f " << f;
            EXPECT_NEAR(got.im, double(ref.im), tol) << "n " << n << " f " << f;
        }
        // f = 0 is the plain sum (through a recurrence that doubles as a double integrator).
        Ipp64fc sum{0, 0}, got{};
        for (int j = 0; j < n; ++j) sum.re += x[size_t(2 * j)], sum.im += x[size_t(2 * j + 1)];
        ASSERT_EQ(ip.ippsGoertz_64fc(src, n, &got, 0.0), ippStsNoErr);
        EXPECT_NEAR(got.re, sum.re, 1e-14 * double(n) * double(n) + 1e-13);
        EXPECT_NEAR(got.im, sum.im, 1e-14 * double(n) * double(n) + 1e-13);
    }
    // A complex exponential at bin k gives n times its amplitude.
    const int n = 48, k = 5;
    const double amp = 2.5;
    std::vector<Ipp64fc> tone(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j) {
        // Angles in long double, so the tone itself carries little error.
        const long double a = 2 * sigref::kPi * k * j / n;
        tone[size_t(j)] = {double(amp * std::cos(a)), double(amp * std::sin(a))};
    }
    Ipp64fc val{};
    ASSERT_EQ(ip.ippsGoertz_64fc(tone.data(), n, &val, double(k) / n), ippStsNoErr);
    // Each term of the definition becomes amp * e^(2 pi i k) = amp, so the sum is 48 * 2.5 = 120.
    EXPECT_NEAR(std::hypot(val.re, val.im), n * amp, 1e-11);

    struct Case {
        const char* name;
        bool src, dst;
        int len;
        double f;
        IppStatus status;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // "length before frequency" passes length 0 and f = 2 and expects a size error; f NaN must
    // also be refused.
    const Case cases[] = {
        {"null source before length", false, true, 0, 2.0, ippStsNullPtrErr},
        {"null result", true, false, 4, 0.5, ippStsNullPtrErr},
        {"length before frequency", true, true, 0, 2.0, ippStsSizeErr},
        {"f = 1", true, true, 4, 1.0, ippStsRelFreqErr},
        {"f < 0", true, true, 4, -1e-300, ippStsRelFreqErr},
        {"f NaN", true, true, 4, nan, ippStsRelFreqErr},
    };
    for (const Case& c : cases) {
        Ipp64fc out{7, 7};
        EXPECT_EQ(ip.ippsGoertz_64fc(c.src ? tone.data() : nullptr, c.len, c.dst ? &out : nullptr, c.f), c.status)
            << c.name;
        // The result stays {7, 7} after every refusal.
        EXPECT_TRUE(out.re == 7 && out.im == 7) << c.name << ": nothing written";
    }
}

IP_INSTANTIATE_BUILDS(Signal, SignalVectorBuilds);

TEST(SignalAlloc, MallocDoublesAligned) {
    // Zero and negative counts return null.
    EXPECT_EQ(ippsMalloc_64f(0), nullptr);
    EXPECT_EQ(ippsMalloc_64f(-3), nullptr);
    // INT_MAX times 8 does not fit, and the call must return null.
    EXPECT_EQ(ippsMalloc_64f(std::numeric_limits<int>::max()), nullptr) << "8 x count does not fit";
    Ipp64f* p = ippsMalloc_64f(1001);
    ASSERT_NE(p, nullptr);
    // The block must start on a 32-byte boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u);
    p[1000] = 1.0; // the whole block is usable (ASan checks)
    ippFree(p);
}

} // namespace

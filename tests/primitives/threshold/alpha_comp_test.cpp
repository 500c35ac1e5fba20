// Porter-Duff compositing: the twelve operations over random RGBA pairs, in every build.
#include "primitives/threshold/family_util.h"

namespace {

using iptest::GuardedImage;
using thrtest::kPad;
using thrtest::kRows;

int m(int x, int y) { return (x * y + ((x * y) >> 8) + 1) >> 8; }
int sat(int x) { return x < 255 ? x : 255; }

// One row of the operations table per code: colour of channel c and alpha.
void referencePixel(int op, const Ipp8u* A, const Ipp8u* B, Ipp8u* out) {
    const int aa = A[3], ab = B[3];
    for (int c = 0; c < 3; ++c) {
        const int a = A[c], b = B[c];
        int v = 0;
        switch (op) {
        case 0: v = m(a, aa) + m(255 - aa, m(b, ab)); break;
        case 1: v = m(m(a, aa), ab); break;
        case 2: v = m(255 - ab, m(a, aa)); break;
        case 3: v = m(255 - aa, m(b, ab)) + m(m(a, aa), ab); break;
        case 4: v = m(255 - aa, m(b, ab)) + m(255 - ab, m(a, aa)); break;
        case 5: v = sat(m(a, aa) + m(b, ab)); break;
        case 6: v = sat(a + m(255 - aa, b)); break;
        case 7: v = m(a, ab); break;
        case 8: v = m(255 - ab, a); break;
        case 9: v = sat(m(255 - aa, b) + m(a, ab)); break;
        case 10: v = sat(m(255 - aa, b) + m(255 - ab, a)); break;
        case 11: v = sat(a + b); break;
        }
        EXPECT_LE(v, 255) << "operation " << op << " leaves a sum above 255";
        out[c] = Ipp8u(v);
    }
    int alpha = 0;
    switch (op % 6) {
    case 0: alpha = aa + m(255 - aa, ab); break;
    case 1: alpha = m(ab, aa); break;
    case 2: alpha = m(255 - ab, aa); break;
    case 3: alpha = ab; break;
    case 4: alpha = m(255 - ab, aa) + m(255 - aa, ab); break;
    case 5: alpha = sat(aa + ab); break;
    }
    out[3] = Ipp8u(alpha);
}

// Alphas at the ends of the range are where the rounding of m() matters most.
Ipp8u randomAlpha(std::mt19937& rng) {
    switch (rng() % 4) {
    case 0: return 0;
    case 1: return 255;
    default: return Ipp8u(rng());
    }
}

class ThresholdAlphaComp : public iptest::BuildTest {};

TEST_P(ThresholdAlphaComp, EveryOperationMatchesReference) {
    iptest::ScopedBuild sb(build());
    std::mt19937 rng(17);
    for (int op = 0; op < 12; ++op)
        for (int w : thrtest::widths()) {
            const int bytes = 4 * w;
            GuardedImage a(bytes, kRows, kPad), b(bytes, kRows, kPad + 4), d(bytes, kRows, kPad + 8);
            a.randomize(rng);
            b.randomize(rng);
            d.randomize(rng);
            for (int y = 0; y < kRows; ++y)
                for (int x = 0; x < w; ++x) {
                    a.row(y)[4 * x + 3] = randomAlpha(rng);
                    b.row(y)[4 * x + 3] = randomAlpha(rng);
                }
            std::vector<uint8_t> expected(size_t(bytes) * kRows);
            for (int y = 0; y < kRows; ++y)
                for (int x = 0; x < w; ++x)
                    referencePixel(op, a.row(y) + 4 * x, b.row(y) + 4 * x, &expected[size_t(y) * bytes + 4 * x]);
            ASSERT_EQ(ippiAlphaComp_8u_AC4R(a.data(), a.step(), b.data(), b.step(), d.data(), d.step(), {w, kRows},
                                            static_cast<IppiAlphaType>(op)),
                      ippStsNoErr);
            EXPECT_TRUE(iptest::sameBytes(expected.data(), bytes, d.data(), d.step(), bytes, kRows))
                << "operation " << op << ", width " << w;
            EXPECT_TRUE(d.intact()) << "operation " << op << ", width " << w;
        }
}

TEST_P(ThresholdAlphaComp, OverWithOpaqueAndTransparentSource) {
    iptest::ScopedBuild sb(build());
    // Pixel 0: opaque A; pixel 1: transparent A; 5 pixels so both the vector loop and the tail see them.
    Ipp8u a[20], b[20], d[20];
    for (int i = 0; i < 5; ++i) {
        const Ipp8u pa[4] = {Ipp8u(10 + i), 200, 30, Ipp8u(i % 2 ? 0 : 255)};
        const Ipp8u pb[4] = {250, Ipp8u(40 + i), 90, 128};
        for (int c = 0; c < 4; ++c) {
            a[4 * i + c] = pa[c];
            b[4 * i + c] = pb[c];
        }
    }
    ASSERT_EQ(ippiAlphaComp_8u_AC4R(a, 20, b, 20, d, 20, {5, 1}, ippAlphaOver), ippStsNoErr);
    for (int i = 0; i < 5; ++i) {
        if (i % 2 == 0) {
            EXPECT_EQ(d[4 * i], a[4 * i]) << "pixel " << i;
            EXPECT_EQ(d[4 * i + 1], 200);
            EXPECT_EQ(d[4 * i + 2], 30);
            EXPECT_EQ(d[4 * i + 3], 255);
        } else {
            EXPECT_EQ(d[4 * i], m(250, 128)) << "pixel " << i;
            EXPECT_EQ(d[4 * i + 1], m(40 + i, 128));
            EXPECT_EQ(d[4 * i + 2], m(90, 128));
            EXPECT_EQ(d[4 * i + 3], 128);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Threshold, ThresholdAlphaComp, ::testing::ValuesIn(iptest::allBuilds()),
                         iptest::buildName);

TEST(ThresholdAlphaCompChecks, OrderAndOperationCodes) {
    Ipp8u a[32] = {}, b[32] = {};
    struct Case {
        const char* what;
        int nullArg; // 1, 2 or 3 for src1, src2, dst
        int width, height, step, op;
        IppStatus expected;
    } cases[] = {
        {"null first source before size", 1, 0, 1, 32, 0, ippStsNullPtrErr},
        {"null second source", 2, 8, 1, 32, 12, ippStsNullPtrErr},
        {"null destination", 3, 8, 1, 32, 0, ippStsNullPtrErr},
        {"size before operation", 0, 0, 1, 32, 12, ippStsSizeErr},
        {"height", 0, 8, 0, 32, 0, ippStsSizeErr},
        {"operation 12", 0, 8, 1, 32, 12, ippStsAlphaTypeErr},
        {"negative operation", 0, 8, 1, 32, -1, ippStsAlphaTypeErr},
        {"lowest code", 0, 8, 1, 32, -2147483647 - 1, ippStsAlphaTypeErr},
        {"steps are not checked", 0, 8, 1, 0, 11, ippStsNoErr},
    };
    for (const Case& c : cases) {
        Ipp8u d[32];
        for (Ipp8u& v : d) v = 0x3C;
        const IppStatus st =
            ippiAlphaComp_8u_AC4R(c.nullArg == 1 ? nullptr : a, c.step, c.nullArg == 2 ? nullptr : b, c.step,
                                  c.nullArg == 3 ? nullptr : d, c.step, {c.width, c.height},
                                  static_cast<IppiAlphaType>(c.op));
        EXPECT_EQ(st, c.expected) << c.what;
        if (c.expected != ippStsNoErr) {
            for (Ipp8u v : d) EXPECT_EQ(v, 0x3C) << c.what;
        }
    }
}

} // namespace

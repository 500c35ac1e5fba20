// Porter-Duff compositing: the twelve operations over random RGBA pairs, in every build.
#include "primitives/kit.h"
#include "primitives/threshold/threshold_reference.h"

namespace {

using namespace iptest;
using thrref::alphaMul;

// Alphas at the ends of the range are where the rounding of alphaMul() matters most.
Ipp8u randomAlpha(std::mt19937& rng) {
    // Half the alphas are 0 or 255; the rest take the low byte of a random word.
    switch (rng() % 4) {
    case 0: return 0;
    case 1: return 255;
    default: return Ipp8u(rng());
    }
}

class ThresholdAlphaComp : public BuildTest {};

// All twelve operation codes, 0..11, over every shape, each compared with the reference byte for
// byte.
TEST_P(ThresholdAlphaComp, EveryOperationMatchesReference) {
    std::mt19937 rng(17);
    for (int op = 0; op < 12; ++op)
        for (const Shape& s : shapes()) {
            const int w = s.width, h = s.height, bytes = 4 * w;
            // The second source has 4 more padding than the destination, so the three buffers do
            // not share one layout.
            GuardedImage a(bytes, h, s.srcPad), b(bytes, h, s.dstPad + 4), d(bytes, h, s.dstPad);
            a.randomize(rng);
            b.randomize(rng);
            d.randomize(rng);
            // Each pixel's alpha byte is replaced so that the extremes come up often.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    a.row(y)[4 * x + 3] = randomAlpha(rng);
                    b.row(y)[4 * x + 3] = randomAlpha(rng);
                }
            // Packed, with a row stride of bytes, as sameBytes reads it.
            std::vector<uint8_t> expected(size_t(bytes) * h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const Ipp8u *pa = a.row(y) + 4 * x, *pb = b.row(y) + 4 * x;
                    Ipp8u* out = &expected[size_t(y) * bytes + 4 * x];
                    for (int c = 0; c < 3; ++c) {
                        const int v = thrref::alphaCompColour(op, pa[c], pa[3], pb[c], pb[3]);
                        // Checked before narrowing to a byte, so a reference sum above 255 cannot
                        // wrap unnoticed.
                        ASSERT_LE(v, 255) << "operation " << op << " leaves a sum above 255";
                        out[c] = Ipp8u(v);
                    }
                    out[3] = Ipp8u(thrref::alphaCompAlpha(op, pa[3], pb[3]));
                }
            ASSERT_EQ(ip.ippiAlphaComp_8u_AC4R(a.data(), a.step(), b.data(), b.step(), d.data(), d.step(), {w, h},
                                               static_cast<IppiAlphaType>(op)),
                      ippStsNoErr);
            // Compares the packed expected bytes with d's rows, read through its own step.
            EXPECT_TRUE(sameBytes(expected.data(), bytes, d.data(), d.step(), bytes, h))
                << "operation " << op << ", " << describe(s);
            // The destination's guards must survive the call.
            EXPECT_TRUE(d.intact()) << "operation " << op << ", " << describe(s);
        }
}

TEST_P(ThresholdAlphaComp, OverWithOpaqueAndTransparentSource) {
    // Pixel 0: opaque A; pixel 1: transparent A; 5 pixels so both the vector loop and the tail see them.
    Ipp8u a[20], b[20], d[20];
    for (int i = 0; i < 5; ++i) {
        // Even pixels are opaque in A (alpha 255), odd pixels transparent (alpha 0).
        const Ipp8u pa[4] = {Ipp8u(10 + i), 200, 30, Ipp8u(i % 2 ? 0 : 255)};
        const Ipp8u pb[4] = {250, Ipp8u(40 + i), 90, 128};
        for (int c = 0; c < 4; ++c) {
            a[4 * i + c] = pa[c];
            b[4 * i + c] = pb[c];
        }
    }
    // One row of five pixels, with every step set to 20 bytes.
    ASSERT_EQ(ip.ippiAlphaComp_8u_AC4R(a, 20, b, 20, d, 20, {5, 1}, ippAlphaOver), ippStsNoErr);
    for (int i = 0; i < 5; ++i) {
        if (i % 2 == 0) {
            // Over with an opaque A gives A's colours and alpha 255.
            EXPECT_EQ(d[4 * i], a[4 * i]) << "pixel " << i;
            EXPECT_EQ(d[4 * i + 1], 200);
            EXPECT_EQ(d[4 * i + 2], 30);
            EXPECT_EQ(d[4 * i + 3], 255);
        } else {
            // Over with a transparent A gives B's colours scaled by B's alpha 128 through
            // alphaMul, and B's alpha.
            EXPECT_EQ(d[4 * i], alphaMul(250, 128)) << "pixel " << i;
            EXPECT_EQ(d[4 * i + 1], alphaMul(40 + i, 128));
            EXPECT_EQ(d[4 * i + 2], alphaMul(90, 128));
            EXPECT_EQ(d[4 * i + 3], 128);
        }
    }
}

IP_INSTANTIATE_BUILDS(Threshold, ThresholdAlphaComp);

class ThresholdAlphaCompChecks : public BuildTest {};

// Each case shows which check comes first, and a refused call writes nothing.
TEST_P(ThresholdAlphaCompChecks, OrderAndOperationCodes) {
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
        // Prefilled so that any write shows.
        for (Ipp8u& v : d) v = 0x3C;
        // Exactly one pointer is nulled at a time, and all three images share the case's step.
        const IppStatus st =
            ip.ippiAlphaComp_8u_AC4R(c.nullArg == 1 ? nullptr : a, c.step, c.nullArg == 2 ? nullptr : b, c.step,
                                  c.nullArg == 3 ? nullptr : d, c.step, {c.width, c.height},
                                  static_cast<IppiAlphaType>(c.op));
        EXPECT_EQ(st, c.expected) << c.what;
        // Only failing cases check d; the step-0 case succeeds.
        if (c.expected != ippStsNoErr) {
            for (Ipp8u v : d) EXPECT_EQ(v, 0x3C) << c.what;
        }
    }
}

IP_INSTANTIATE_BUILDS(Threshold, ThresholdAlphaCompChecks);

} // namespace

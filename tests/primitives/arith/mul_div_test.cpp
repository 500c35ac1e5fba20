/*
 * Tests the multiply, divide and absolute-difference-by-constant members of the build under test:
 * 8-bit MulCScale on every value pair and every channel layout, single-precision MulC and DivC
 * against a product with the constant or its reciprocal, and AbsDiffC with constants outside the
 * byte range. Reference values come from arithref::mulScale or inline arithmetic. Each
 * not-in-place call precedes the in-place one because the in-place call overwrites its image.
 * Separate cases pin the order of argument checks, that failing calls leave buffers untouched, and
 * which NaN wins when both operands are NaN.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "primitives/arith/arith_reference.h"
#include "primitives/kit.h"

namespace {

using namespace iptest;

class ArithMulDiv : public iptest::BuildTest {};

TEST_P(ArithMulDiv, MulCScaleEveryPair) {
    // A 64 x 4 image with step 64 holds each of the 256 byte values once, so one call per constant
    // covers all 65536 pairs.
    Ipp8u src[256], dst[256];
    for (int s = 0; s < 256; ++s) src[s] = Ipp8u(s);
    for (int c = 0; c < 256; ++c) {
        ASSERT_EQ(ippStsNoErr, ip.ippiMulCScale_8u_C1R(src, 64, Ipp8u(c), dst, 64, {64, 4}));
        for (int s = 0; s < 256; ++s) ASSERT_EQ(arithref::mulScale(s, c), dst[s]) << s << " x " << c;
    }
    // These pin the reference itself: 128 x 128 / 255 is about 64.25 and gives 64, while 1 x 128 /
    // 255 is about 0.502 and gives 0, not the nearest integer 1.
    EXPECT_EQ(64, arithref::mulScale(128, 128));
    EXPECT_EQ(0, arithref::mulScale(1, 128));
}

TEST_P(ArithMulDiv, MulCScaleLayouts) {
    std::mt19937 rng(5);
    // The one-channel members take the constant by value; the table passes c[0].
    struct Member {
        const char* name;
        int pixelBytes, processed;
        // Captureless lambdas convert to these plain function pointers, which lets the one-channel
        // members, whose constant is a value, share a signature with the pointer-taking ones.
        IppStatus (*fn)(const Primitives&, const Ipp8u*, int, const Ipp8u*, Ipp8u*, int, IppiSize);
        IppStatus (*fnI)(const Primitives&, const Ipp8u*, Ipp8u*, int, IppiSize);
    };
    const Member members[] = {
        {"C1", 1, 1,
         [](const Primitives& ip, const Ipp8u* s, int ss, const Ipp8u* c, Ipp8u* d, int ds, IppiSize r) { return ip.ippiMulCScale_8u_C1R(s, ss, c[0], d, ds, r); },
         [](const Primitives& ip, const Ipp8u* c, Ipp8u* p, int ps, IppiSize r) { return ip.ippiMulCScale_8u_C1IR(c[0], p, ps, r); }},
        {"C3", 3, 3,
         [](const Primitives& ip, const Ipp8u* s, int ss, const Ipp8u* c, Ipp8u* d, int ds, IppiSize r) { return ip.ippiMulCScale_8u_C3R(s, ss, c, d, ds, r); },
         [](const Primitives& ip, const Ipp8u* c, Ipp8u* p, int ps, IppiSize r) { return ip.ippiMulCScale_8u_C3IR(c, p, ps, r); }},
        {"C4", 4, 4,
         [](const Primitives& ip, const Ipp8u* s, int ss, const Ipp8u* c, Ipp8u* d, int ds, IppiSize r) { return ip.ippiMulCScale_8u_C4R(s, ss, c, d, ds, r); },
         [](const Primitives& ip, const Ipp8u* c, Ipp8u* p, int ps, IppiSize r) { return ip.ippiMulCScale_8u_C4IR(c, p, ps, r); }},
        {"AC4", 4, 3,
         [](const Primitives& ip, const Ipp8u* s, int ss, const Ipp8u* c, Ipp8u* d, int ds, IppiSize r) { return ip.ippiMulCScale_8u_AC4R(s, ss, c, d, ds, r); },
         [](const Primitives& ip, const Ipp8u* c, Ipp8u* p, int ps, IppiSize r) { return ip.ippiMulCScale_8u_AC4IR(c, p, ps, r); }},
    };
    for (const Member& m : members)
        for (const Shape& s : shapes())
            for (bool equal : {false, true}) {
                Ipp8u c[4];
                for (Ipp8u& v : c) v = equal ? 99 : Ipp8u(rng());
                const int wb = s.width * m.pixelBytes;
                GuardedImage src = sourceImage(wb, s.height, s.srcPad, rng);
                GuardedImage dst = destImage(wb, s.height, s.dstPad, rng);
                GuardedImage expected = destImage(wb, s.height, 0, rng), expectedI = destImage(wb, s.height, 0, rng);
                copyRegion(expected, dst);
                // expectedI starts from src because the in-place call writes its result into src.
                // Unprocessed AC4 bytes therefore keep src's values there, and dst's values in
                // expected.
                copyRegion(expectedI, src);
                for (int y = 0; y < s.height; ++y)
                    for (int x = 0; x < wb; ++x) {
                        // c[ch] picks the constant of the sample's channel. The C1 members use
                        // only c[0], and AC4's ch 3 fails the test below, so it keeps the copied
                        // value.
                        int ch = x % m.pixelBytes;
                        if (ch < m.processed) expected.row(y)[x] = expectedI.row(y)[x] = arithref::mulScale(src.row(y)[x], c[ch]);
                    }
                SCOPED_TRACE(std::string(m.name) + " " + describe(s) + (equal ? " equal constants" : ""));
                const IppiSize roi = {s.width, s.height};
                ASSERT_EQ(ippStsNoErr, m.fn(ip, src.data(), src.step(), c, dst.data(), dst.step(), roi));
                ASSERT_TRUE(sameImage(expected, dst));
                // The in-place call overwrites src, so it runs only after the reference loop and
                // the not-in-place call have read the original samples.
                ASSERT_EQ(ippStsNoErr, m.fnI(ip, c, src.data(), src.step(), roi));
                ASSERT_TRUE(sameImage(expectedI, src));
            }
}

// With constant 255 the result equals the source, and with 0 it is all zeros. The samples i x 7
// wrap modulo 256 (e.g. 39 x 7 = 273 gives 17), so they spread over the byte range.
TEST_P(ArithMulDiv, MulCScaleEdgeValues) {
    Ipp8u src[40], dst[40];
    for (int i = 0; i < 40; ++i) src[i] = Ipp8u(i * 7);
    ASSERT_EQ(ippStsNoErr, ip.ippiMulCScale_8u_C1R(src, 40, 255, dst, 40, {40, 1}));
    for (int i = 0; i < 40; ++i) EXPECT_EQ(src[i], dst[i]);
    ASSERT_EQ(ippStsNoErr, ip.ippiMulCScale_8u_C1R(src, 40, 0, dst, 40, {40, 1}));
    for (int i = 0; i < 40; ++i) EXPECT_EQ(0, dst[i]);
}

// x op value by channel, in single precision; division as multiplication by the reciprocal.
TEST_P(ArithMulDiv, MulCAndDivC32f) {
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> any(-1e4f, 1e4f);
    for (int channels : {1, 3})
        for (bool divide : {false, true})
            for (const Shape& s : shapes()) {
                // MulC uses an infinite third constant, so channel 2 of the C3 case yields
                // infinities, while DivC uses 3 there. The first constant is random and the second
                // is fixed at -0.37.
                const float c[3] = {any(rng), -0.37f, divide ? 3.0f : std::numeric_limits<float>::infinity()};
                // k is the factor the reference multiplies by: the constant itself for MulC, or
                // its single-precision reciprocal for DivC (e.g. 1.0f / 3.0f for channel 2).
                const float k[3] = {divide ? 1.0f / c[0] : c[0], divide ? 1.0f / c[1] : c[1], divide ? 1.0f / c[2] : c[2]};
                // Bytes per row: width x channels x 4 bytes per float.
                const int wb = s.width * channels * 4;
                GuardedImage img(wb, s.height, s.dstPad), expected(wb, s.height);
                for (int y = 0; y < s.height; ++y)
                    for (int x = 0; x < s.width * channels; ++x) {
                        // Zeros at x % 11 == 5 meet the infinite constant in the C3 MulC run
                        // whenever x % 3 == 2 (e.g. x = 5), so 0 x infinity is part of the
                        // comparison.
                        float v = x % 11 == 5 ? 0.0f : any(rng);
                        at<float>(img, x, y) = v;
                        // C1 uses k[0] for every sample; C3 picks the channel as x % 3.
                        at<float>(expected, x, y) = v * k[channels == 1 ? 0 : x % 3];
                    }
                SCOPED_TRACE(describe(s) + (divide ? " DivC C" : " MulC C") + std::to_string(channels));
                const IppiSize roi = {s.width, s.height};
                float* p = typed<float>(img);
                // The C1 members take the constant by value and the C3 members take the
                // three-element array.
                IppStatus st = divide ? (channels == 1 ? ip.ippiDivC_32f_C1IR(c[0], p, img.step(), roi) : ip.ippiDivC_32f_C3IR(c, p, img.step(), roi))
                                      : (channels == 1 ? ip.ippiMulC_32f_C1IR(c[0], p, img.step(), roi) : ip.ippiMulC_32f_C3IR(c, p, img.step(), roi));
                ASSERT_EQ(ippStsNoErr, st);
                ASSERT_TRUE(sameImage(expected, img));
            }
}

TEST_P(ArithMulDiv, DivCUsesTheReciprocal) {
    // A sample where x x (1 / v) and x / v differ in single precision.
    const float v = 10.0f;
    // Searches upward from 1 for the first whole number whose reciprocal product and quotient
    // differ in single precision; DivC must then return the product.
    float x = 1.0f;
    while (x * (1.0f / v) == x / v) x += 1.0f;
    float img[20];
    std::fill(img, img + 20, x);
    // 20 floats in one row, so the step is 80 bytes.
    ASSERT_EQ(ippStsNoErr, ip.ippiDivC_32f_C1IR(v, img, 80, {20, 1}));
    for (float r : img) EXPECT_EQ(x * (1.0f / v), r) << x;
}

TEST_P(ArithMulDiv, AbsDiffC) {
    std::mt19937 rng(13);
    for (int value : {-5, 0, 77, 255, 300})
        for (const Shape& s : shapes()) {
            GuardedImage src = sourceImage(s.width, s.height, s.srcPad, rng);
            GuardedImage dst = destImage(s.width, s.height, s.dstPad, rng);
            GuardedImage expected(s.width, s.height);
            // Out-of-range constants are clamped only in the reference: -5 acts as 0 and 300 as
            // 255, while the member receives the raw value.
            const int c = std::min(std::max(value, 0), 255);
            for (int y = 0; y < s.height; ++y)
                for (int x = 0; x < s.width; ++x) expected.row(y)[x] = Ipp8u(std::abs(src.row(y)[x] - c));
            SCOPED_TRACE(describe(s) + " value " + std::to_string(value));
            ASSERT_EQ(ippStsNoErr, ip.ippiAbsDiffC_8u_C1R(src.data(), src.step(), dst.data(), dst.step(), {s.width, s.height}, value));
            ASSERT_TRUE(sameImage(expected, dst));
        }
}

TEST_P(ArithMulDiv, CheckOrder) {
    Ipp8u a[64] = {};
    Ipp8u d[64];
    std::fill(d, d + 64, 0x77);
    float f[16];
    std::fill(f, f + 16, 2.0f);
    const Ipp8u c3[3] = {1, 2, 3};
    // zeroMiddle has one zero divisor among nonzero ones. ones is valid, so in its case only the
    // negative step is wrong.
    const float zeroMiddle[3] = {1, 0, 1}, ones[3] = {1, 1, 1};
    const IppiSize ok = {2, 2}, noWidth = {0, 2}, noHeight = {2, 0};
    float* fd = f;
    // DivC tests the divisor only after the step, so divisor 0 with step 0 and a valid size
    // reports the step error; both 0.0f and -0.0f count as zero. MulC with step 0 and zero height
    // reports the size error.
    const StatusCase cases[] = {
        {"MulCScale null before step", ip.ippiMulCScale_8u_C1R(nullptr, 0, 3, d, 8, ok), ippStsNullPtrErr},
        {"MulCScale value pointer", ip.ippiMulCScale_8u_C3R(a, 8, nullptr, d, 8, ok), ippStsNullPtrErr},
        {"MulCScale step before size", ip.ippiMulCScale_8u_C4R(a, 8, c3, d, 0, noWidth), ippStsStepErr},
        {"MulCScale size", ip.ippiMulCScale_8u_AC4R(a, 8, c3, d, 8, noHeight), ippStsSizeErr},
        {"MulCScale I step before size", ip.ippiMulCScale_8u_C1IR(3, d, 0, noHeight), ippStsStepErr},
        {"MulCScale I null", ip.ippiMulCScale_8u_AC4IR(nullptr, d, 8, ok), ippStsNullPtrErr},
        {"MulC null before size", ip.ippiMulC_32f_C1IR(2.0f, nullptr, 8, noWidth), ippStsNullPtrErr},
        {"MulC value pointer", ip.ippiMulC_32f_C3IR(nullptr, fd, 8, ok), ippStsNullPtrErr},
        {"MulC no step check", ip.ippiMulC_32f_C1IR(2.0f, fd, 0, noHeight), ippStsSizeErr},
        {"DivC size before step", ip.ippiDivC_32f_C1IR(0.0f, fd, 0, noWidth), ippStsSizeErr},
        {"DivC step before divisor", ip.ippiDivC_32f_C1IR(0.0f, fd, 0, ok), ippStsStepErr},
        {"DivC zero", ip.ippiDivC_32f_C1IR(0.0f, fd, 8, ok), ippStsDivByZeroErr},
        {"DivC negative zero", ip.ippiDivC_32f_C1IR(-0.0f, fd, 8, ok), ippStsDivByZeroErr},
        {"DivC C3 any zero", ip.ippiDivC_32f_C3IR(zeroMiddle, fd, 24, ok), ippStsDivByZeroErr},
        {"DivC C3 null", ip.ippiDivC_32f_C3IR(nullptr, fd, 24, ok), ippStsNullPtrErr},
        {"DivC C3 step", ip.ippiDivC_32f_C3IR(ones, fd, -24, ok), ippStsStepErr},
        {"AbsDiffC null", ip.ippiAbsDiffC_8u_C1R(a, 8, nullptr, 8, noWidth, 1), ippStsNullPtrErr},
        {"AbsDiffC size before step", ip.ippiAbsDiffC_8u_C1R(a, 1, d, 1, noHeight, 1), ippStsSizeErr},
        {"AbsDiffC step below width", ip.ippiAbsDiffC_8u_C1R(a, 8, d, 3, {4, 2}, 1), ippStsStepErr},
        {"AbsDiffC source step below width", ip.ippiAbsDiffC_8u_C1R(a, 3, d, 8, {4, 2}, 1), ippStsStepErr},
    };
    for (const StatusCase& c : cases) EXPECT_EQ(c.expected, c.got) << c.what;
    // d starts as 0x77 bytes and f as 2.0f floats, so any other value means a failing call wrote
    // output.
    for (int i = 0; i < 64; ++i) ASSERT_EQ(0x77, d[i]) << "byte " << i << " written on error";
    for (int i = 0; i < 16; ++i) ASSERT_EQ(2.0f, f[i]) << "float " << i << " written on error";
}

// NaN on both sides: every build gives the NaN of the same operand (the image sample's), quieted,
// whether a sample falls in a vector or in the scalar part of the row.
TEST_P(ArithMulDiv, NanOperandsGiveOneNanInEveryBuild) {
    // memcpy moves the float's bit pattern to and from an integer without reinterpreting memory
    // through a pointer.
    auto bits = [](float f) { Ipp32u u; std::memcpy(&u, &f, 4); return u; };
    auto nan = [](Ipp32u u) { float f; std::memcpy(&f, &u, 4); return f; };
    for (int n : {1, 5, 9}) {
        std::vector<float> src(n), img(n);
        for (int i = 0; i < n; ++i) {
            // Source samples are quiet NaNs whose low bits differ by sample, so a result carrying
            // a source NaN differs in its low bits from the expected one.
            src[i] = nan(0x7fc00000u + Ipp32u(i));
            img[i] = nan(0x7f800000u + 0x2d95u + Ipp32u(i)); // signalling: quieted by the operation
        }
        std::vector<float> added(img), scaled(img), divided(img);
        ASSERT_EQ(ippStsNoErr, ip.ippiAdd_32f_C1IR(src.data(), 4 * n, added.data(), 4 * n, {n, 1}));
        // MulC and DivC take the quiet NaN src[0] as the constant, so every image sample again
        // meets two NaNs.
        ASSERT_EQ(ippStsNoErr, ip.ippiMulC_32f_C1IR(src[0], scaled.data(), 4 * n, {n, 1}));
        ASSERT_EQ(ippStsNoErr, ip.ippiDivC_32f_C1IR(src[0], divided.data(), 4 * n, {n, 1}));
        for (int i = 0; i < n; ++i) {
            // Expected is the image sample's own bits with the quiet bit 0x00400000 set.
            const Ipp32u expected = bits(img[i]) | 0x00400000u;
            EXPECT_EQ(bits(added[i]), expected) << "Add, width " << n << " sample " << i;
            EXPECT_EQ(bits(scaled[i]), expected) << "MulC, width " << n << " sample " << i;
            EXPECT_EQ(bits(divided[i]), expected) << "DivC, width " << n << " sample " << i;
        }
    }
}

IP_INSTANTIATE_BUILDS(Arith, ArithMulDiv);

} // namespace

/*
 * Checks the 8u/32f conversion and scaling primitives of each build against the formulas in
 * arith_reference.h, over every shared region shape. Most layout tests follow one path: fill a
 * guarded source, compute an expected image pixel by pixel from the reference, call the primitive
 * through ip, then compare region bytes bit for bit and check that guard and padding bytes are
 * intact with sameImage. Value tests put single inputs into short stack rows. Other tests sweep
 * all 16-bit inputs, run under a changed caller rounding mode, and fix the order of argument
 * checks. IP_INSTANTIATE_BUILDS runs each test once per build.
 */
#include <algorithm>
#include <cfenv>

#include "primitives/arith/arith_reference.h"
#include "primitives/kit.h"

namespace {

using namespace iptest;

// A quiet NaN used as a pixel value and as a scale bound; every path is expected to map it to 0 or
// to refuse it as a range.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// An empty fixture; each test reaches the primitive of the current build through ip.
class ArithConvertScale : public iptest::BuildTest {};

TEST_P(ArithConvertScale, Convert8uTo32f) {
    std::mt19937 rng(31);
    for (int channels : {1, 3})
        for (const Shape& s : shapes()) {
            // n counts bytes per source row (pixels times channels), while the roi below counts
            // pixels.
            const int n = s.width * channels;
            GuardedImage src = sourceImage(n, s.height, s.srcPad, rng);
            // Each source byte becomes a 4-byte float, so the destination row is n * 4 bytes wide.
            GuardedImage dst = destImage(n * 4, s.height, s.dstPad, rng);
            GuardedImage expected(n * 4, s.height);
            for (int y = 0; y < s.height; ++y)
                for (int x = 0; x < n; ++x) at<float>(expected, x, y) = float(src.row(y)[x]);
            SCOPED_TRACE(describe(s) + " C" + std::to_string(channels));
            const IppiSize roi = {s.width, s.height};
            ASSERT_EQ(ippStsNoErr, channels == 1 ? ip.ippiConvert_8u32f_C1R(src.data(), src.step(), typed<float>(dst), dst.step(), roi)
                                                 : ip.ippiConvert_8u32f_C3R(src.data(), src.step(), typed<float>(dst), dst.step(), roi));
            ASSERT_TRUE(sameImage(expected, dst));
        }
}

TEST_P(ArithConvertScale, Convert32fTo8uEveryRoundMode) {
    std::mt19937 rng(37);
    // The reference treats 0 as toward zero and 1 as nearest even, and it sends any other value, 2
    // and 7 included, to nearest with ties up.
    for (int mode : {0, 1, 2, 7})
        for (int channels : {1, 3})
            for (const Shape& s : shapes()) {
                const int n = s.width * channels;
                // Built like sourceImage (guard only when padded) but not randomized, because
                // every float of the region is written below.
                GuardedImage src(n * 4, s.height, s.srcPad, 0xA5, s.srcPad ? 64 : 0);
                GuardedImage dst = destImage(n, s.height, s.dstPad, rng);
                GuardedImage expected(n, s.height);
                for (int y = 0; y < s.height; ++y)
                    for (int x = 0; x < n; ++x) {
                        // One draw per element mixes specials, exact halves and random values in
                        // [-20, 280), so NaN, infinities and ties reach both vector and tail
                        // positions.
                        const float v = interestingFloat(rng);
                        at<float>(src, x, y) = v;
                        expected.row(y)[x] = Ipp8u(arithref::convert32f8u(v, mode));
                    }
                SCOPED_TRACE(describe(s) + " C" + std::to_string(channels) + " mode " + std::to_string(mode));
                const IppiSize roi = {s.width, s.height};
                const float* p = typed<float>(src);
                ASSERT_EQ(ippStsNoErr, channels == 1 ? ip.ippiConvert_32f8u_C1R(p, src.step(), dst.data(), dst.step(), roi, IppRoundMode(mode))
                                                     : ip.ippiConvert_32f8u_C3R(p, src.step(), dst.data(), dst.step(), roi, IppRoundMode(mode)));
                ASSERT_TRUE(sameImage(expected, dst));
            }
}

// Published values, repeated so that the vector body computes them as well as the scalar tail.
TEST_P(ArithConvertScale, Convert32fTo8uValues) {
    struct Row {
        float v;
        int mode;
        Ipp8u expected;
    };
    // Traced through convert32f8u: 254.5 in mode 1 becomes 255.0, which is odd and exact, so it
    // steps back to 254; in mode 2 it truncates 255.0 to 255; 2.5 in mode 1 gives 3.0 and steps
    // back to 2, while 1.5 gives 2.0 and stays 2.
    const Row rows[] = {{254.5f, 1, 254}, {254.5f, 0, 254}, {254.5f, 2, 255}, {-3.7f, 1, 0}, {300.0f, 1, 255},
                        {0.5f, 1, 0},     {1.5f, 1, 2},     {2.5f, 1, 2},     {0.5f, 2, 1},  {2.5f, 2, 3},
                        {kNaN, 0, 0},     {kNaN, 1, 0},     {kNaN, 2, 0},     {-kNaN, 1, 0}, {1e-40f, 1, 0},
                        {std::numeric_limits<float>::infinity(), 0, 255}, {-std::numeric_limits<float>::infinity(), 2, 0}};
    for (const Row& r : rows) {
        // One row of 17 floats, so the source step is 68 bytes and the destination step 17.
        float src[17];
        Ipp8u dst[17];
        std::fill(src, src + 17, r.v);
        for (int w : {1, 17}) {
            // The destination is refilled before each width, so a width-1 call cannot pass on a
            // value left by the width-17 call.
            std::fill(dst, dst + 17, 0x77);
            ASSERT_EQ(ippStsNoErr, ip.ippiConvert_32f8u_C1R(src, 68, dst, 17, {w, 1}, IppRoundMode(r.mode)));
            for (int x = 0; x < w; ++x) EXPECT_EQ(r.expected, dst[x]) << r.v << " mode " << r.mode;
        }
    }
}

// Both hints over every 16-bit value; they disagree on exactly 128 of them.
TEST_P(ArithConvertScale, Scale16uEveryValue) {
    // The 65536 values form 256 rows of 256 pixels with a 512-byte step; the C4 call below reads
    // the same bytes as 64 pixels of 4 channels.
    std::vector<Ipp16u> src(65536);
    for (int s = 0; s < 65536; ++s) src[size_t(s)] = Ipp16u(s);
    std::vector<Ipp8u> fast(65536), accurate(65536);
    ASSERT_EQ(ippStsNoErr, ip.ippiScale_16u8u_C1R(src.data(), 512, fast.data(), 256, {256, 256}, ippAlgHintFast));
    ASSERT_EQ(ippStsNoErr, ip.ippiScale_16u8u_C4R(src.data(), 512, accurate.data(), 256, {64, 256}, ippAlgHintAccurate));
    int differ = 0;
    for (int s = 0; s < 65536; ++s) {
        // Fast traced: s = 32768 gives x = 0 and y = 0, and (0 - 128) & 0xFF is 128; s = 65535
        // gives x = 32767, y = 127, and 127 - 128 masked is 255.
        ASSERT_EQ(arithref::scale16u8u(s, false), fast[size_t(s)]) << "fast " << s;
        ASSERT_EQ(arithref::scale16u8u(s, true), accurate[size_t(s)]) << "accurate " << s;
        differ += fast[size_t(s)] != accurate[size_t(s)];
    }
    // The count of differing values is fixed, so a change to either formula shows up even where
    // both still match the reference.
    EXPECT_EQ(128, differ);
    const int published[][2] = {{0, 0}, {255, 1}, {32767, 128}, {32768, 128}, {65279, 254}, {65535, 255}, {128, 1}};
    for (const auto& p : published) EXPECT_EQ(p[1], fast[size_t(p[0])]) << p[0];
    // Accurate gives 128 * 0.0038910506 + 0.5, about 0.998, which truncates to 0, while the fast
    // table above expects 1 for the same input.
    EXPECT_EQ(0, accurate[128]);
}

TEST_P(ArithConvertScale, Scale16uLayouts) {
    std::mt19937 rng(41);
    // The reference applies the accurate formula only for hint 2, so hints 0 and 1 must match the
    // fast formula.
    for (int hint : {0, 1, 2})
        for (int channels : {1, 3, 4})
            for (const Shape& s : shapes()) {
                const int n = s.width * channels;
                // Sources hold 16-bit samples, so a row takes n * 2 bytes.
                GuardedImage src = sourceImage(n * 2, s.height, s.srcPad, rng);
                GuardedImage dst = destImage(n, s.height, s.dstPad, rng);
                GuardedImage expected(n, s.height);
                for (int y = 0; y < s.height; ++y)
                    for (int x = 0; x < n; ++x) expected.row(y)[x] = Ipp8u(arithref::scale16u8u(at<Ipp16u>(src, x, y), hint == 2));
                SCOPED_TRACE(describe(s) + " C" + std::to_string(channels) + " hint " + std::to_string(hint));
                const IppiSize roi = {s.width, s.height};
                const Ipp16u* p = typed<Ipp16u>(src);
                const IppHintAlgorithm h = IppHintAlgorithm(hint);
                ASSERT_EQ(ippStsNoErr, channels == 1   ? ip.ippiScale_16u8u_C1R(p, src.step(), dst.data(), dst.step(), roi, h)
                                       : channels == 3 ? ip.ippiScale_16u8u_C3R(p, src.step(), dst.data(), dst.step(), roi, h)
                                                       : ip.ippiScale_16u8u_C4R(p, src.step(), dst.data(), dst.step(), roi, h));
                ASSERT_TRUE(sameImage(expected, dst));
            }
}

TEST_P(ArithConvertScale, Scale32fTo8u) {
    std::mt19937 rng(43);
    // The last two are ill-conditioned: vMax itself rounds to 248, or just below vMax rounds past 255.
    const float ranges[][2] = {{0.0f, 1.0f},     {0.0f, 255.0f},   {-20.0f, 280.0f},
                               {-1e6f, 3.5e6f},  {100.0f, 100.5f}, {-0x1.9b0dp+19f, -0x1.9b0caep+19f},
                               {-0x1.a7f6p+16f, -0x1.a7f2f4p+16f}};
    // k runs across all ranges, pixel sizes and shapes, and only even counts are tested, so each
    // range sees a different half of the shapes.
    int k = 0;
    for (const auto& range : ranges)
        for (int pixel : {1, 3, 4})
            for (const Shape& s : shapes()) {
                if (++k % 2) continue;
                const float lo = range[0], hi = range[1];
                const int n = s.width * pixel;
                GuardedImage src(n * 4, s.height, s.srcPad, 0xA5, s.srcPad ? 64 : 0);
                GuardedImage dst = destImage(n, s.height, s.dstPad, rng);
                GuardedImage expected(n, s.height);
                // The expected image starts as the random destination, because the AC4 member must
                // leave every fourth byte unchanged.
                copyRegion(expected, dst);
                // The draw reaches 10% beyond each bound, so values below vMin and above vMax must
                // clamp to 0 and 255.
                std::uniform_real_distribution<float> inRange(lo - (hi - lo) * 0.1f, hi + (hi - lo) * 0.1f);
                for (int y = 0; y < s.height; ++y)
                    for (int x = 0; x < n; ++x) {
                        // Picks 0 to 3 aim at the bounds, the value just below vMax and the
                        // special floats; picks 4 to 7, half the draws, come from the widened
                        // range.
                        const int pick = int(rng() % 8);
                        const float v = pick == 0   ? lo
                                        : pick == 1 ? hi
                                        : pick == 2 ? std::nextafter(hi, lo)
                                        : pick == 3 ? interestingFloat(rng)
                                                    : inRange(rng);
                        at<float>(src, x, y) = v;
                        // Alpha bytes (x % 4 == 3 in 4-byte pixels) keep the copy of the
                        // destination made above.
                        if (pixel != 4 || x % 4 != 3) expected.row(y)[x] = Ipp8u(arithref::scale32f8u(v, lo, hi));
                    }
                SCOPED_TRACE(describe(s) + " pixel " + std::to_string(pixel) + " range " + std::to_string(lo) + " " + std::to_string(hi));
                const IppiSize roi = {s.width, s.height};
                const float* p = typed<float>(src);
                ASSERT_EQ(ippStsNoErr, pixel == 1   ? ip.ippiScale_32f8u_C1R(p, src.step(), dst.data(), dst.step(), roi, lo, hi)
                                       : pixel == 3 ? ip.ippiScale_32f8u_C3R(p, src.step(), dst.data(), dst.step(), roi, lo, hi)
                                                    : ip.ippiScale_32f8u_AC4R(p, src.step(), dst.data(), dst.step(), roi, lo, hi));
                ASSERT_TRUE(sameImage(expected, dst));
            }
}

// A value just below vMax whose rounded result would be 256 stays at 255 instead of wrapping to 0.
TEST_P(ArithConvertScale, Scale32fTo8uClampsAfterRounding) {
    // The reference computes v * k + offset at or above 256 for these bounds; roundOffsetTiesEven
    // then clamps it to 255.
    const float lo = -0x1.a7f6p+16f, hi = -0x1.a7f2f4p+16f, v = -0x1.a7f2f6p+16f;
    const float k = 255.0f / (hi - lo);
    // Guards the premise: if float evaluation of the formula changed and stayed below 256, the
    // test would no longer exercise the clamp.
    ASSERT_GE(v * k + (0.5f + (-k) * lo), 256.0f) << "the input no longer provokes the overflow";
    float src[17];
    Ipp8u dst[17];
    std::fill(src, src + 17, v);
    for (int w : {1, 17}) {
        ASSERT_EQ(ippStsNoErr, ip.ippiScale_32f8u_C1R(src, 68, dst, 17, {w, 1}, lo, hi));
        for (int x = 0; x < w; ++x) EXPECT_EQ(255, dst[x]);
    }
    std::fill(src, src + 17, kNaN);
    // Through scale32f8u a NaN fails both bound comparisons and reaches roundOffsetTiesEven, which
    // returns 0.
    ASSERT_EQ(ippStsNoErr, ip.ippiScale_32f8u_C1R(src, 68, dst, 17, {17, 1}, 0.0f, 1.0f));
    for (int x = 0; x < 17; ++x) EXPECT_EQ(0, dst[x]) << "NaN";
}

// The caller's rounding mode changes the single-precision arithmetic alike in every build, and the
// conversions still round as defined. fesetround sets the x87 and the SSE rounding control alike,
// since a 32-bit generic build computes on x87.
TEST_P(ArithConvertScale, CallerRoundingMode) {
    std::mt19937 rng(53);
    // The mode is saved so that it can be restored before any assertion, since a failed ASSERT
    // returns at once and would otherwise leave the changed mode for later tests.
    const int saved = std::fegetround();
    for (int mode : {FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO}) {
        // A width of 67 is not a multiple of the vector widths in the shape table, so each row
        // also ends in a scalar tail.
        const int n = 67, h = 3;
        GuardedImage src(n * 4, h), conv(n, h), scaled(n, h), expConv(n, h), expScaled(n, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < n; ++x) at<float>(src, x, y) = x % 3 ? interestingFloat(rng) : float(x) * 0.31f + 0.5f;
        // The reference runs after the mode change, so its float arithmetic is done in the same
        // mode as the primitive's.
        std::fesetround(mode);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < n; ++x) {
                expConv.row(y)[x] = Ipp8u(arithref::convert32f8u(at<float>(src, x, y), 1));
                expScaled.row(y)[x] = Ipp8u(arithref::scale32f8u(at<float>(src, x, y), -3.0f, 97.0f));
            }
        const IppStatus a = ip.ippiConvert_32f8u_C1R(typed<float>(src), src.step(), conv.data(), conv.step(), {n, h}, ippRndNear);
        const IppStatus b = ip.ippiScale_32f8u_C1R(typed<float>(src), src.step(), scaled.data(), scaled.step(), {n, h}, -3.0f, 97.0f);
        // Restored right after both calls and before any assertion.
        std::fesetround(saved);
        SCOPED_TRACE("rounding mode " + std::to_string(mode));
        ASSERT_EQ(ippStsNoErr, a);
        ASSERT_EQ(ippStsNoErr, b);
        EXPECT_TRUE(sameImage(expConv, conv));
        EXPECT_TRUE(sameImage(expScaled, scaled));
    }
}

TEST_P(ArithConvertScale, Scale8uTo32f) {
    std::mt19937 rng(47);
    const float ranges[][2] = {{0.0f, 1.0f}, {-3.0f, 7.25f}, {1000.0f, 1000.125f}};
    for (const auto& range : ranges)
        for (int pixel : {1, 3, 4})
            for (const Shape& s : shapes()) {
                const float lo = range[0], hi = range[1];
                // The expected float is src * factor + lo, computed in this order in float; since
                // the check is bit for bit, the primitive must give exactly these bits.
                const float factor = (hi - lo) / 255.0f;
                const int n = s.width * pixel;
                GuardedImage src = sourceImage(n, s.height, s.srcPad, rng);
                GuardedImage dst = destImage(n * 4, s.height, s.dstPad, rng);
                GuardedImage expected(n * 4, s.height);
                // As in Scale32fTo8u, the AC4 alpha floats keep the random destination contents.
                copyRegion(expected, dst);
                for (int y = 0; y < s.height; ++y)
                    for (int x = 0; x < n; ++x)
                        if (pixel != 4 || x % 4 != 3) at<float>(expected, x, y) = float(src.row(y)[x]) * factor + lo;
                SCOPED_TRACE(describe(s) + " pixel " + std::to_string(pixel));
                const IppiSize roi = {s.width, s.height};
                float* p = typed<float>(dst);
                ASSERT_EQ(ippStsNoErr, pixel == 1   ? ip.ippiScale_8u32f_C1R(src.data(), src.step(), p, dst.step(), roi, lo, hi)
                                       : pixel == 3 ? ip.ippiScale_8u32f_C3R(src.data(), src.step(), p, dst.step(), roi, lo, hi)
                                                    : ip.ippiScale_8u32f_AC4R(src.data(), src.step(), p, dst.step(), roi, lo, hi));
                ASSERT_TRUE(sameImage(expected, dst));
            }
}

// The range check comes first (before the null check); a NaN range is refused like an empty one.
TEST_P(ArithConvertScale, CheckOrder) {
    // Zeroed buffers give valid pointers for the calls that must fail on a later check.
    float f[8] = {};
    Ipp16u u[8] = {};
    Ipp8u b[8] = {};
    Ipp8u d[32];
    std::fill(d, d + 32, 0x77);
    // The float destination aliases d, so every call's output, whatever its type, lands in bytes
    // checked at the end.
    float* fd = reinterpret_cast<float*>(d);
    const IppiSize ok = {2, 2}, noWidth = {0, 2};
    // Every call runs while the array is initialized, in order; each case pairs a label with the
    // status returned and the one expected, and several pass two faults at once so the status
    // shows which check comes first.
    const StatusCase cases[] = {
        {"empty range before null", ip.ippiScale_32f8u_C1R(nullptr, 0, nullptr, 0, noWidth, 1.0f, 1.0f), ippStsScaleRangeErr},
        {"reversed range", ip.ippiScale_32f8u_AC4R(f, 16, d, 8, ok, 2.0f, 1.0f), ippStsScaleRangeErr},
        {"NaN range", ip.ippiScale_32f8u_C3R(f, 16, d, 8, ok, kNaN, 1.0f), ippStsScaleRangeErr},
        {"NaN upper bound", ip.ippiScale_8u32f_C1R(b, 4, fd, 8, ok, 0.0f, kNaN), ippStsScaleRangeErr},
        {"8u32f empty range before null", ip.ippiScale_8u32f_AC4R(nullptr, 4, fd, 8, noWidth, 3.0f, 3.0f), ippStsScaleRangeErr},
        {"32f8u null before size", ip.ippiScale_32f8u_C1R(f, 16, nullptr, 8, noWidth, 0.0f, 1.0f), ippStsNullPtrErr},
        {"32f8u size before step", ip.ippiScale_32f8u_C1R(f, 0, d, 8, noWidth, 0.0f, 1.0f), ippStsSizeErr},
        {"32f8u step", ip.ippiScale_32f8u_C1R(f, 0, d, 8, ok, 0.0f, 1.0f), ippStsStepErr},
        {"8u32f step", ip.ippiScale_8u32f_C3R(b, 4, fd, 0, ok, 0.0f, 1.0f), ippStsStepErr},
        {"16u null", ip.ippiScale_16u8u_C1R(nullptr, 4, d, 8, ok, ippAlgHintFast), ippStsNullPtrErr},
        {"16u size before step", ip.ippiScale_16u8u_C3R(u, 0, d, 8, {2, 0}, ippAlgHintFast), ippStsSizeErr},
        {"16u step", ip.ippiScale_16u8u_C4R(u, 4, d, -8, ok, ippAlgHintAccurate), ippStsStepErr},
        {"convert null before size", ip.ippiConvert_8u32f_C1R(b, 4, nullptr, 8, noWidth), ippStsNullPtrErr},
        {"convert size before step", ip.ippiConvert_8u32f_C3R(b, 0, fd, 8, noWidth), ippStsSizeErr},
        {"convert step", ip.ippiConvert_32f8u_C1R(f, 0, d, 8, ok, ippRndNear), ippStsStepErr},
        {"convert C3 step", ip.ippiConvert_32f8u_C3R(f, 16, d, 0, ok, ippRndZero), ippStsStepErr},
    };
    for (const StatusCase& c : cases) EXPECT_EQ(c.expected, c.got) << c.what;
    // No failing call may write to its destination, so d must still hold its fill value.
    for (Ipp8u v : d) ASSERT_EQ(0x77, v);
}

// Runs each ArithConvertScale test once per build.
IP_INSTANTIATE_BUILDS(Arith, ArithConvertScale);

} // namespace

// Ramps along x, y and x*y in the three layouts, in every build.
#include <cmath>
#include <limits>

#include "primitives/kit.h"
#include "primitives/threshold/threshold_reference.h"

namespace {

using namespace iptest;
using thrref::ramp;

// Any channel count other than 1 or 3 reaches the AC4 member.
IppStatus callRamp(const Primitives& ip, int channels, Ipp8u* d, int step, IppiSize roi, float offset, float slope, int axis) {
    // Cast in the call: codes outside the enumeration must reach the primitive unchanged.
    if (channels == 1) return ip.ippiImageRamp_8u_C1R(d, step, roi, offset, slope, static_cast<IppiAxis>(axis));
    if (channels == 3) return ip.ippiImageRamp_8u_C3R(d, step, roi, offset, slope, static_cast<IppiAxis>(axis));
    return ip.ippiImageRamp_8u_AC4R(d, step, roi, offset, slope, static_cast<IppiAxis>(axis));
}

struct Line {
    float offset, slope;
};

class ThresholdRamp : public BuildTest {};

TEST_P(ThresholdRamp, EveryAxisAndLayoutMatchesReference) {
    const float inf = std::numeric_limits<float>::infinity();
    // The lines include offsets just below the rounding and saturation edges, and non-finite
    // inputs. With slope inf, u = 0 gives 0 * inf = NaN, which the reference maps to 0, while
    // every u > 0 saturates to 255. An offset of -inf with slope 0 gives 0 everywhere.
    const Line lines[] = {
        {0.0f, 1.0f},      {0.5f, 0.75f},        {-20.0f, 3.3f},   {300.0f, -2.5f}, {254.49998f, 0.0f},
        {0.49999997f, 0.0f}, {1e9f, 1.0f},       {-1e-3f, 0.01f},  {10.0f, 1e-4f},  {2.0f, 0.1234567f},
        {std::nanf(""), 1.0f}, {0.0f, inf},      {-inf, 0.0f},
    };
    std::mt19937 rng(13);
    for (const Line& ln : lines)
        for (int axis : {0, 1, 2})
            for (int channels : {1, 3, 4})
                for (const Shape& s : shapes()) {
                    const int w = s.width, height = s.height, bytes = w * channels;
                    GuardedImage img(bytes, height, s.dstPad);
                    // The image is randomized first, so bytes the ramp must not write (byte 3 of
                    // each AC4 pixel) are checked against random values.
                    img.randomize(rng);
                    std::vector<uint8_t> expected = img.region();
                    for (int y = 0; y < height; ++y)
                        for (int x = 0; x < w; ++x) {
                            // Axis codes 0, 1 and 2 select x, y and x * y. The product is formed
                            // in long long before the reference converts it to float.
                            const long long u = axis == 0 ? x : (axis == 1 ? y : (long long)x * y);
                            for (int c = 0; c < (channels == 1 ? 1 : 3); ++c)
                                expected[size_t(y) * bytes + x * channels + c] = ramp(u, ln.offset, ln.slope);
                        }
                    ASSERT_EQ(callRamp(ip, channels, img.data(), img.step(), {w, height}, ln.offset, ln.slope, axis),
                              ippStsNoErr);
                    EXPECT_TRUE(sameBytes(expected.data(), bytes, img.data(), img.step(), bytes, height))
                        << "axis " << axis << ", " << channels << " channels, " << describe(s) << ", offset "
                        << ln.offset << ", slope " << ln.slope;
                    EXPECT_TRUE(img.intact()) << "axis " << axis << ", " << channels << " channels, " << describe(s);
                }
}

// Long rows with slow ramps: runs of equal values that end anywhere in the row.
TEST_P(ThresholdRamp, LongRunsMatchReference) {
    // Small slopes hold each value over many pixels, so runs of equal bytes end at many row
    // positions. The last line is constant.
    const Line lines[] = {{0.0f, 0.01f}, {3.7f, 0.0013f}, {250.0f, -0.003f}, {-5.0f, 0.0007f}, {100.0f, 0.0f}};
    const int w = 1000, height = 5;
    for (const Line& ln : lines)
        for (int axis : {0, 2})
            for (int channels : {1, 3, 4}) {
                const int bytes = w * channels;
                GuardedImage img(bytes, height, 5);
                std::vector<uint8_t> expected = img.region();
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < w; ++x)
                        for (int c = 0; c < (channels == 1 ? 1 : 3); ++c)
                            expected[size_t(y) * bytes + x * channels + c] =
                                ramp(axis == 0 ? x : (long long)x * y, ln.offset, ln.slope);
                ASSERT_EQ(callRamp(ip, channels, img.data(), img.step(), {w, height}, ln.offset, ln.slope, axis), ippStsNoErr);
                EXPECT_TRUE(sameBytes(expected.data(), bytes, img.data(), img.step(), bytes, height))
                    << "axis " << axis << ", " << channels << " channels, offset " << ln.offset << ", slope "
                    << ln.slope;
                EXPECT_TRUE(img.intact());
            }
}

// Random slow ramps along one long row: run ends fall at every kind of position.
TEST_P(ThresholdRamp, RunEndsAnywhere) {
    std::mt19937 rng(29);
    // Offsets from -40 to 290 start below zero or above saturation. Slope magnitudes run from
    // 10^-4.5 to 10^-1, and the sign is random.
    std::uniform_real_distribution<float> off(-40.0f, 290.0f), exponent(-4.5f, -1.0f);
    const int w = 4096;
    std::vector<Ipp8u> row(w);
    // Also zeros up to x = end, then a steep climb: ends at block edges, at probe
    // positions (15 + 128 * (2^k - 1)) and at the midpoints between them.
    const int ends[] = {15, 16, 142, 143, 144, 399, 655, 911, 1423, 1424, 1935, 2000, 3983, 4095};
    for (int i = 0; i < 40 + int(sizeof ends / sizeof ends[0]); ++i) {
        float offset = off(rng), slope = (rng() & 1 ? 1.0f : -1.0f) * std::pow(10.0f, exponent(rng));
        if (i >= 40) {
            // With offset -end and slope 1, f = x - end. It clamps to 0 up to x = end and then
            // climbs by one per pixel: for end 15, x = 16 gives 1.
            offset = -float(ends[i - 40]);
            slope = 1.0f;
        }
        ASSERT_EQ(ip.ippiImageRamp_8u_C1R(row.data(), w, {w, 1}, offset, slope, ippAxsHorizontal), ippStsNoErr);
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(row[x], ramp(x, offset, slope)) << "x " << x << ", offset " << offset << ", slope " << slope;
    }
}

TEST_P(ThresholdRamp, KnownValues) {
    // From 254.5 on the ramp saturates.
    GuardedImage row(300, 2);
    // At x = 254, f = 254 < 254.5 stays 254. At x = 255, f = 255 saturates.
    ASSERT_EQ(ip.ippiImageRamp_8u_C1R(row.data(), row.step(), {300, 2}, 0.0f, 1.0f, ippAxsHorizontal), ippStsNoErr);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 300; ++x) EXPECT_EQ(row.row(y)[x], x < 255 ? x : 255) << "x " << x;
    // Rounding adds 0.5 in single precision: 0.49999997 + 0.5 rounds up to 1.
    Ipp8u px[4] = {};
    ASSERT_EQ(ip.ippiImageRamp_8u_C1R(px, 4, {4, 1}, 0.49999997f, 0.0f, ippAxsVertical), ippStsNoErr);
    EXPECT_EQ(px[3], 1);
    // x * y: the product is the ramp's position.
    Ipp8u grid[3 * 3];
    ASSERT_EQ(ip.ippiImageRamp_8u_C1R(grid, 3, {3, 3}, 1.0f, 10.0f, ippAxsBoth), ippStsNoErr);
    // With offset 1 and slope 10, position x * y gives 1 where either coordinate is 0, then 11, 21
    // and 41 for products 1, 2 and 4.
    const Ipp8u expectGrid[9] = {1, 1, 1, 1, 11, 21, 1, 21, 41};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(grid[i], expectGrid[i]) << "pixel " << i;
}

IP_INSTANTIATE_BUILDS(Threshold, ThresholdRamp);

class ThresholdRampChecks : public BuildTest {};

// Every case runs in all three layouts. The snapshot, guards included, proves that no failing call
// wrote, and that an axis code outside 0 ... 2 returns success while writing nothing.
TEST_P(ThresholdRampChecks, OrderAndUnknownAxis) {
    struct Case {
        const char* what;
        bool nullDst;
        int step, width, height, axis;
        IppStatus expected;
    } cases[] = {
        {"null destination before step", true, 0, 0, 2, 0, ippStsNullPtrErr},
        {"step before size", false, 0, 0, 2, 0, ippStsStepErr},
        {"width", false, 16, 0, 2, 1, ippStsSizeErr},
        {"height", false, 16, 4, -2, 2, ippStsSizeErr},
        {"axis 5 writes nothing", false, 16, 4, 2, 5, ippStsNoErr},
        {"negative axis writes nothing", false, 16, 4, 2, -1, ippStsNoErr},
    };
    for (const Case& c : cases)
        for (int channels : {1, 3, 4}) {
            GuardedImage img(16 * 4, 2);
            const Snapshot before(img);
            EXPECT_EQ(callRamp(ip, channels, c.nullDst ? nullptr : img.data(), c.step, {c.width, c.height}, 3.0f, 1.0f, c.axis),
                      c.expected)
                << c.what << ", " << channels << " channels";
            EXPECT_TRUE(before.unchanged()) << c.what << ", " << channels << " channels";
        }
}

IP_INSTANTIATE_BUILDS(Threshold, ThresholdRampChecks);

} // namespace

// Packed 4:2:2 and planar 4:2:0 YUV -> RGB against the references, in every build.
#include <cstring>

#include "primitives/color/color_reference.h"
#include "primitives/kit.h"

namespace {

// Empty fixture: the `ip` table that each test calls comes from BuildTest.
class ColorYuv422 : public iptest::BuildTest {};

TEST_P(ColorYuv422, MatchesReference) {
    std::vector<iptest::Shape> shapes = iptest::shapes();
    // Adds one more shape to the shared list, so the packed conversion is also checked on it.
    shapes.push_back({35, 3, 3, 5});
    for (const iptest::Shape& s : shapes) {
        SCOPED_TRACE(iptest::describe(s));
        const int width = s.width, height = s.height;
        // Source rows hold 2 bytes a pixel (a pair is Y0 U Y1 V), destination rows 3 bytes a
        // pixel.
        iptest::GuardedImage src(2 * width, height, s.srcPad), dst(3 * width, height, s.dstPad);
        // Seeding with the width makes each shape's data reproducible on its own.
        std::mt19937 rng(width);
        src.randomize(rng);
        dst.randomize(rng);
        // The destination is randomized and then copied before the call. The reference rewrites
        // only each row's converted pixels in the copy, so every other byte the primitive must
        // leave alone.
        std::vector<uint8_t> expected = dst.raw();
        for (int y = 0; y < height; ++y)
            colorref::yuv422Row(src.row(y), dst.rawAt(expected, y, 0), width);
        ASSERT_EQ(ip.ippiYUV422ToRGB_8u_C2C3R(src.data(), src.step(), dst.data(), dst.step(), {width, height}),
              ippStsNoErr);
        EXPECT_TRUE(iptest::sameBuffer(expected, dst, 3));
    }
}

// Width 1: byte 1 is both U and V; odd width: the last pixel's V comes from the pair before.
TEST_P(ColorYuv422, OddWidthRules) {
    const uint8_t one[2] = {100, 200};
    uint8_t d1[3], e1[3];
    ASSERT_EQ(ip.ippiYUV422ToRGB_8u_C2C3R(one, 2, d1, 3, {1, 1}), ippStsNoErr);
    // 16.16 fixed point: Y is scaled by 65536 and c is the chroma byte minus 128, here 72. One
    // byte serves as both U and V, so the same c feeds all three channels; red = (6553600 + 74711
    // x 72) >> 16 = 182.
    const int y = 100 * 65536, c = 200 - 128;
    e1[0] = uint8_t(colorref::clamp255((y + 74711 * c) >> 16));
    e1[1] = uint8_t(colorref::clamp255((y - 63897 * c) >> 16));
    e1[2] = uint8_t(colorref::clamp255((y + 133169 * c) >> 16));
    EXPECT_EQ(0, std::memcmp(d1, e1, 3));

    const uint8_t three[6] = {10, 20, 30, 40, 50, 60}; // Y0 U Y1 V | Y U
    uint8_t d3[9], e3[3];
    ASSERT_EQ(ip.ippiYUV422ToRGB_8u_C2C3R(three, 6, d3, 9, {3, 1}), ippStsNoErr);
    // The third pixel takes Y 50 and U 60 from its own partial pair, and V 40 from byte 3 of the
    // pair before.
    colorref::yuvToRgb(50, 60, 40, e3);
    EXPECT_EQ(0, std::memcmp(d3 + 6, e3, 3));
}

TEST_P(ColorYuv422, ArgumentChecks) {
    uint8_t src[8] = {}, dst[12];
    std::fill(std::begin(dst), std::end(dst), 0x5A);
    EXPECT_EQ(ip.ippiYUV422ToRGB_8u_C2C3R(nullptr, 4, dst, 6, {2, 1}), ippStsNullPtrErr);
    EXPECT_EQ(ip.ippiYUV422ToRGB_8u_C2C3R(src, 4, nullptr, 6, {2, 1}), ippStsNullPtrErr);
    // A null source is reported even with a zero width, so the pointer check runs before the size
    // check.
    EXPECT_EQ(ip.ippiYUV422ToRGB_8u_C2C3R(nullptr, 4, dst, 6, {0, 1}), ippStsNullPtrErr);
    // With both pointers valid, a zero width or a negative height is a size error.
    EXPECT_EQ(ip.ippiYUV422ToRGB_8u_C2C3R(src, 4, dst, 6, {0, 1}), ippStsSizeErr);
    EXPECT_EQ(ip.ippiYUV422ToRGB_8u_C2C3R(src, 4, dst, 6, {2, -1}), ippStsSizeErr);
    // Every call failed, so the 0x5A fill must be intact.
    for (uint8_t v : dst) ASSERT_EQ(v, 0x5A);
}

IP_INSTANTIATE_BUILDS(Color, ColorYuv422);

class ColorYuv420 : public iptest::BuildTest {};

// Tight planes; each 2 x 2 block shares one U and one V; an odd last column or row stays unwritten.
TEST_P(ColorYuv420, MatchesReference) {
    // Odd and even widths and heights, single rows and columns, and widths next to 16, 32, 64 and
    // 128.
    const IppiSize sizes[] = {{1, 1},  {2, 2},  {5, 3},  {2, 1},  {1, 2},   {16, 2},
                              {17, 5}, {32, 4}, {33, 3}, {34, 6}, {64, 2}, {130, 4}};
    for (IppiSize sz : sizes) {
        SCOPED_TRACE(std::to_string(sz.width) + " x " + std::to_string(sz.height));
        // The chroma planes hold floor(width / 2) x floor(height / 2) samples; a 5 x 3 image has 2
        // x 1.
        const int w2 = sz.width / 2, h2 = sz.height / 2;
        std::mt19937 rng(sz.width * 100 + sz.height);
        // The extra byte keeps each chroma plane non-empty when w2 or h2 is 0, as for 1 x 1, so
        // its data() points at real storage.
        std::vector<uint8_t> yp(size_t(sz.width) * sz.height), up(size_t(w2) * h2 + 1), vp(size_t(w2) * h2 + 1);
        for (auto* plane : {&yp, &up, &vp})
            for (auto& b : *plane) b = uint8_t(rng());
        iptest::GuardedImage dst(3 * sz.width, sz.height);
        dst.randomize(rng);
        std::vector<uint8_t> expected = dst.raw();
        // The reference converts only the even part, 2 w2 x 2 h2. An odd last row or column keeps
        // its random bytes in expected.
        for (int y = 0; y < 2 * h2; ++y)
            for (int x = 0; x < 2 * w2; ++x) {
                // Each 2 x 2 block shares one chroma sample. For 17 x 5 (w2 = 8), pixel x 5, y 3
                // reads sample 1 x 8 + 2 = 10.
                size_t c = size_t(y / 2) * w2 + x / 2;
                colorref::yuvToRgb(yp[size_t(y) * sz.width + x], up[c], vp[c],
                                   dst.rawAt(expected, y, 3 * x));
            }
        const Ipp8u* planes[3] = {yp.data(), up.data(), vp.data()};
        // An odd dimension returns ippStsDoubleSize, but the conversion still runs: the even part
        // must match and the rest stay as it was.
        const IppStatus want = (sz.width % 2 || sz.height % 2) ? ippStsDoubleSize : ippStsNoErr;
        ASSERT_EQ(ip.ippiYUV420ToRGB_8u_P3C3(planes, dst.data(), sz), want);
        EXPECT_TRUE(iptest::sameBuffer(expected, dst, 3));
    }
}

TEST_P(ColorYuv420, ArgumentChecks) {
    uint8_t y[4] = {}, u[1] = {}, v[1] = {}, dst[12];
    std::fill(std::begin(dst), std::end(dst), 0x5A);
    const Ipp8u* ok[3] = {y, u, v};
    const Ipp8u* noV[3] = {y, u, nullptr};
    // A null array of plane pointers is caught first.
    EXPECT_EQ(ip.ippiYUV420ToRGB_8u_P3C3(nullptr, dst, {2, 2}), ippStsNullPtrErr);
    EXPECT_EQ(ip.ippiYUV420ToRGB_8u_P3C3(ok, nullptr, {2, 2}), ippStsNullPtrErr);
    EXPECT_EQ(ip.ippiYUV420ToRGB_8u_P3C3(ok, dst, {0, 2}), ippStsSizeErr);
    // The size is checked before the plane pointers.
    EXPECT_EQ(ip.ippiYUV420ToRGB_8u_P3C3(noV, dst, {2, 0}), ippStsSizeErr);
    // With a valid size, a null V plane is reported, so each plane pointer is checked and not just
    // the array.
    EXPECT_EQ(ip.ippiYUV420ToRGB_8u_P3C3(noV, dst, {2, 2}), ippStsNullPtrErr);
    // Every call failed, so the fill must be untouched.
    for (uint8_t b : dst) ASSERT_EQ(b, 0x5A);
}

IP_INSTANTIATE_BUILDS(Color, ColorYuv420);

} // namespace

// Packed 4:2:2 and planar 4:2:0 YUV -> RGB against the references, in every build.
#include <cstring>

#include "primitives/color/color_reference.h"
#include "primitives/color/color_test_util.h"

namespace {

// One row of packed 4:2:2 from the formulas, with the odd-width and width-1 rules.
void yuv422Row(const uint8_t* s, uint8_t* d, int width) {
    for (int x = 0; x < width; ++x) {
        int pair = x / 2, y = s[2 * x], u, v;
        if (width == 1) {
            u = v = s[1];
        } else if (x == width - 1 && width % 2 == 1) {
            u = s[2 * x + 1];
            v = s[4 * pair - 1];
        } else {
            u = s[4 * pair + 1];
            v = s[4 * pair + 3];
        }
        colorref::yuvToRgb(y, u, v, d + 3 * x);
    }
}

class ColorYuv422 : public iptest::BuildTest {};

TEST_P(ColorYuv422, MatchesReference) {
    for (int width : {1, 2, 3, 4, 5, 7, 15, 16, 17, 31, 32, 33, 35, 64, 130}) {
        SCOPED_TRACE("width " + std::to_string(width));
        const int height = 3;
        iptest::GuardedImage src(2 * width, height, 3), dst(3 * width, height, 5);
        std::mt19937 rng(width);
        src.randomize(rng);
        dst.randomize(rng);
        std::vector<uint8_t> expected = dst.raw();
        for (int y = 0; y < height; ++y)
            yuv422Row(src.row(y), colortest::rawAt(expected, dst, y, 0), width);
        iptest::ScopedBuild sb(build());
        ASSERT_EQ(ippiYUV422ToRGB_8u_C2C3R(src.data(), src.step(), dst.data(), dst.step(), {width, height}),
                  ippStsNoErr);
        EXPECT_TRUE(colortest::sameBuffer(expected, dst.raw(), colortest::kGuard, dst.step(), 3));
    }
}

// Width 1: byte 1 is both U and V; odd width: the last pixel's V comes from the pair before.
TEST_P(ColorYuv422, OddWidthRules) {
    iptest::ScopedBuild sb(build());
    const uint8_t one[2] = {100, 200};
    uint8_t d1[3], e1[3];
    ASSERT_EQ(ippiYUV422ToRGB_8u_C2C3R(one, 2, d1, 3, {1, 1}), ippStsNoErr);
    const int y = 100 * 65536, c = 200 - 128;
    e1[0] = uint8_t(colorref::clamp255((y + 74711 * c) >> 16));
    e1[1] = uint8_t(colorref::clamp255((y - 63897 * c) >> 16));
    e1[2] = uint8_t(colorref::clamp255((y + 133169 * c) >> 16));
    EXPECT_EQ(0, std::memcmp(d1, e1, 3));

    const uint8_t three[6] = {10, 20, 30, 40, 50, 60}; // Y0 U Y1 V | Y U
    uint8_t d3[9], e3[3];
    ASSERT_EQ(ippiYUV422ToRGB_8u_C2C3R(three, 6, d3, 9, {3, 1}), ippStsNoErr);
    colorref::yuvToRgb(50, 60, 40, e3);
    EXPECT_EQ(0, std::memcmp(d3 + 6, e3, 3));
}

TEST_P(ColorYuv422, ArgumentChecks) {
    iptest::ScopedBuild sb(build());
    uint8_t src[8] = {}, dst[12];
    std::fill(std::begin(dst), std::end(dst), 0x5A);
    EXPECT_EQ(ippiYUV422ToRGB_8u_C2C3R(nullptr, 4, dst, 6, {2, 1}), ippStsNullPtrErr);
    EXPECT_EQ(ippiYUV422ToRGB_8u_C2C3R(src, 4, nullptr, 6, {2, 1}), ippStsNullPtrErr);
    EXPECT_EQ(ippiYUV422ToRGB_8u_C2C3R(nullptr, 4, dst, 6, {0, 1}), ippStsNullPtrErr);
    EXPECT_EQ(ippiYUV422ToRGB_8u_C2C3R(src, 4, dst, 6, {0, 1}), ippStsSizeErr);
    EXPECT_EQ(ippiYUV422ToRGB_8u_C2C3R(src, 4, dst, 6, {2, -1}), ippStsSizeErr);
    for (uint8_t v : dst) ASSERT_EQ(v, 0x5A);
}

INSTANTIATE_TEST_SUITE_P(Color, ColorYuv422, ::testing::ValuesIn(iptest::allBuilds()), iptest::buildName);

class ColorYuv420 : public iptest::BuildTest {};

// Tight planes; each 2 x 2 block shares one U and one V; an odd last column or row stays unwritten.
TEST_P(ColorYuv420, MatchesReference) {
    const IppiSize sizes[] = {{1, 1},  {2, 2},  {5, 3},  {2, 1},  {1, 2},   {16, 2},
                              {17, 5}, {32, 4}, {33, 3}, {34, 6}, {64, 2}, {130, 4}};
    for (IppiSize sz : sizes) {
        SCOPED_TRACE(std::to_string(sz.width) + " x " + std::to_string(sz.height));
        const int w2 = sz.width / 2, h2 = sz.height / 2;
        std::mt19937 rng(sz.width * 100 + sz.height);
        std::vector<uint8_t> yp(size_t(sz.width) * sz.height), up(size_t(w2) * h2 + 1), vp(size_t(w2) * h2 + 1);
        for (auto* plane : {&yp, &up, &vp})
            for (auto& b : *plane) b = uint8_t(rng());
        iptest::GuardedImage dst(3 * sz.width, sz.height);
        dst.randomize(rng);
        std::vector<uint8_t> expected = dst.raw();
        for (int y = 0; y < 2 * h2; ++y)
            for (int x = 0; x < 2 * w2; ++x) {
                size_t c = size_t(y / 2) * w2 + x / 2;
                colorref::yuvToRgb(yp[size_t(y) * sz.width + x], up[c], vp[c],
                                   colortest::rawAt(expected, dst, y, 3 * x));
            }
        const Ipp8u* planes[3] = {yp.data(), up.data(), vp.data()};
        const IppStatus want = (sz.width % 2 || sz.height % 2) ? ippStsDoubleSize : ippStsNoErr;
        iptest::ScopedBuild sb(build());
        ASSERT_EQ(ippiYUV420ToRGB_8u_P3C3(planes, dst.data(), sz), want);
        EXPECT_TRUE(colortest::sameBuffer(expected, dst.raw(), colortest::kGuard, dst.step(), 3));
    }
}

TEST_P(ColorYuv420, ArgumentChecks) {
    iptest::ScopedBuild sb(build());
    uint8_t y[4] = {}, u[1] = {}, v[1] = {}, dst[12];
    std::fill(std::begin(dst), std::end(dst), 0x5A);
    const Ipp8u* ok[3] = {y, u, v};
    const Ipp8u* noV[3] = {y, u, nullptr};
    EXPECT_EQ(ippiYUV420ToRGB_8u_P3C3(nullptr, dst, {2, 2}), ippStsNullPtrErr);
    EXPECT_EQ(ippiYUV420ToRGB_8u_P3C3(ok, nullptr, {2, 2}), ippStsNullPtrErr);
    EXPECT_EQ(ippiYUV420ToRGB_8u_P3C3(ok, dst, {0, 2}), ippStsSizeErr);
    // The size is checked before the plane pointers.
    EXPECT_EQ(ippiYUV420ToRGB_8u_P3C3(noV, dst, {2, 0}), ippStsSizeErr);
    EXPECT_EQ(ippiYUV420ToRGB_8u_P3C3(noV, dst, {2, 2}), ippStsNullPtrErr);
    for (uint8_t b : dst) ASSERT_EQ(b, 0x5A);
}

INSTANTIATE_TEST_SUITE_P(Color, ColorYuv420, ::testing::ValuesIn(iptest::allBuilds()), iptest::buildName);

} // namespace

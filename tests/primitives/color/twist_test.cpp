// Colour twist: the 3 x 4 matrix, rounding to nearest even under any caller rounding mode,
// in place and not, in every build.
#include <cfenv>
#include <cmath>
#include <limits>
#include <ostream>

#include "primitives/color/color_reference.h"
#include "primitives/kit.h"

namespace {

struct Layout {
    const char* name;
    int ch;
    bool inPlace;
};
void PrintTo(const Layout& l, std::ostream* os) { *os << l.name; }
const Layout kLayouts[] = {{"C3R", 3, false}, {"AC4R", 4, false}, {"C3IR", 3, true}, {"AC4IR", 4, true}};

IppStatus callTwist(const iptest::Primitives& ip, const Layout& l, const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, IppiSize size,
                    const float t[3][4]) {
    if (l.inPlace)
        return l.ch == 3 ? ip.ippiColorTwist32f_8u_C3IR(dst, dstStep, size, t)
                         : ip.ippiColorTwist32f_8u_AC4IR(dst, dstStep, size, t);
    return l.ch == 3 ? ip.ippiColorTwist32f_8u_C3R(src, srcStep, dst, dstStep, size, t)
                     : ip.ippiColorTwist32f_8u_AC4R(src, srcStep, dst, dstStep, size, t);
}

struct Matrix {
    const char* name;
    float t[3][4];
};

const float kInf = std::numeric_limits<float>::infinity();
const Matrix kMatrices[] = {
    {"identity", {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}},
    // Halves make every odd sample a tie.
    {"halves", {{0.5f, 0, 0, 0}, {0, 0.5f, 0, 0.5f}, {0.25f, 0.25f, 0.5f, 0}}},
    {"mixing", {{0.299f, 0.587f, 0.114f, 0.0f}, {-0.14713f, -0.28886f, 0.436f, 128.0f}, {0.615f, -0.51499f, -0.10001f, 128.0f}}},
    {"out of range", {{2.5f, -1.25f, 0.3f, -40.7f}, {-3.0f, 0.0f, 1.7f, 300.2f}, {1e-3f, 7.0f, -0.01f, 0.49999997f}}},
    {"infinite", {{kInf, 0, 0, 0}, {0, -kInf, 0, 0}, {0, 0, 0, kInf}}},
    // Results far outside the int range.
    {"huge", {{3e9f, 0, 0, -1e10f}, {-2e9f, 1.0f, 0, 0}, {0, 0, 1e7f, 0.5f}}},
};

class ColorTwist : public iptest::BuildCaseTest<Layout> {};

TEST_P(ColorTwist, MatchesReference) {
    const Layout& l = param();
    for (const Matrix& m : kMatrices)
        for (int width : iptest::widths()) {
            SCOPED_TRACE(std::string(m.name) + ", width " + std::to_string(width));
            const int height = 3;
            iptest::GuardedImage src(width * l.ch, height, 2), dst(width * l.ch, height, 6);
            std::mt19937 rng(width);
            src.randomize(rng);
            dst.randomize(rng);
            if (l.inPlace) dst = src;
            std::vector<uint8_t> expected = dst.raw();
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    colorref::colorTwist(m.t, src.row(y) + x * l.ch, dst.rawAt(expected, y, x * l.ch));
            ASSERT_EQ(callTwist(ip, l, src.data(), src.step(), dst.data(), dst.step(), {width, height}, m.t), ippStsNoErr);
            EXPECT_TRUE(iptest::sameBuffer(expected, dst, l.ch));
        }
}

// A fixed-seed sample of about 50 000 pixels through a general matrix.
TEST_P(ColorTwist, Sample) {
    const Layout& l = param();
    const Matrix& m = kMatrices[2];
    const int width = 250, height = 200;
    iptest::GuardedImage src(width * l.ch, height), dst(width * l.ch, height);
    std::mt19937 rng(77);
    src.randomize(rng);
    dst.randomize(rng);
    if (l.inPlace) dst = src;
    std::vector<uint8_t> expected = dst.raw();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            colorref::colorTwist(m.t, src.row(y) + x * l.ch, dst.rawAt(expected, y, x * l.ch));
    ASSERT_EQ(callTwist(ip, l, src.data(), src.step(), dst.data(), dst.step(), {width, height}, m.t), ippStsNoErr);
    EXPECT_TRUE(iptest::sameBuffer(expected, dst, l.ch));
}

// One row of pixels whose bytes run through every value.
std::vector<uint8_t> everyValueRow(const Layout& l) {
    std::vector<uint8_t> row(size_t(256 / 3 + 1) * l.ch);
    for (size_t i = 0; i < row.size(); ++i) row[i] = uint8_t(i % 256);
    return row;
}

// Twists the row `src` under each caller rounding mode: the bytes must be `expected` whatever
// the mode, and the caller's mode must survive the call.
void expectSameInEveryRoundingMode(const iptest::Primitives& ip, const Layout& l, const float t[3][4], const std::vector<uint8_t>& src,
                                   const std::vector<uint8_t>& expected) {
    const int width = int(src.size()) / l.ch;
    for (int mode : {FE_TONEAREST, FE_TOWARDZERO, FE_UPWARD, FE_DOWNWARD}) {
        SCOPED_TRACE("rounding mode " + std::to_string(mode));
        std::vector<uint8_t> dst = src;
        ASSERT_EQ(std::fesetround(mode), 0);
        IppStatus st = callTwist(ip, l, src.data(), int(src.size()), dst.data(), int(dst.size()), {width, 1}, t);
        int after = std::fegetround();
        std::fesetround(FE_TONEAREST);
        ASSERT_EQ(st, ippStsNoErr);
        EXPECT_EQ(after, mode);
        EXPECT_TRUE(iptest::sameBytes(expected.data(), 0, dst.data(), 0, int(dst.size()), 1));
    }
}

// Unit gains with an offset of 0.5 put every sample on a tie: 2 -> 2, 3 -> 4.
TEST_P(ColorTwist, TiesToEvenInEveryRoundingMode) {
    const Layout& l = param();
    const float t[3][4] = {{1, 0, 0, 0.5f}, {0, 1, 0, 0.5f}, {0, 0, 1, 0.5f}};
    const std::vector<uint8_t> src = everyValueRow(l);
    std::vector<uint8_t> expected = src;
    for (size_t x = 0; x < src.size() / l.ch; ++x)
        for (int k = 0; k < 3; ++k) {
            int v = src[x * l.ch + k];
            expected[x * l.ch + k] = uint8_t(v == 255 ? 255 : v % 2 ? v + 1 : v);
        }
    expectSameInEveryRoundingMode(ip, l, t, src, expected);
}

// Inexact products and sums: a directed caller mode must not move them either (0.1 x 13 + 0.2
// rounds to 2 under nearest but to 1 when the sums are rounded down), in every build alike.
TEST_P(ColorTwist, InexactSumsIgnoreRoundingMode) {
    const Layout& l = param();
    const float t[3][4] = {{0.1f, 0, 0, 0.2f}, {0, 0.1f, 0, 0.2f}, {0.05f, 0.05f, 0, 0.2f}};
    const std::vector<uint8_t> src = everyValueRow(l);
    std::vector<uint8_t> expected = src;
    for (size_t x = 0; x < src.size() / l.ch; ++x) colorref::colorTwist(t, &src[x * l.ch], &expected[x * l.ch]);
    expectSameInEveryRoundingMode(ip, l, t, src, expected);
}

// Just above one half: nearest gives 1 (a single-precision x + 0.5 would sum to the tie 1.0).
TEST_P(ColorTwist, JustAboveHalfRoundsUp) {
    const float above = std::nextafter(0.5f, 1.0f), below = std::nextafter(0.5f, 0.0f);
    const float t[3][4] = {{0, 0, 0, above}, {0, 0, 0, below}, {0, 0, 0, 0.5f}};
    uint8_t px[4 * 20];
    for (uint8_t& b : px) b = 77;
    ASSERT_EQ(callTwist(ip, param(), px, 80, px, 80, {20, 1}, t), ippStsNoErr);
    for (int x = 0; x < 20; ++x) {
        const uint8_t* p = px + x * param().ch;
        EXPECT_EQ(p[0], 1) << "pixel " << x;
        EXPECT_EQ(p[1], 0) << "pixel " << x;
        EXPECT_EQ(p[2], 0) << "pixel " << x;
    }
}

// Null pointers, then the size, then the steps; nothing written on error.
TEST_P(ColorTwist, ArgumentChecks) {
    const Layout& l = param();
    const float t[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    uint8_t src[16] = {1, 2, 3, 4}, dst[16];
    std::fill(std::begin(dst), std::end(dst), 0x5A);
    EXPECT_EQ(callTwist(ip, l, src, 16, dst, 16, {1, 1}, nullptr), ippStsNullPtrErr);
    EXPECT_EQ(callTwist(ip, l, src, 16, nullptr, 16, {1, 1}, t), ippStsNullPtrErr);
    EXPECT_EQ(callTwist(ip, l, src, 0, nullptr, 0, {0, 0}, t), ippStsNullPtrErr);
    if (!l.inPlace) {
        EXPECT_EQ(callTwist(ip, l, nullptr, 16, dst, 16, {1, 1}, t), ippStsNullPtrErr);
    }
    EXPECT_EQ(callTwist(ip, l, src, 0, dst, 0, {0, 1}, t), ippStsSizeErr);
    EXPECT_EQ(callTwist(ip, l, src, 0, dst, 0, {1, -1}, t), ippStsSizeErr);
    EXPECT_EQ(callTwist(ip, l, src, 16, dst, 0, {1, 1}, t), ippStsStepErr);
    EXPECT_EQ(callTwist(ip, l, src, 16, dst, -16, {1, 1}, t), ippStsStepErr);
    if (!l.inPlace) {
        EXPECT_EQ(callTwist(ip, l, src, 0, dst, 16, {1, 1}, t), ippStsStepErr);
    }
    for (uint8_t v : dst) ASSERT_EQ(v, 0x5A);
}

IP_INSTANTIATE_BUILD_CASES(Color, ColorTwist, kLayouts);

} // namespace

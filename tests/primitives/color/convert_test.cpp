// The interleaved conversions (RGB <-> YUV, grey, HLS, HSV, L*u*v*) against the references,
// in every build.
#include <cstdlib>
#include <ostream>

#include "primitives/color/color_reference.h"
#include "primitives/kit.h"

namespace {

using ConvFn = IppStatus (*)(const Ipp8u*, int, Ipp8u*, int, IppiSize);
using RefFn = void (*)(const uint8_t*, uint8_t*);

struct Conv {
    const char* name;
    const ConvFn* fn; // entry points of the five builds
    int srcCh, dstCh;
    RefFn ref;
};
void PrintTo(const Conv& c, std::ostream* os) { *os << c.name; }

const Conv kConvs[] = {
    {"RGBToYUV_C3", ippiRGBToYUV_8u_C3R_arraddr, 3, 3, colorref::rgbToYuv},
    {"RGBToYUV_AC4", ippiRGBToYUV_8u_AC4R_arraddr, 4, 4, colorref::rgbToYuv},
    {"YUVToRGB_C3", ippiYUVToRGB_8u_C3R_arraddr, 3, 3, colorref::yuvToRgb},
    {"YUVToRGB_AC4", ippiYUVToRGB_8u_AC4R_arraddr, 4, 4, colorref::yuvToRgb},
    {"RGBToGray_C3C1", ippiRGBToGray_8u_C3C1R_arraddr, 3, 1, colorref::rgbToGray},
    {"RGBToGray_AC4C1", ippiRGBToGray_8u_AC4C1R_arraddr, 4, 1, colorref::rgbToGray},
    {"RGBToHLS_C3", ippiRGBToHLS_8u_C3R_arraddr, 3, 3, colorref::rgbToHls},
    {"RGBToHLS_AC4", ippiRGBToHLS_8u_AC4R_arraddr, 4, 4, colorref::rgbToHls},
    {"HLSToRGB_C3", ippiHLSToRGB_8u_C3R_arraddr, 3, 3, colorref::hlsToRgb},
    {"HLSToRGB_AC4", ippiHLSToRGB_8u_AC4R_arraddr, 4, 4, colorref::hlsToRgb},
    {"RGBToHSV_C3", ippiRGBToHSV_8u_C3R_arraddr, 3, 3, colorref::rgbToHsv},
    {"RGBToHSV_AC4", ippiRGBToHSV_8u_AC4R_arraddr, 4, 4, colorref::rgbToHsv},
    {"HSVToRGB_C3", ippiHSVToRGB_8u_C3R_arraddr, 3, 3, colorref::hsvToRgb},
    {"HSVToRGB_AC4", ippiHSVToRGB_8u_AC4R_arraddr, 4, 4, colorref::hsvToRgb},
    {"RGBToLUV_C3", ippiRGBToLUV_8u_C3R_arraddr, 3, 3, colorref::rgbToLuv},
    {"RGBToLUV_AC4", ippiRGBToLUV_8u_AC4R_arraddr, 4, 4, colorref::rgbToLuv},
    {"LUVToRGB_C3", ippiLUVToRGB_8u_C3R_arraddr, 3, 3, colorref::luvToRgb},
    {"LUVToRGB_AC4", ippiLUVToRGB_8u_AC4R_arraddr, 4, 4, colorref::luvToRgb},
};

class ColorConvert : public iptest::BuildCaseTest<Conv> {
protected:
    // Converts src into a destination pre-filled with random bytes and compares the whole
    // destination buffer with the reference, so guards, padding and alpha bytes are checked too.
    void convertAndCompare(iptest::GuardedImage& src, int width, int height, int dstExtra = 3) {
        const Conv& c = param();
        iptest::GuardedImage dst(width * c.dstCh, height, dstExtra);
        std::mt19937 rng(99);
        dst.randomize(rng);
        std::vector<uint8_t> expected = dst.raw();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                c.ref(src.row(y) + x * c.srcCh, dst.rawAt(expected, y, x * c.dstCh));
        ASSERT_EQ(c.fn[ip.index](src.data(), src.step(), dst.data(), dst.step(), {width, height}), ippStsNoErr);
        EXPECT_TRUE(iptest::sameBuffer(expected, dst, c.dstCh));
    }
};

// Every SIMD tail, steps equal to the row or longer.
TEST_P(ColorConvert, WidthsAndSteps) {
    for (const iptest::Shape& s : iptest::shapes()) {
        SCOPED_TRACE(iptest::describe(s));
        iptest::GuardedImage src(s.width * param().srcCh, s.height, s.srcPad);
        std::mt19937 rng(s.width);
        src.randomize(rng);
        convertAndCompare(src, s.width, s.height, s.dstPad);
    }
}

// The extreme values: every combination of 0, 1, 127, 128, 254, 255, the grey ramp and the
// ramps of each single channel, then a fixed-seed random sample of about 50 000 pixels.
TEST_P(ColorConvert, ExtremesAndSample) {
    std::vector<uint8_t> px;
    const int edges[] = {0, 1, 127, 128, 254, 255};
    for (int a : edges)
        for (int b : edges)
            for (int c : edges) px.insert(px.end(), {uint8_t(a), uint8_t(b), uint8_t(c)});
    for (int v = 0; v < 256; ++v) {
        uint8_t x = uint8_t(v);
        px.insert(px.end(), {x, x, x, x, 0, 0, 0, x, 0, 0, 0, x, x, x, 0, 255, x, 0});
    }
    const int width = 250, specialRows = int((px.size() / 3 + width - 1) / width), height = specialRows + 200;
    const int ch = param().srcCh;
    iptest::GuardedImage src(width * ch, height, 0);
    std::mt19937 rng(2024);
    src.randomize(rng);
    for (size_t i = 0; i < px.size() / 3; ++i)
        for (int k = 0; k < 3; ++k) src.row(int(i / width))[(i % width) * ch + k] = px[3 * i + k];
    convertAndCompare(src, width, height, 0);
}

// All 2^24 pixel values, natively only (set IP_COLOR_EXHAUSTIVE=1): too slow for the emulated runs.
TEST_P(ColorConvert, Exhaustive) {
    if (!std::getenv("IP_COLOR_EXHAUSTIVE")) GTEST_SKIP() << "set IP_COLOR_EXHAUSTIVE=1 to run";
    const int ch = param().srcCh;
    iptest::GuardedImage src(4096 * ch, 4096, 0);
    for (int y = 0; y < 4096; ++y)
        for (int x = 0; x < 4096; ++x) {
            uint32_t v = uint32_t(y) * 4096 + uint32_t(x);
            uint8_t* p = src.row(y) + x * ch;
            p[0] = uint8_t(v >> 16);
            p[1] = uint8_t(v >> 8);
            p[2] = uint8_t(v);
        }
    convertAndCompare(src, 4096, 4096, 0);
}

// Null pointers before the size; nothing written on error; steps are not checked.
TEST_P(ColorConvert, ArgumentChecks) {
    const Conv& c = param();
    uint8_t src[64] = {10, 200, 30, 0, 40, 50, 60, 0};
    uint8_t dst[64];
    std::fill(std::begin(dst), std::end(dst), 0x5A);
    struct Bad {
        bool nullSrc, nullDst;
        IppiSize size;
        IppStatus status;
    };
    const Bad bad[] = {{true, false, {1, 1}, ippStsNullPtrErr}, {false, true, {1, 1}, ippStsNullPtrErr},
                       {true, false, {0, 1}, ippStsNullPtrErr}, {false, false, {0, 1}, ippStsSizeErr},
                       {false, false, {1, 0}, ippStsSizeErr},   {false, false, {-3, 2}, ippStsSizeErr}};
    for (const Bad& b : bad) {
        EXPECT_EQ(c.fn[ip.index](b.nullSrc ? nullptr : src, 8, b.nullDst ? nullptr : dst, 8, b.size), b.status)
            << b.size.width << " x " << b.size.height;
        for (uint8_t v : dst) ASSERT_EQ(v, 0x5A);
    }
    // Source step 0 reads one row twice; a negative destination step writes upwards.
    ASSERT_EQ(c.fn[ip.index](src, 0, dst + 32, -32, {2, 2}), ippStsNoErr);
    uint8_t expected[8];
    c.ref(src, expected);
    c.ref(src + c.srcCh, expected + c.dstCh);
    for (int k = 0; k < 3 && k < c.dstCh; ++k) {
        EXPECT_EQ(dst[k], expected[k]);
        EXPECT_EQ(dst[32 + k], expected[k]);
        EXPECT_EQ(dst[32 + c.dstCh + k], expected[c.dstCh + k]);
    }
}

IP_INSTANTIATE_BUILD_CASES(Color, ColorConvert, kConvs);

} // namespace

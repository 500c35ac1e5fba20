// Known values of the conversions (white, black, red, greys and the documented corner cases),
// in every build.
#include <cstring>

#include "primitives/kit.h"

namespace {

using ConvFn = IppStatus (*)(const Ipp8u*, int, Ipp8u*, int, IppiSize);

struct Known {
    const char* what;
    const ConvFn* fn; // entry points of the five builds
    uint8_t in[3];
    int outCh;
    int out[3]; // -1: not checked
};

const Known kKnown[] = {
    {"RGBToYUV white", ippiRGBToYUV_8u_C3R_arraddr, {255, 255, 255}, 3, {255, 128, 128}},
    {"RGBToYUV black", ippiRGBToYUV_8u_C3R_arraddr, {0, 0, 0}, 3, {0, 128, 128}},
    {"RGBToYUV red, V clamped", ippiRGBToYUV_8u_C3R_arraddr, {255, 0, 0}, 3, {76, -1, 255}},
    {"YUVToRGB black", ippiYUVToRGB_8u_C3R_arraddr, {0, 128, 128}, 3, {0, 0, 0}},
    {"YUVToRGB white", ippiYUVToRGB_8u_C3R_arraddr, {255, 128, 128}, 3, {255, 255, 255}},
    {"YUVToRGB clamps R high and B low", ippiYUVToRGB_8u_C3R_arraddr, {128, 0, 255}, 3, {255, -1, 0}},
    {"RGBToGray white", ippiRGBToGray_8u_C3C1R_arraddr, {255, 255, 255}, 1, {255, -1, -1}},
    {"RGBToGray red", ippiRGBToGray_8u_C3C1R_arraddr, {255, 0, 0}, 1, {76, -1, -1}},
    {"RGBToHSV red", ippiRGBToHSV_8u_C3R_arraddr, {255, 0, 0}, 3, {0, 255, 255}},
    {"RGBToHSV grey", ippiRGBToHSV_8u_C3R_arraddr, {93, 93, 93}, 3, {0, 0, 93}},
    {"RGBToHSV black", ippiRGBToHSV_8u_C3R_arraddr, {0, 0, 0}, 3, {0, 0, 0}},
    {"HSVToRGB red", ippiHSVToRGB_8u_C3R_arraddr, {0, 255, 255}, 3, {255, 0, 0}},
    {"HSVToRGB H 255 is hue 0", ippiHSVToRGB_8u_C3R_arraddr, {255, 255, 255}, 3, {255, 0, 0}},
    {"HSVToRGB grey", ippiHSVToRGB_8u_C3R_arraddr, {40, 0, 200}, 3, {200, 200, 200}},
    {"RGBToHLS white", ippiRGBToHLS_8u_C3R_arraddr, {255, 255, 255}, 3, {0, 255, 0}},
    {"RGBToHLS red", ippiRGBToHLS_8u_C3R_arraddr, {255, 0, 0}, 3, {0, 128, 255}},
    {"HLSToRGB white", ippiHLSToRGB_8u_C3R_arraddr, {0, 255, 0}, 3, {255, 255, 255}},
    {"HLSToRGB red", ippiHLSToRGB_8u_C3R_arraddr, {0, 128, 255}, 3, {255, 1, 1}},
    {"RGBToLUV black", ippiRGBToLUV_8u_C3R_arraddr, {0, 0, 0}, 3, {0, 97, 136}},
    {"RGBToLUV white", ippiRGBToLUV_8u_C3R_arraddr, {255, 255, 255}, 3, {255, -1, -1}},
    {"LUVToRGB L 0 is black", ippiLUVToRGB_8u_C3R_arraddr, {0, 17, 250}, 3, {0, 0, 0}},
};

class ColorValues : public iptest::BuildTest {};

// Each value sits at the end of a row of 17 copies, so the SIMD block and the row end both see it.
TEST_P(ColorValues, KnownPixels) {
    for (const Known& k : kKnown) {
        uint8_t src[17 * 3], dst[17 * 3];
        for (int x = 0; x < 17; ++x) std::memcpy(src + 3 * x, k.in, 3);
        ASSERT_EQ(k.fn[ip.index](src, sizeof src, dst, sizeof dst, {17, 1}), ippStsNoErr) << k.what;
        for (int x : {0, 16})
            for (int c = 0; c < k.outCh; ++c) {
                if (k.out[c] < 0) continue;
                EXPECT_EQ(dst[x * k.outCh + c], k.out[c]) << k.what << ", pixel " << x << ", byte " << c;
            }
    }
}

// L = 0 gives black whatever U and V are.
TEST_P(ColorValues, LuvBlackForAnyChroma) {
    uint8_t src[256 * 3], dst[256 * 3];
    for (int i = 0; i < 256; ++i) {
        src[3 * i] = 0;
        src[3 * i + 1] = uint8_t(i);
        src[3 * i + 2] = uint8_t(255 - i * 7);
    }
    ASSERT_EQ(ip.ippiLUVToRGB_8u_C3R(src, sizeof src, dst, sizeof dst, {256, 1}), ippStsNoErr);
    for (uint8_t v : dst) ASSERT_EQ(v, 0);
}

// 5 x 3: the warning 35 and only the 4 x 2 pixels of the complete blocks written.
TEST_P(ColorValues, Yuv420OddSizeWarning) {
    uint8_t y[15], u[2] = {128, 128}, v[2] = {128, 128}, dst[5 * 3 * 3];
    for (int i = 0; i < 15; ++i) y[i] = uint8_t(10 * i + 1);
    std::memset(dst, 0xEE, sizeof dst);
    const Ipp8u* planes[3] = {y, u, v};
    ASSERT_EQ(ip.ippiYUV420ToRGB_8u_P3C3(planes, dst, {5, 3}), ippStsDoubleSize);
    for (int row = 0; row < 3; ++row)
        for (int x = 0; x < 5; ++x)
            for (int c = 0; c < 3; ++c) {
                int want = (row < 2 && x < 4) ? y[row * 5 + x] : 0xEE; // neutral chroma: grey = Y
                EXPECT_EQ(dst[row * 15 + x * 3 + c], want) << "row " << row << ", pixel " << x;
            }
}

// The identity matrix leaves every byte as it was.
TEST_P(ColorValues, TwistIdentity) {
    const float id[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    uint8_t src[256 * 3], dst[256 * 3];
    for (int i = 0; i < 256 * 3; ++i) src[i] = uint8_t(i * 7 + i / 256);
    ASSERT_EQ(ip.ippiColorTwist32f_8u_C3R(src, sizeof src, dst, sizeof dst, {256, 1}, id), ippStsNoErr);
    EXPECT_EQ(0, std::memcmp(src, dst, sizeof src));
}

IP_INSTANTIATE_BUILDS(Color, ColorValues);

} // namespace

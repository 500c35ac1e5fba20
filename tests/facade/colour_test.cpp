// Colour facade operations: conversions, grey, red-blue swap, colour matrix, camera YUV,
// channel counts and channel copies; regions, temporaries, in-place results and errors.
#include "pixel_fixture.h"

#include "ImageProcessor/primitives.h"

#include <cstring>
#include <string>
#include <vector>

using namespace pixtest;

namespace {

using Op = int (LxImageProcessor::*)(LxImage*, LxImage*);
using Prim = IppStatus (*)(const Ipp8u*, int, Ipp8u*, int, IppiSize);

// Pairs a facade conversion with the three-channel primitive whose output the tests treat as the
// expected result. The name appears in trace messages and must also be the function name the
// facade records when it refuses a call.
struct Conversion {
    const char* name;
    Op op;
    Prim c3; // reference for samples 0-2 of both layouts
};

// Eight conversions: each direction between RGB and YUV, LUV, HLS and HSV. Every test that loops
// over this table runs the same checks for each entry, so a new entry needs a matching C3
// primitive.
const Conversion kConversions[] = {
    {"YUVtoRGB", &LxImageProcessor::YUVtoRGB, ippiYUVToRGB_8u_C3R},
    {"RGBtoYUV", &LxImageProcessor::RGBtoYUV, ippiRGBToYUV_8u_C3R},
    {"LUVtoRGB", &LxImageProcessor::LUVtoRGB, ippiLUVToRGB_8u_C3R},
    {"RGBtoLUV", &LxImageProcessor::RGBtoLUV, ippiRGBToLUV_8u_C3R},
    {"HLStoRGB", &LxImageProcessor::HLStoRGB, ippiHLSToRGB_8u_C3R},
    {"RGBtoHLS", &LxImageProcessor::RGBtoHLS, ippiRGBToHLS_8u_C3R},
    {"HSVtoRGB", &LxImageProcessor::HSVtoRGB, ippiHSVToRGB_8u_C3R},
    {"RGBtoHSV", &LxImageProcessor::RGBtoHSV, ippiRGBToHSV_8u_C3R},
};

// The three samples of one pixel through a three-channel primitive.
std::vector<int> convertOne(Prim prim, int a, int b, int c) {
    // Input and output are one-pixel images with a row step of 4. The fourth byte is padding and
    // is never returned.
    const Ipp8u in[4] = {Ipp8u(a), Ipp8u(b), Ipp8u(c), 0};
    Ipp8u out[4] = {0, 0, 0, 0};
    // A nonzero status is reported through gtest, but the function still returns whatever the
    // primitive left in out, which starts as zeros.
    EXPECT_EQ(prim(in, 4, out, 4, IppiSize{1, 1}), 0);
    return {out[0], out[1], out[2]};
}

std::vector<int> pixel(const LxImage& image, int x, int y) {
    std::vector<int> out;
    for (int c = 0; c < image.channels; ++c)
        out.push_back(at(image, x, y, c));
    return out;
}

// Pixel bytes only: a new buffer's row padding is undefined.
std::vector<int> pixelBytes(const LxImage& image) {
    std::vector<int> out;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const std::vector<int> p = pixel(image, x, y);
            out.insert(out.end(), p.begin(), p.end());
        }
    return out;
}

// Half-open test against the image's current ROI: a ROI at x 2 with width 4 covers columns 2 to 5.
bool insideRoi(const LxImage& image, int x, int y) {
    return x >= image.roi.x && x < image.roi.x + image.roi.width && y >= image.roi.y
        && y < image.roi.y + image.roi.height;
}

} // namespace

// With dst the ROI goes to dst's (0, 0); in place only the ROI changes and a fourth sample
// survives the temporary.
TEST(ColourConversions, RegionGoesToDstOrIsConvertedInPlace) {
    for (const Conversion& conv : kConversions) {
        for (int channels : {3, 4}) {
            SCOPED_TRACE(std::string(conv.name) + " channels " + std::to_string(channels));
            // A 7x5 source with a 4x3 ROI at (2, 1) leaves pixels outside the region on every
            // side, so any write outside it would show.
            auto src = pattern(7, 5, channels, 11);
            setRoi(*src, 2, 1, 4, 3);
            // A copy of the source taken before either call; it is the reference for both the dst
            // result and the in-place result.
            const LxImage original(*src);
            LxImage dst(4, 3, channels);
            // Every byte of dst, row padding included, gets 0x5A, so any sample the conversion
            // does not write keeps a known value.
            std::memset(dst.data, 0x5A, size_t(dst.step) * dst.height);
            // The call goes through a pointer to member on the fixture's facade. With a dst given,
            // the source must come back byte for byte unchanged.
            ASSERT_EQ((facade().*conv.op)(src.get(), &dst), 0);
            EXPECT_EQ(bytes(*src), bytes(original));

            // A null dst asks for the conversion in place. The ROI must still be at (2, 1) with
            // width 4 afterwards, because the insideRoi checks below read it from src.
            ASSERT_EQ((facade().*conv.op)(src.get(), nullptr), 0);
            EXPECT_EQ(src->roi.x, 2);
            EXPECT_EQ(src->roi.width, 4);
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 7; ++x) {
                    // Outside the ROI the in-place image must equal the original, so expected
                    // starts as the original pixel and is overwritten only inside the region.
                    std::vector<int> expected = pixel(original, x, y);
                    if (insideRoi(*src, x, y)) {
                        // The AC4 form converts samples 0-2 exactly as the C3 form does.
                        const std::vector<int> converted = convertOne(conv.c3, expected[0], expected[1], expected[2]);
                        // Only samples 0-2 are replaced. For four channels expected[3] keeps the
                        // original alpha, which the in-place result must preserve.
                        std::copy(converted.begin(), converted.end(), expected.begin());
                        // ROI pixel (x, y) lands at (x - 2, y - 1) in dst, because the region is
                        // written at dst's origin.
                        std::vector<int> inDst = pixel(dst, x - 2, y - 1);
                        // The dst conversion leaves the fourth sample alone, so it still holds the
                        // fill value. It is then set to the expected alpha so the vector
                        // comparison covers only samples 0-2.
                        if (channels == 4) {
                            EXPECT_EQ(inDst[3], 0x5A) << "dst alpha written at " << x << "," << y;
                            inDst[3] = expected[3];
                        }
                        EXPECT_EQ(inDst, expected) << "dst at " << x - 2 << "," << y - 1;
                    }
                    // Checked for every pixel of the in-place image: converted samples with the
                    // original alpha inside the ROI, the untouched original outside it.
                    EXPECT_EQ(pixel(*src, x, y), expected) << "in place at " << x << "," << y;
                }
        }
    }
}

// Each case converts a 3x2 image of one colour in place and checks pixel (2, 1); an out entry of
// -1 marks a sample that is not checked. Red through RGBtoYUV gives Y = 76, the same as the grey
// weights further down: (1225 * 255 + 2048) >> 12 = 76.
TEST(ColourConversions, KnownColoursThroughTheFacade) {
    struct Case {
        Op op;
        int in[3];
        int out[3];
    } cases[] = {
        {&LxImageProcessor::RGBtoYUV, {255, 255, 255}, {255, 128, 128}},
        {&LxImageProcessor::RGBtoYUV, {0, 0, 0}, {0, 128, 128}},
        {&LxImageProcessor::RGBtoYUV, {255, 0, 0}, {76, -1, 255}},
        {&LxImageProcessor::YUVtoRGB, {0, 128, 128}, {0, 0, 0}},
        {&LxImageProcessor::YUVtoRGB, {255, 128, 128}, {255, 255, 255}},
        {&LxImageProcessor::YUVtoRGB, {128, 0, 255}, {255, -1, 0}},
        {&LxImageProcessor::RGBtoHSV, {255, 0, 0}, {0, 255, 255}},
        {&LxImageProcessor::RGBtoHSV, {90, 90, 90}, {0, 0, 90}},
        {&LxImageProcessor::RGBtoHLS, {255, 255, 255}, {0, 255, 0}},
        {&LxImageProcessor::RGBtoLUV, {0, 0, 0}, {0, 97, 136}},
        {&LxImageProcessor::LUVtoRGB, {0, 40, 220}, {0, 0, 0}},
    };
    for (const Case& k : cases) {
        for (int channels : {3, 4}) {
            // Samples 0-2 take the case's input. A fourth channel is filled with 200 and must come
            // out unchanged.
            auto image = makeImage(3, 2, channels, [&](int, int, int c) { return c < 3 ? k.in[c] : 200; });
            ASSERT_EQ((facade().*k.op)(image.get(), nullptr), 0);
            for (int c = 0; c < 3; ++c)
                if (k.out[c] >= 0) {
                    EXPECT_EQ(at(*image, 2, 1, c), k.out[c]) << k.in[0] << "," << k.in[1] << "," << k.in[2] << " c" << c;
                }
            if (channels == 4) {
                EXPECT_EQ(at(*image, 2, 1, 3), 200);
            }
        }
    }
}

// Every conversion is tried against every bad-argument case. Each refusal must return the case's
// code, record the conversion's own name and leave the bytes of both source and dst untouched.
TEST(ColourConversions, RefusedCallsLeaveImagesAndNameTheOperation) {
    struct Case {
        const char* what;
        int roi[4];
        int srcChannels;
        int dstW, dstH, dstChannels; // dstW 0: no dst
        // Expected return: 8 in the channel-count cases and 5 in the geometry cases. In the
        // huge-ROI case x plus width exceeds the int range, and it must still come out as 5.
        int code;
    } cases[] = {
        {"one-channel source", {0, 0, 6, 4}, 1, 0, 0, 0, 8},
        {"two-channel source", {0, 0, 6, 4}, 2, 0, 0, 0, 8},
        {"dst of another channel count", {0, 0, 6, 4}, 3, 6, 4, 4, 8},
        {"ROI wider than the image", {0, 0, 7, 4}, 3, 0, 0, 0, 5},
        {"ROI past the bottom", {2, 3, 2, 2}, 3, 0, 0, 0, 5},
        {"negative ROI origin", {-1, 0, 3, 3}, 3, 0, 0, 0, 5},
        {"dst smaller than the ROI", {1, 1, 4, 3}, 3, 4, 2, 3, 5},
        {"huge ROI", {0x7ffffff0, 0, 0x7ffffff0, 4}, 3, 0, 0, 0, 5},
    };
    for (const Conversion& conv : kConversions) {
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(conv.name) + ": " + k.what);
            // A six by four source in the case's channel count; the table's ROIs are judged
            // against this size.
            auto src = pattern(6, 4, k.srcChannels);
            setRoi(*src, k.roi[0], k.roi[1], k.roi[2], k.roi[3]);
            const std::vector<uint8_t> before = bytes(*src);
            std::unique_ptr<LxImage> dst;
            // A zero dstW leaves dst null, so the call converts in place and only the source is
            // checked.
            if (k.dstW)
                dst = uniform(k.dstW, k.dstH, k.dstChannels, 9);
            const std::vector<uint8_t> dstBefore = dst ? bytes(*dst) : std::vector<uint8_t>();
            EXPECT_EQ((facade().*conv.op)(src.get(), dst.get()), k.code);
            // record() holds the last failure; its function must be exactly the table's name
            // string.
            EXPECT_EQ(record().function, QString::fromLatin1(conv.name));
            EXPECT_EQ(bytes(*src), before);
            if (dst) {
                EXPECT_EQ(bytes(*dst), dstBefore);
            }
        }
        // A default-constructed image is refused with 6 whether it is passed as source or as dst.
        // A null source is refused with 7.
        LxImage empty;
        EXPECT_EQ((facade().*conv.op)(nullptr, nullptr), 7);
        EXPECT_EQ((facade().*conv.op)(&empty, nullptr), 6);
        auto src = pattern(6, 4, 3);
        EXPECT_EQ((facade().*conv.op)(src.get(), &empty), 6);
    }
}

TEST(ColourGrey, InPlaceGivesOneChannelImageOfTheSameSize) {
    for (int channels : {3, 4}) {
        SCOPED_TRACE(channels);
        // Channel 0 alternates 0 and 255 by column, and the other channels rise by 40 per row, so
        // the expected grey depends on both x and y.
        auto src = makeImage(5, 3, channels, [](int x, int y, int c) { return c == 0 ? 255 * (x & 1) : 40 * y; });
        // A partial ROI still turns the whole image grey: every pixel changes layout.
        setRoi(*src, 1, 1, 2, 2);
        ASSERT_EQ(facade().RGBtoGrayscale(src.get(), nullptr), 0);
        EXPECT_EQ(src->channels, 1);
        EXPECT_EQ(src->width, 5);
        EXPECT_EQ(src->height, 3);
        // Five one-byte pixels get a row step of 8, so rows of the grey buffer carry padding. The
        // ROI is kept as it was.
        EXPECT_EQ(src->step, 8);
        EXPECT_EQ(src->roi.x, 1);
        EXPECT_EQ(src->roi.width, 2);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                const int r = 255 * (x & 1), g = 40 * y, b = 40 * y;
                // Fixed-point weights summing to 4096, with 2048 added to round. For x = 1, y = 0
                // that gives (1225 * 255 + 2048) >> 12 = 76.
                EXPECT_EQ(at(*src, x, y), (1225 * r + 2404 * g + 467 * b + 2048) >> 12) << x << "," << y;
            }
    }
}

TEST(ColourGrey, DstTakesTheRegionAndMustHaveOneChannel) {
    auto src = uniform(6, 4, 3, 255);
    setRoi(*src, 3, 2, 3, 2);
    auto dst = uniform(3, 2, 1, 0);
    // The 3x2 ROI at (3, 2) is written at dst's origin, so dst (2, 1) is white source pixel (5, 3)
    // and reads 255. The source keeps its three channels.
    ASSERT_EQ(facade().RGBtoGrayscale(src.get(), dst.get()), 0);
    EXPECT_EQ(at(*dst, 2, 1), 255);
    EXPECT_EQ(src->channels, 3);

    auto rgbDst = uniform(3, 2, 3, 7);
    const std::vector<uint8_t> before = bytes(*rgbDst);
    // A three-channel dst is refused with 8 and left unchanged. A dst narrower than the ROI gets
    // 5.
    EXPECT_EQ(facade().RGBtoGrayscale(src.get(), rgbDst.get()), 8);
    EXPECT_EQ(record().function, QString("RGBtoGrayscale"));
    EXPECT_EQ(bytes(*rgbDst), before);
    auto small = uniform(2, 2, 1, 7);
    EXPECT_EQ(facade().RGBtoGrayscale(src.get(), small.get()), 5);
    auto grey = uniform(6, 4, 1, 7);
    // An already grey source is refused in place with 8. A ROI one row taller than the image gets
    // 5 and leaves the source with three channels.
    EXPECT_EQ(facade().RGBtoGrayscale(grey.get(), nullptr), 8);
    setRoi(*src, 0, 0, 6, 5);
    EXPECT_EQ(facade().RGBtoGrayscale(src.get(), nullptr), 5);
    EXPECT_EQ(src->channels, 3);
}

TEST(ColourSwapRB, TwiceRestoresAndAlphaStays) {
    for (int channels : {3, 4}) {
        for (bool wholeRoi : {true, false}) {
            SCOPED_TRACE(std::to_string(channels) + (wholeRoi ? " whole" : " partial"));
            auto src = pattern(7, 4, channels, 3);
            if (!wholeRoi)
                setRoi(*src, 1, 1, 5, 2);
            const LxImage original(*src);
            // In place, only the ROI's samples 0 and 2 trade places. Outside the ROI, and in a
            // fourth channel, pixels stay as they were.
            ASSERT_EQ(facade().swapRB(src.get(), nullptr), 0);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 7; ++x) {
                    std::vector<int> expected = pixel(original, x, y);
                    if (insideRoi(*src, x, y))
                        std::swap(expected[0], expected[2]);
                    EXPECT_EQ(pixel(*src, x, y), expected) << x << "," << y;
                }
            // A second swap undoes the first, so the whole buffer must equal the original again.
            ASSERT_EQ(facade().swapRB(src.get(), nullptr), 0);
            EXPECT_EQ(bytes(*src), bytes(original));
        }
    }
}

TEST(ColourSwapRB, IntoDstAndErrors) {
    auto src = pattern(5, 3, 4, 8);
    setRoi(*src, 1, 0, 3, 2);
    auto dst = uniform(3, 2, 4, 99);
    ASSERT_EQ(facade().swapRB(src.get(), dst.get()), 0);
    // dst (2, 1) takes source pixel (3, 1), which is the ROI origin (1, 0) plus (2, 1), with
    // samples 0 and 2 swapped. dst's fourth sample keeps its fill of 99.
    EXPECT_EQ(pixel(*dst, 2, 1), (std::vector<int>{at(*src, 3, 1, 2), at(*src, 3, 1, 1), at(*src, 3, 1, 0), 99}));

    auto threeChannels = uniform(3, 2, 3, 0);
    // A three-channel dst against a four-channel source is refused with 8 and recorded as SwapRB.
    // A grey source is refused as well, and a ROI from column 4 with width 2 runs past the
    // five-column image, giving 5.
    EXPECT_EQ(facade().swapRB(src.get(), threeChannels.get()), 8);
    EXPECT_EQ(record().function, QString("SwapRB"));
    auto grey = uniform(3, 2, 1, 0);
    EXPECT_EQ(facade().swapRB(grey.get(), nullptr), 8);
    setRoi(*src, 4, 0, 2, 1);
    EXPECT_EQ(facade().swapRB(src.get(), nullptr), 5);
}

TEST(ColourTwist, MatrixPassesUnchangedAndRoundsToEven) {
    for (int channels : {3, 4}) {
        SCOPED_TRACE(channels);
        // Sample c of column x holds x + 1 + c, and a fourth channel holds 77. Each matrix row is
        // three coefficients followed by an offset: rows 0 and 1 copy their sample and add 0.5,
        // and row 2 sets channel 2 to the constant 10.
        auto src = makeImage(4, 2, channels, [](int x, int, int c) { return c == 3 ? 77 : x + 1 + c; });
        float twist[3][4] = {{1, 0, 0, 0.5f}, {0, 1, 0, 0.5f}, {0, 0, 0, 10}};
        auto dst = uniform(4, 2, channels, 0);
        // dst is computed first, from the unchanged source. The in-place call then overwrites the
        // source, and both results are checked alike.
        ASSERT_EQ(facade().colorTwist(src.get(), twist, dst.get()), 0);
        ASSERT_EQ(facade().colorTwist(src.get(), twist, nullptr), 0);
        for (const LxImage* out : {dst.get(), src.get()}) {
            EXPECT_EQ(at(*out, 1, 0, 0), 2); // 2.5 ties to even
            EXPECT_EQ(at(*out, 2, 0, 0), 4); // 3.5
            EXPECT_EQ(at(*out, 0, 1, 1), 2); // 2.5
            EXPECT_EQ(at(*out, 3, 1, 2), 10);
        }
        // The fourth sample is not part of the matrix: in place it keeps 77, and in dst it keeps
        // the 0 it was filled with.
        if (channels == 4) {
            EXPECT_EQ(at(*src, 3, 1, 3), 77);
            EXPECT_EQ(at(*dst, 3, 1, 3), 0);
        }
    }
    auto src = uniform(2, 2, 3, 1);
    // A null matrix is refused with 4; the record names colorTwist() and holds ippStsNullPtrErr as
    // the cause.
    EXPECT_EQ(facade().colorTwist(src.get(), nullptr, nullptr), 4);
    EXPECT_EQ(record().function, QString("colorTwist()"));
    EXPECT_EQ(record().cause, ippStsNullPtrErr);
}

TEST(ColourYUV422, DecodesTheRegionIntoThreeChannels) {
    // Pairs Y0 U Y1 V: grey (U = V = 128) with rising Y.
    auto src = makeImage(6, 2, 2, [](int x, int y, int c) { return c == 1 ? 128 : 20 * x + 100 * y; });
    // The ROI from column 2, four pixels wide, starts on a pair boundary. Its decoded pixel (x, y)
    // is grey at level 20 * (x + 2) + 100 * y.
    setRoi(*src, 2, 0, 4, 2);
    // dst is larger than the region in both directions. Pixels beyond the 4x2 result keep the fill
    // value 1, as (4, 0) shows.
    auto dst = uniform(5, 3, 3, 1);
    ASSERT_EQ(facade().YUV422toRGB(src.get(), dst.get()), 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(pixel(*dst, x, y), std::vector<int>(3, 20 * (x + 2) + 100 * y)) << x << "," << y;
    EXPECT_EQ(at(*dst, 4, 0), 1);

    auto grey = uniform(4, 2, 1, 1);
    // A one-channel dst, and a three-channel image given as source, are each refused with 8. A dst
    // three pixels wide for a four-wide region gets 5, and a null dst gets 7.
    EXPECT_EQ(facade().YUV422toRGB(src.get(), grey.get()), 8);
    EXPECT_EQ(facade().YUV422toRGB(dst.get(), dst.get()), 8);
    auto small = uniform(3, 2, 3, 1);
    EXPECT_EQ(facade().YUV422toRGB(src.get(), small.get()), 5);
    EXPECT_EQ(record().function, QString("YUV422toRGB"));
    EXPECT_EQ(facade().YUV422toRGB(src.get(), nullptr), 7);
}

// Every width, odd ones included: planes packed as a camera delivers them, in a buffer of
// exactly the planes' size (the sanitizer build catches a read past it).
TEST(ColourYUV420, DecodesEveryWidthFromAnExactBuffer) {
    // Widths and heights include odd values. For 5 x 3 the frame holds 15 luma bytes and two 2 x 1
    // chroma planes, 19 bytes in all.
    for (int w : {2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 16}) {
        for (int h : {2, 3, 4}) {
            SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
            const int w2 = w / 2, h2 = h / 2;
            // The frame is exactly the Y, U and V planes back to back. Each chroma plane is w / 2
            // by h / 2, with truncating division.
            std::vector<uint8_t> frame(size_t(w * h + 2 * w2 * h2));
            for (size_t i = 0; i < frame.size(); ++i)
                frame[i] = uint8_t(i * 29 + 7);
            const uint8_t* Y = frame.data();
            const uint8_t* U = Y + w * h;
            const uint8_t* V = U + w2 * h2;
            auto dst = uniform(w, h, 3, 0xEE);
            // An odd width or height still decodes but returns 3, with ippStsDoubleSize as the
            // cause. The pixels below are checked in both cases.
            const int code = facade().YUV420toRGB(frame.data(), uint(frame.size()), dst.get());
            const bool odd = (w | h) & 1;
            ASSERT_EQ(code, odd ? 3 : 0);
            if (odd) {
                EXPECT_EQ(record().function, QString("YUV420toRGB()"));
                EXPECT_EQ(record().cause, ippStsDoubleSize);
            }
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // Only the even-sized block of 2 * w2 by 2 * h2 pixels is decoded. For 5 x 3
                    // that is columns 0-3 of rows 0-1, while column 4 and row 2 keep 0xEE.
                    const bool block = x < 2 * w2 && y < 2 * h2;
                    // Each pixel combines its own luma with the chroma of its 2x2 block, found at
                    // index (y / 2) * w2 + x / 2, and runs them through the three-channel YUV
                    // primitive.
                    const std::vector<int> expected =
                        block ? convertOne(ippiYUVToRGB_8u_C3R, Y[y * w + x], U[(y / 2) * w2 + x / 2], V[(y / 2) * w2 + x / 2])
                              : std::vector<int>(3, 0xEE);
                    EXPECT_EQ(pixel(*dst, x, y), expected) << x << "," << y;
                }
        }
    }
}

TEST(ColourYUV420, RefusesShortBuffersAndOtherLayouts) {
    // The exact size for 8 x 4: 32 luma bytes plus two 4 x 2 chroma planes, 48 bytes, all set to
    // 128.
    std::vector<uint8_t> frame(8 * 4 + 2 * 4 * 2, 128);
    auto dst = uniform(8, 4, 3, 0xEE);
    const std::vector<uint8_t> before = bytes(*dst);
    // A buffer one byte short is refused with 5 and a null frame with 7; neither touches dst.
    EXPECT_EQ(facade().YUV420toRGB(frame.data(), uint(frame.size() - 1), dst.get()), 5);
    EXPECT_EQ(record().function, QString("YUV420toRGB"));
    EXPECT_EQ(facade().YUV420toRGB(nullptr, uint(frame.size()), dst.get()), 7);
    EXPECT_EQ(bytes(*dst), before);
    auto rgba = uniform(8, 4, 4, 0);
    // A four-channel dst is refused with 8, a one-row dst gets 5 and a null dst gets 7.
    EXPECT_EQ(facade().YUV420toRGB(frame.data(), uint(frame.size()), rgba.get()), 8);
    auto line = uniform(8, 1, 3, 0);
    EXPECT_EQ(facade().YUV420toRGB(frame.data(), uint(frame.size()), line.get()), 5);
    EXPECT_EQ(facade().YUV420toRGB(frame.data(), uint(frame.size()), nullptr), 7);
    // A longer buffer is fine: only the planes are read.
    EXPECT_EQ(facade().YUV420toRGB(frame.data(), uint(frame.size() + 100), dst.get()), 0);
    // Y, U and V all at 128 decode to mid grey in every channel.
    EXPECT_EQ(pixel(*dst, 7, 3), (std::vector<int>{128, 128, 128}));
}

TEST(ColourPixel, CalcLUVAndCalcRGBMatchThePrimitives) {
    // The outputs start at 1, so a call that wrote nothing would fail the cases that expect zeros.
    uchar l = 1, u = 1, v = 1;
    ASSERT_EQ(facade().calcLUV(255, 255, 255, l, u, v), 0);
    EXPECT_EQ((std::vector<int>{l, u, v}), convertOne(ippiRGBToLUV_8u_C3R, 255, 255, 255));
    EXPECT_EQ(l, 255);
    ASSERT_EQ(facade().calcLUV(0, 0, 0, l, u, v), 0);
    EXPECT_EQ((std::vector<int>{l, u, v}), (std::vector<int>{0, 97, 136}));
    uchar r = 1, g = 1, b = 1;
    ASSERT_EQ(facade().calcRGB(0, 40, 220, r, g, b), 0);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{0, 0, 0}));
    ASSERT_EQ(facade().calcRGB(200, 90, 150, r, g, b), 0);
    EXPECT_EQ((std::vector<int>{r, g, b}), convertOne(ippiLUVToRGB_8u_C3R, 200, 90, 150));
}

TEST(ColourChannelNum, EveryPairOfLayouts) {
    const int counts[] = {1, 3, 4};
    for (int from : counts) {
        for (int to : counts) {
            SCOPED_TRACE(std::to_string(from) + " -> " + std::to_string(to));
            auto src = pattern(5, 3, from, 1);
            setRoi(*src, 1, 1, 2, 1); // ignored: whole images
            auto dst = uniform(5, 3, to, 66);
            ASSERT_EQ(facade().convertChannelNum(src.get(), dst.get()), 0);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 5; ++x) {
                    const std::vector<int> s = pixel(*src, x, y);
                    std::vector<int> expected;
                    // To one channel: a grey source is copied, and colour is weighted as in
                    // RGBtoGrayscale. From grey to colour the sample is repeated; colour to colour
                    // keeps samples 0-2.
                    if (to == 1)
                        expected = {from == 1 ? s[0] : (1225 * s[0] + 2404 * s[1] + 467 * s[2] + 2048) >> 12};
                    else if (from == 1)
                        expected = {s[0], s[0], s[0]};
                    else
                        expected = {s[0], s[1], s[2]};
                    // In a four-channel dst, alpha comes from a four-channel source; otherwise dst
                    // keeps its 66, unlike the in-place form below, which writes 255.
                    if (to == 4)
                        expected.push_back(from == 4 ? s[3] : 66);
                    EXPECT_EQ(pixel(*dst, x, y), expected) << x << "," << y;
                }
        }
    }
    auto a = uniform(5, 3, 3, 1);
    auto twoChannels = uniform(5, 3, 2, 1);
    auto wider = uniform(6, 3, 3, 1);
    // Two channels on either side are refused with 8, a dst of another size with 5 and a null dst
    // with 7. The cast selects the overload that takes an image rather than a channel count.
    EXPECT_EQ(facade().convertChannelNum(a.get(), twoChannels.get()), 8);
    EXPECT_EQ(facade().convertChannelNum(twoChannels.get(), a.get()), 8);
    EXPECT_EQ(facade().convertChannelNum(a.get(), wider.get()), 5);
    EXPECT_EQ(record().function, QString("convertChannelNum"));
    EXPECT_EQ(facade().convertChannelNum(a.get(), static_cast<LxImage*>(nullptr)), 7);
}

TEST(ColourChannelNum, InPlaceAddsOpaqueAlphaOrKeepsTheImage) {
    auto grey = pattern(5, 2, 1, 4);
    const LxImage greyBefore(*grey);
    // Five grey pixels become four-channel. The row step is exactly 5 * 4 = 20, and every pixel is
    // the grey level repeated three times with alpha 255.
    ASSERT_EQ(facade().convertChannelNum(grey.get(), 4), 0);
    EXPECT_EQ(grey->channels, 4);
    EXPECT_EQ(grey->step, 20);
    for (int x = 0; x < 5; ++x) {
        const int g = at(greyBefore, x, 1);
        EXPECT_EQ(pixel(*grey, x, 1), (std::vector<int>{g, g, g, 255}));
    }

    auto rgb = pattern(3, 2, 3, 5);
    const LxImage rgbBefore(*rgb);
    // RGB to four channels appends alpha 255. Going back to three must restore the original
    // pixels, compared without row padding because the buffer is new.
    ASSERT_EQ(facade().convertChannelNum(rgb.get(), 4), 0);
    EXPECT_EQ(pixel(*rgb, 2, 1),
              (std::vector<int>{at(rgbBefore, 2, 1, 0), at(rgbBefore, 2, 1, 1), at(rgbBefore, 2, 1, 2), 255}));
    ASSERT_EQ(facade().convertChannelNum(rgb.get(), 3), 0);
    EXPECT_EQ(pixelBytes(*rgb), pixelBytes(rgbBefore));

    // Same count: nothing to do. Unsupported counts: the image keeps its pixels.
    const uchar* buffer = rgb->data;
    // Asking for the current count returns 0 without replacing the data buffer.
    EXPECT_EQ(facade().convertChannelNum(rgb.get(), 3), 0);
    EXPECT_EQ(rgb->data, buffer);
    // The counts 2, 0, 5 and -1 are refused with 8 and leave the buffer, the channel count and the
    // pixels as they were.
    for (int channels : {2, 0, 5, -1}) {
        EXPECT_EQ(facade().convertChannelNum(rgb.get(), channels), 8) << channels;
        EXPECT_EQ(rgb->data, buffer);
        EXPECT_EQ(rgb->channels, 3);
        EXPECT_EQ(pixelBytes(*rgb), pixelBytes(rgbBefore));
    }
    auto two = uniform(3, 2, 2, 1);
    // A two-channel image is refused as a source too, and a null image gets 7.
    EXPECT_EQ(facade().convertChannelNum(two.get(), 3), 8);
    EXPECT_EQ(facade().convertChannelNum(static_cast<LxImage*>(nullptr), 3), 7);
}

TEST(ColourCopyChannel, EveryPairOfLayouts) {
    const int counts[] = {1, 3, 4};
    for (int from : counts) {
        for (int to : counts) {
            // The last source channel goes to channel 0 of a grey dst, or to channel 1 otherwise,
            // so every pair of layouts gets exercised.
            const int srcChannel = from - 1;
            const int dstChannel = to == 1 ? 0 : 1;
            SCOPED_TRACE(std::to_string(from) + " -> " + std::to_string(to));
            auto src = pattern(6, 4, from, 2);
            // The 4x2 ROI at (1, 2) is placed at dst's origin. dst is 5x3, so column 4, row 2 and
            // every other channel must keep 66.
            setRoi(*src, 1, 2, 4, 2);
            auto dst = uniform(5, 3, to, 66);
            ASSERT_EQ(facade().copyChannel(src.get(), srcChannel, dst.get(), dstChannel), 0);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 5; ++x)
                    for (int c = 0; c < to; ++c) {
                        const bool copied = c == dstChannel && x < 4 && y < 2;
                        EXPECT_EQ(at(*dst, x, y, c), copied ? at(*src, x + 1, y + 2, srcChannel) : 66)
                            << x << "," << y << "," << c;
                    }
        }
    }
}

TEST(ColourCopyChannel, RegionBeyondTheSourceIsBlack) {
    auto src = pattern(4, 4, 3, 6);
    setRoi(*src, -2, 1, 4, 4); // covers source columns 0-1, rows 1-3
    auto dst = uniform(4, 4, 4, 66);
    // Source channel 2 goes to dst channel 3. The ROI's two columns left of the image map to dst
    // columns 0-1, and its fourth row, source row 4, lies below the image. Channel 3 therefore
    // changes only where x >= 2 and y < 3, while the test expects 0 in channels 0-2 of every dst
    // pixel.
    ASSERT_EQ(facade().copyChannel(src.get(), 2, dst.get(), 3), 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const bool copied = x >= 2 && y < 3;
            EXPECT_EQ(pixel(*dst, x, y), (std::vector<int>{0, 0, 0, copied ? at(*src, x - 2, y + 1, 2) : 66}))
                << x << "," << y;
        }
}

// Refusals are checked against a snapshot of dst's bytes taken before the call, and each must
// record copyChannel as the function.
TEST(ColourCopyChannel, RefusedBeforeAnyPixelChanges) {
    struct Case {
        const char* what;
        int srcChannels, srcChannel, dstChannels, dstChannel;
        int roi[4];
        int dstW;
        // Expected return: 8 for a bad channel index or channel count, 5 when dst is too narrow
        // for the region.
        int code;
    } cases[] = {
        {"source channel past the end", 3, 3, 3, 0, {0, 0, 4, 4}, 4, 8},
        {"negative source channel", 3, -1, 3, 0, {0, 0, 4, 4}, 4, 8},
        {"destination channel past the end", 3, 0, 1, 1, {0, 0, 4, 4}, 4, 8},
        {"two-channel source", 2, 0, 3, 0, {-1, 0, 4, 4}, 4, 8},
        {"two-channel destination", 3, 0, 2, 0, {-1, 0, 4, 4}, 4, 8},
        {"dst narrower than the region", 3, 0, 3, 0, {0, 0, 4, 4}, 3, 5},
        {"dst narrower than the placed region", 3, 0, 3, 0, {-2, 0, 5, 4}, 4, 5},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A 4x4 source in the case's channel count, and a dst four rows high in the case's width,
        // filled with 66.
        auto src = pattern(4, 4, k.srcChannels);
        setRoi(*src, k.roi[0], k.roi[1], k.roi[2], k.roi[3]);
        auto dst = uniform(k.dstW, 4, k.dstChannels, 66);
        const std::vector<uint8_t> before = bytes(*dst);
        EXPECT_EQ(facade().copyChannel(src.get(), k.srcChannel, dst.get(), k.dstChannel), k.code);
        EXPECT_EQ(record().function, QString("copyChannel"));
        EXPECT_EQ(bytes(*dst), before);
    }
}

TEST(ColourCopyChannel, SameImageOnBothSides) {
    auto image = pattern(5, 3, 3, 9);
    const LxImage before(*image);
    setRoi(*image, 1, 0, 4, 3);
    // Channel 0 of the ROI starting at column 1 is written into channel 2 at the image origin, so
    // pixel (x, y) takes the old channel 0 of (x + 1, y). The channel written is not the channel
    // copied.
    ASSERT_EQ(facade().copyChannel(image.get(), 0, image.get(), 2), 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(at(*image, x, y, 2), at(before, x + 1, y, 0)) << x << "," << y;
    // Column 4 lies outside the four-wide placed region, so its channel 2 is unchanged.
    EXPECT_EQ(at(*image, 4, 2, 2), at(before, 4, 2, 2));
}

// Pixel-wise facade operations: mappings, in-place targets, temporaries, regions and errors.
#include "pixel_fixture.h"

#include <cstdlib>
#include <string>

using namespace pixtest;

namespace {

// 16 x 16 grey ramp holding every sample value once.
std::unique_ptr<LxImage> ramp(int channels = 1) {
    // 256 pixels with channel 0 equal to y * 16 + x, so every value 0..255 occurs once; other
    // channels are offset by 40 each and wrap with & 255.
    return makeImage(16, 16, channels, [](int x, int y, int c) { return (y * 16 + x + c * 40) & 255; });
}

} // namespace

TEST(PixelCurves, GammaCurveLevelsAndValues) {
    int values[10];
    int levels[10];
    facade().generateGammaCurve(values, levels, 10, 1.0);
    // Levels step by 255 / 9 truncated to 28 (k * 28), with the last forced to 255. Values are 255
    // * k / 9 truncated, so the two lists part from k = 3 on (84 against 85).
    const int expectedLevels[10] = {0, 28, 56, 84, 112, 140, 168, 196, 224, 255};
    const int expectedValues[10] = {0, 28, 56, 85, 113, 141, 170, 198, 226, 255};
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(levels[k], expectedLevels[k]) << k;
        EXPECT_EQ(values[k], expectedValues[k]) << k;
    }
    facade().generateGammaCurve(values, levels, 10, 2.0);
    EXPECT_EQ(values[1], 85); // sqrt(1/9) * 255
}

TEST(PixelCurves, LutWithGammaOneIsNearlyIdentityAndGammaTwoBrightens) {
    auto src = ramp();
    LxImage dst(16, 16, 1);
    ASSERT_EQ(facade().lut(src.get(), 1.0, &dst), 0);
    for (int i = 0; i < 256; ++i)
        EXPECT_LE(std::abs(at(dst, i % 16, i / 16) - i), 2) << i;
    EXPECT_EQ(at(dst, 0, 0), 0);
    EXPECT_EQ(at(dst, 15, 15), 255);
    ASSERT_EQ(facade().lut(src.get(), 2.0, nullptr), 0);
    for (int i = 0; i < 256; ++i)
        EXPECT_GE(at(*src, i % 16, i / 16), i) << i;
    EXPECT_GT(at(*src, 0, 8), 128 + 32) << "mid grey must brighten (about 180)";
}

TEST(PixelCurves, ContrastStretchesBetweenLowAndHigh) {
    for (int channels : {1, 3, 4}) {
        SCOPED_TRACE(channels);
        // With four channels, the fourth holds 77 and must come through unchanged.
        auto src = makeImage(4, 1, channels, [](int x, int, int c) {
            const int v[4] = {50, 200, 110, 20};
            return c == 3 ? 77 : v[x];
        });
        int low[3] = {50, 50, 50};
        int high[3] = {200, 200, 200};
        ASSERT_EQ(facade().contrast(src.get(), low, high, nullptr), 0);
        // Samples below 50 go to 0 and samples above 200 go to 255; 110 maps to (110 - 50) * 255 /
        // 150 = 102.
        const int expected[4] = {0, 255, 102, 0};
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < channels; ++c)
                EXPECT_EQ(at(*src, x, 0, c), c == 3 ? 77 : expected[x]) << x << "," << c;
    }
}

TEST(PixelCurves, ContrastUsesEachChannelsCurve) {
    auto src = uniform(2, 2, 3, 100);
    LxImage dst(2, 2, 3);
    int low[3] = {100, 0, 150};
    int high[3] = {200, 100, 250};
    // Each channel has its own low and high: 100 is at the low end of the first (0), at the high
    // end of the second (255), and below the low of the third (0).
    ASSERT_EQ(facade().contrast(src.get(), low, high, &dst), 0);
    EXPECT_EQ(at(dst, 1, 1, 0), 0);
    EXPECT_EQ(at(dst, 1, 1, 1), 255);
    EXPECT_EQ(at(dst, 1, 1, 2), 0);
    // Given a destination, the source keeps its values.
    EXPECT_EQ(at(*src, 1, 1, 0), 100);
}

TEST(PixelCurves, InvertMapsToComplement) {
    auto src = ramp();
    LxImage dst(16, 16, 1);
    ASSERT_EQ(facade().invert(src.get(), &dst), 0);
    // The first call writes dst from the untouched source, and the second inverts the source
    // itself, so both end up as 255 - i.
    ASSERT_EQ(facade().invert(src.get(), nullptr), 0);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(at(dst, i % 16, i / 16), 255 - i);
        EXPECT_EQ(at(*src, i % 16, i / 16), 255 - i);
    }
}

// In place, the curves run through a temporary; whatever the ROI, the source keeps its
// fourth samples and the pixels outside the processed block (which starts at pixel 0, 0).
TEST(PixelTemporaries, CurvesInPlaceKeepAlphaAndPixelsOutsideTheBlock) {
    struct Case {
        const char* name;
        int channels;
        std::function<int(LxImage*)> run;
        std::function<int(int)> map;
    };
    // Static so that the captureless lambdas in the table can use them.
    static int low[3] = {50, 50, 50}, high[3] = {200, 200, 200};
    static double gammas[3] = {1.0, 1.0, 1.0};
    // Expected values within 2: the curves' own rounding is the primitives' business.
    const auto stretch = [](int v) { return v <= 50 ? 0 : v >= 200 ? 255 : (v - 50) * 255 / 150; };
    const auto same = [](int v) { return v; };
    const Case cases[] = {
        {"contrast4", 4, [](LxImage* s) { return facade().contrast(s, low, high, nullptr); }, stretch},
        {"lut3", 4, [](LxImage* s) { return facade().lut3(s, gammas, nullptr); }, same},
        {"lut", 1, [](LxImage* s) { return facade().lut(s, 1.0, nullptr); }, same},
        {"contrast1", 1, [](LxImage* s) { return facade().contrast(s, low, high, nullptr); }, stretch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto src = pattern(9, 7, c.channels, 3);
        const auto before = bytes(*src);
        // The ROI's origin (2, 3) is not where the work happens: the expectations take a 5 x 4
        // block from pixel (0, 0).
        setRoi(*src, 2, 3, 5, 4);
        ASSERT_EQ(c.run(src.get()), 0);
        EXPECT_EQ(src->roi.x, 2); // the ROI is not reset
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9; ++x)
                for (int ch = 0; ch < c.channels; ++ch) {
                    // The old sample is read through step, which includes the row padding.
                    const int old = before[y * src->step + x * c.channels + ch];
                    // A sample counts as in the block if it lies in the 5 x 4 block from the
                    // origin and in one of the first three channels; everything else, every fourth
                    // sample included, must be unchanged.
                    const bool inBlock = x < 5 && y < 4 && ch < 3;
                    if (!inBlock)
                        EXPECT_EQ(at(*src, x, y, ch), old) << x << "," << y << "," << ch;
                    else
                        EXPECT_LE(std::abs(at(*src, x, y, ch) - c.map(old)), 2) << x << "," << y << "," << ch;
                }
    }
}

TEST(PixelTemporaries, InvertInPlaceNeedsAWholeImageRoi) {
    auto src = pattern(8, 6, 1);
    const auto before = bytes(*src);
    setRoi(*src, 1, 1, 4, 3);
    // With a ROI smaller than the image, the in-place invert reports success but changes no byte;
    // it only resets the ROI.
    EXPECT_EQ(facade().invert(src.get(), nullptr), 0);
    EXPECT_EQ(bytes(*src), before);
    EXPECT_TRUE(roiIsWhole(*src));

    // Now, with the whole-image ROI, the call does invert, as far as the last pixel (7, 5).
    ASSERT_EQ(facade().invert(src.get(), nullptr), 0);
    EXPECT_EQ(at(*src, 7, 5), 255 - before[5 * src->step + 7]);

    LxImage dst(3, 2, 1);
    setRoi(*src, 4, 4, 2, 2);
    // A 2 x 2 ROI at (4, 4) with a 3 x 2 destination: the ROI is reset, and dst is filled from
    // source pixel (0, 0) at dst's own size.
    ASSERT_EQ(facade().invert(src.get(), &dst), 0);
    EXPECT_TRUE(roiIsWhole(*src)); // also with dst
    EXPECT_EQ(at(dst, 2, 1), 255 - at(*src, 2, 1)); // dst's ROI size from pixel (0, 0)
}

// A 7-wide temporary has the 8-wide source's 4-byte-rounded step and so its byte size; its
// never-written padding column must not land in the source.
TEST(PixelTemporaries, InvertInPlaceWithANarrowerRoiOfTheSameByteSizeKeepsTheSource) {
    auto src = pattern(8, 6, 1);
    const auto before = bytes(*src);
    // A 7 x 6 ROI at (1, 0); as in the test above, the in-place call must leave every byte as it
    // was.
    setRoi(*src, 1, 0, 7, 6);
    EXPECT_EQ(facade().invert(src.get(), nullptr), 0);
    EXPECT_EQ(bytes(*src), before);
    EXPECT_TRUE(roiIsWhole(*src));
}

// a = 200 and b = 100 in every sample; the fourth sample of the target is never written.
TEST(PixelTwoSources, ResultsAndInPlaceTargets) {
    struct Case {
        const char* name;
        // Pointer to the facade method under test; all four methods share this signature.
        int (LxImageProcessor::*op)(LxImage*, LxImage*, LxImage*);
        int expected;
        // Which source an in-place call writes: a for add and substract, b for andLgc and orLgc.
        bool intoA;
    };
    // add saturates 300 to 255, substract gives half the difference (100 / 2 = 50), and the logic
    // operations are bitwise.
    const Case cases[] = {
        {"add", &LxImageProcessor::add, 255, true},
        {"substract", &LxImageProcessor::substract, 50, true},
        {"and", &LxImageProcessor::andLgc, 200 & 100, false},
        {"or", &LxImageProcessor::orLgc, 200 | 100, false},
    };
    for (const Case& c : cases)
        for (int channels : {1, 3, 4}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(channels));
            auto a = uniform(5, 3, channels, 200);
            auto b = uniform(5, 3, channels, 100);
            LxImage dst(5, 3, channels);
            // Every dst byte is set to 9, so samples the call skips stay 9.
            for (int i = 0; i < dst.step * 3; ++i)
                dst.data[i] = 9;
            ASSERT_EQ((facade().*c.op)(a.get(), b.get(), &dst), 0);
            EXPECT_EQ(at(dst, 4, 2, 0), c.expected);
            // With four channels the fourth sample of dst keeps its 9; with one or three channels
            // the last channel holds the result.
            EXPECT_EQ(at(dst, 4, 2, channels - 1), channels == 4 ? 9 : c.expected);
            // Calls with a destination leave both sources alone.
            EXPECT_EQ(at(*a, 4, 2), 200);
            EXPECT_EQ(at(*b, 4, 2), 100);

            ASSERT_EQ((facade().*c.op)(a.get(), b.get(), nullptr), 0);
            LxImage& target = c.intoA ? *a : *b;
            LxImage& other = c.intoA ? *b : *a;
            const int otherValue = c.intoA ? 100 : 200;
            const int targetValue = c.intoA ? 200 : 100;
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 5; ++x) {
                    EXPECT_EQ(at(target, x, y, 0), c.expected);
                    // In place, the target's fourth sample keeps its own old value.
                    EXPECT_EQ(at(target, x, y, channels - 1), channels == 4 ? targetValue : c.expected);
                    EXPECT_EQ(at(other, x, y, 0), otherValue);
                }
        }
}

TEST(PixelTwoSources, SubstractOfEqualImagesIsZeroAndRoundsHalves) {
    auto a = pattern(6, 4, 3);
    auto b = pattern(6, 4, 3);
    ASSERT_EQ(facade().substract(a.get(), b.get(), nullptr), 0);
    // Only the first row's 6 * 3 = 18 bytes are checked.
    for (int i = 0; i < 6 * 3; ++i)
        EXPECT_EQ(a->data[i], 0);
    auto c = uniform(2, 2, 1, 10);
    auto d = uniform(2, 2, 1, 3);
    ASSERT_EQ(facade().substract(c.get(), d.get(), nullptr), 0);
    EXPECT_EQ(at(*c, 1, 1), 4); // 7 / 2 rounds to even
}

// The region starts at a's ROI origin in a and at the same byte offset in b; dst at (0, 0).
TEST(PixelTwoSources, RegionStartsAtTheRoiOfA) {
    auto a = pattern(7, 5, 3, 1);
    auto b = pattern(7, 5, 3, 100);
    // A 3 x 2 ROI at (2, 1) in a; both images share size and layout, so the same byte offset in b
    // is the same pixel.
    setRoi(*a, 2, 1, 3, 2);
    LxImage dst(3, 2, 3);
    ASSERT_EQ(facade().orLgc(a.get(), b.get(), &dst), 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(at(dst, x, y, c), at(*a, x + 2, y + 1, c) | at(*b, x + 2, y + 1, c));
}

TEST(PixelMulC, ScalesByValueOver255) {
    uint identity[4] = {255, 255, 255, 255};
    uint half[4] = {128, 128 + 256, 128, 128}; // only the low 8 bits count
    for (bool withAlpha : {false, true}) {
        auto src = uniform(4, 3, 4, 128);
        // A factor of 255 scales by 255 / 255, leaving 128.
        ASSERT_EQ(facade().mulC(src.get(), identity, withAlpha, nullptr), 0);
        EXPECT_EQ(at(*src, 3, 2, 0), 128);
        ASSERT_EQ(facade().mulC(src.get(), half, withAlpha, nullptr), 0);
        // 128 * 128 / 255 = 64.25, so 64.
        EXPECT_EQ(at(*src, 3, 2, 1), 64);
        // The flag decides whether the fourth sample is scaled too.
        EXPECT_EQ(at(*src, 3, 2, 3), withAlpha ? 64 : 128);
    }
    // From the source ROI origin to dst's ROI origin.
    auto src = pattern(6, 4, 1);
    auto dst = uniform(5, 5, 1, 7);
    setRoi(*src, 1, 2, 2, 2);
    setRoi(*dst, 3, 1, 2, 4);
    uint zero[4] = {0, 0, 0, 0};
    // The 2 x 2 source ROI at (1, 2) is written at the destination ROI's origin (3, 1), and the
    // destination ROI's larger 2 x 4 size does not widen it. Zero factors give 0 there, and all
    // other samples keep the prefilled 7.
    ASSERT_EQ(facade().mulC(src.get(), zero, false, dst.get()), 0);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(at(*dst, x, y), x >= 3 && y >= 1 && y < 3 ? 0 : 7) << x << "," << y;
}

TEST(PixelCopy, CopiesTheRoiAndPadsOutsideTheSourceWithBlack) {
    auto src = pattern(16, 16, 3);
    {
        LxImage dst(4, 3, 3);
        // The 4 x 3 ROI at (5, 6) lands at dst (0, 0).
        setRoi(*src, 5, 6, 4, 3);
        ASSERT_EQ(facade().copy(src.get(), &dst), 0);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                for (int c = 0; c < 3; ++c)
                    EXPECT_EQ(at(dst, x, y, c), at(*src, x + 5, y + 6, c));
    }
    {
        auto dst = uniform(20, 20, 3, 99);
        // The ROI starts 10 pixels left of and above the source, so dst (x, y) takes source (x -
        // 10, y - 10), and the part with no source pixel becomes 0 rather than keeping 99.
        setRoi(*src, -10, -10, 20, 20);
        ASSERT_EQ(facade().copy(src.get(), dst.get()), 0);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                for (int c = 0; c < 3; ++c)
                    EXPECT_EQ(at(*dst, x, y, c), x < 10 || y < 10 ? 0 : at(*src, x - 10, y - 10, c))
                        << x << "," << y;
    }
}

TEST(PixelMirror, TurnsTheBlockAtTheOrigin) {
    auto src = pattern(5, 4, 3);
    const auto before = bytes(*src);
    auto old = [&](int x, int y, int c) { return before[y * src->step + x * 3 + c]; };
    // Both gives a half turn: (x, y) takes the old (4 - x, 3 - y).
    ASSERT_EQ(facade().mirror(LxImageProcessor::Both, src.get(), nullptr), 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(at(*src, x, y, 1), old(4 - x, 3 - y, 1));

    auto img = pattern(5, 4, 1);
    const auto imgBefore = bytes(*img);
    setRoi(*img, 3, 2, 2, 2); // the 2 x 2 block at (0, 0) turns; the rest stays
    ASSERT_EQ(facade().mirror(LxImageProcessor::Both, img.get(), nullptr), 0);
    // (0, 0) now holds the old (1, 1), the opposite corner of the 2 x 2 block, found at byte step
    // + 1.
    EXPECT_EQ(at(*img, 0, 0), imgBefore[img->step + 1]);
    EXPECT_EQ(at(*img, 2, 0), imgBefore[2]);

    LxImage dst(5, 4, 1);
    setRoi(*img, 0, 0, 5, 4);
    // Vertical reverses the columns: dst (0, 3) takes (4, 3).
    ASSERT_EQ(facade().mirror(LxImageProcessor::Vertical, img.get(), &dst), 0);
    EXPECT_EQ(at(dst, 0, 3), at(*img, 4, 3));
    ASSERT_EQ(facade().mirror(LxImageProcessor::Horizontal, img.get(), &dst), 0);
    // Horizontal reverses the rows: dst (0, 3) takes (0, 0).
    EXPECT_EQ(at(dst, 0, 3), at(*img, 0, 0));
}

TEST(PixelErrors, CodesAndNames) {
    struct Case {
        const char* what;
        std::function<int()> run;
        int code;
        const char* function;
        int cause;
    };
    // Static so that the captureless lambdas can reach these images.
    static auto grey = uniform(4, 4, 1, 1);
    static auto rgb = uniform(4, 4, 3, 1);
    static auto rgb2 = uniform(4, 4, 3, 1);
    static auto two = uniform(4, 4, 2, 1);
    static auto twoSmall = uniform(3, 3, 2, 1);
    static auto row = uniform(4, 1, 1, 1);
    // A default-constructed image, which gives code 6 as either source or destination.
    static LxImage empty;
    static LxImage small(3, 3, 1);
    static double gammas[3] = {1, 1, 1};
    static int lim[3] = {0, 255, 0};
    static uint value[4] = {1, 2, 3, 4};
    // Codes in this table: 8 for an unsupported or mismatched channel count, 7 for a null image, 6
    // for an empty one, 5 for sizes, and 4 for the failing mirror primitive, the only case with a
    // cause.
    const Case cases[] = {
        {"invert rgb", [] { return facade().invert(rgb.get(), nullptr); }, 8, "invert", 0},
        {"invert null", [] { return facade().invert(nullptr, nullptr); }, 7, "invert", 0},
        {"invert empty", [] { return facade().invert(&empty, nullptr); }, 6, "invert", 0},
        {"invert empty dst", [] { return facade().invert(grey.get(), &empty); }, 6, "invert", 0},
        {"lut rgb", [] { return facade().lut(rgb.get(), 1.0, nullptr); }, 8, "lut", 0},
        {"lut3 grey", [] { return facade().lut3(grey.get(), gammas, nullptr); }, 8, "lut3", 0},
        {"lut3 null", [] { return facade().lut3(nullptr, gammas, nullptr); }, 7, "lut", 0},
        {"contrast two", [] { return facade().contrast(two.get(), lim, lim, nullptr); }, 8, "contrast", 0},
        {"mulC channels", [] { return facade().mulC(rgb.get(), value, false, grey.get()); }, 8, "mulC", 0},
        {"mulC two", [] { return facade().mulC(two.get(), value, false, nullptr); }, 8, "mulC", 0},
        {"add channels", [] { return facade().add(rgb.get(), grey.get(), nullptr); }, 8, "add", 0},
        {"add null b", [] { return facade().add(rgb.get(), nullptr, nullptr); }, 7, "add", 0},
        {"substract channels", [] { return facade().substract(grey.get(), rgb.get(), nullptr); }, 8, "substract", 0},
        {"and channels", [] { return facade().andLgc(grey.get(), rgb.get(), nullptr); }, 8, "and", 0},
        {"or channels", [] { return facade().orLgc(rgb.get(), rgb2.get(), grey.get()); }, 8, "or", 0},
        {"copy null dst", [] { return facade().copy(grey.get(), nullptr); }, 7, "copy", 0},
        {"copy channels", [] { return facade().copy(rgb.get(), grey.get()); }, 8, "copy", 0},
        {"copy size", [] { return facade().copy(grey.get(), &small); }, 5, "copy", 0},
        // The size is checked before the layout: two channels agree, the size does not.
        {"copy two size", [] { return facade().copy(two.get(), twoSmall.get()); }, 5, "copy", 0},
        {"copy two", [] { return facade().copy(two.get(), two.get()); }, 8, "copy", 0},
        {"mirror two", [] { return facade().mirror(LxImageProcessor::Both, two.get(), nullptr); }, 8, "mirror", 0},
        {"mirror one row", [] { return facade().mirror(LxImageProcessor::Horizontal, row.get(), nullptr); }, 4,
         "mirror()", -6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.run(), c.code);
        const Record r = record();
        EXPECT_EQ(r.code, c.code);
        // Names are compared exactly: andLgc records "and", a null lut3 records "lut", and the
        // primitive failure records "mirror()" with parentheses.
        EXPECT_EQ(r.function, QString::fromLatin1(c.function));
        EXPECT_EQ(r.cause, c.cause);
        // The message must be the text errorText gives for the same code.
        EXPECT_EQ(facade().getErrorObj().getMessage(), LxImageProcessor::errorText(c.code));
    }
    // A later success resets the record.
    EXPECT_EQ(facade().invert(grey.get(), nullptr), 0);
    EXPECT_EQ(record().code, 0);
}

// Regions that leave an image: code 5 and no image changed (ASan sees any stray access).
TEST(PixelErrors, RegionsOutsideAnImageAreRefusedBeforeAnyPixelChanges) {
    struct Case {
        const char* what;
        int channels;
        std::function<int(LxImage& a, LxImage& b, LxImage& small)> run;
    };
    static int low[3] = {10, 10, 10}, high[3] = {20, 20, 20};
    static double gammas[3] = {2, 2, 2};
    static uint value[4] = {3, 3, 3, 3};
    using I = LxImage&;
    // Each case fails a size check: a ROI past an edge, a negative origin, or a second source, s
    // or destination region that is too small.
    const Case cases[] = {
        {"invert roi beyond", 1, [](I a, I, I) { setRoi(a, 0, 0, 9, 6); return facade().invert(&a, nullptr); }},
        {"invert dst roi beyond src", 1, [](I a, I, I s) { setRoi(s, 0, 0, 9, 2); return facade().invert(&a, &s); }},
        {"invert dst roi beyond dst", 1, [](I a, I, I s) { setRoi(s, 0, 0, 4, 4); return facade().invert(&a, &s); }},
        {"lut roi beyond", 1, [](I a, I, I) { setRoi(a, 0, 0, 8, 7); return facade().lut(&a, 2.0, nullptr); }},
        {"lut small dst", 1, [](I a, I, I s) { return facade().lut(&a, 2.0, &s); }},
        {"lut3 small dst", 3, [](I a, I, I s) { return facade().lut3(&a, gammas, &s); }},
        {"contrast small dst", 4, [](I a, I, I s) { return facade().contrast(&a, low, high, &s); }},
        {"contrast roi beyond", 3, [](I a, I, I) { setRoi(a, 0, 0, 8, 9); return facade().contrast(&a, low, high, nullptr); }},
        {"mulC negative origin", 3, [](I a, I, I) { setRoi(a, -1, 0, 2, 2); return facade().mulC(&a, value, false, nullptr); }},
        {"mulC roi beyond", 4, [](I a, I, I) { setRoi(a, 7, 0, 2, 2); return facade().mulC(&a, value, true, nullptr); }},
        {"mulC dst too small", 1, [](I a, I, I s) { setRoi(s, 1, 1, 2, 1); return facade().mulC(&a, value, false, &s); }},
        {"add roi beyond a", 3, [](I a, I b, I) { setRoi(a, 0, 5, 8, 2); return facade().add(&a, &b, nullptr); }},
        {"add b too small", 3, [](I a, I, I s) { return facade().add(&a, &s, nullptr); }},
        {"add dst too small", 1, [](I a, I b, I s) { return facade().add(&a, &b, &s); }},
        {"substract b too small", 4, [](I a, I, I s) { return facade().substract(&a, &s, nullptr); }},
        {"and b too small", 1, [](I a, I, I s) { return facade().andLgc(&a, &s, nullptr); }},
        {"or b too small", 3, [](I a, I, I s) { setRoi(a, 2, 1, 2, 2); return facade().orLgc(&a, &s, nullptr); }},
        {"or dst too small", 3, [](I a, I b, I s) { return facade().orLgc(&a, &b, &s); }},
        {"copy dst roi beyond dst", 3, [](I a, I, I s) {
             // The copy source's ROI may start outside the source, as the padding test shows, so
             // here it is the 3 x 3 ROI on the 3 x 2 s that fails.
             setRoi(a, -1, -1, 3, 2);
             setRoi(s, 0, 0, 3, 3);
             return facade().copy(&a, &s);
         }},
        {"mirror dst roi beyond src", 1, [](I a, I, I s) { setRoi(s, 0, 0, 3, 7); return facade().mirror(LxImageProcessor::Both, &a, &s); }},
        {"mirror roi beyond", 4, [](I a, I, I) { setRoi(a, 0, 0, 9, 6); return facade().mirror(LxImageProcessor::Both, &a, nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // a and b are 8 x 6 and s is 3 x 2, all with the case's channel count and different seeds.
        auto a = pattern(8, 6, c.channels, 1);
        auto b = pattern(8, 6, c.channels, 2);
        auto s = pattern(3, 2, c.channels, 3);
        const auto beforeA = bytes(*a), beforeB = bytes(*b), beforeS = bytes(*s);
        // Every case must give code 5, record it, and leave the bytes of all three images as they
        // were.
        EXPECT_EQ(c.run(*a, *b, *s), 5);
        EXPECT_EQ(record().code, 5);
        EXPECT_EQ(bytes(*a), beforeA);
        EXPECT_EQ(bytes(*b), beforeB);
        EXPECT_EQ(bytes(*s), beforeS);
    }
}

// b with another step: its rows start at a's byte offset, and must still hold the region.
TEST(PixelErrors, SecondSourceWithAnotherStepMustCoverTheRegion) {
    auto a = pattern(8, 4, 1);
    auto wide = pattern(12, 4, 1, 5); // step 12: a's offset of row 1 lands at b's (8, 0)
    setRoi(*a, 0, 1, 5, 2);
    const auto before = bytes(*wide);
    // Five wide, starting at byte 8 of wide, the region would need columns 8 to 12 of a 12-wide
    // row, one past the end, so the call is refused with 5.
    EXPECT_EQ(facade().andLgc(a.get(), wide.get(), nullptr), 5);
    EXPECT_EQ(bytes(*wide), before);
    // Four wide, the region ends at column 11, wide's last, so the call goes through.
    setRoi(*a, 0, 1, 4, 2);
    ASSERT_EQ(facade().andLgc(a.get(), wide.get(), nullptr), 0);
    // andLgc writes into b: wide (8, 0) becomes the AND of its old sample and a (0, 1).
    EXPECT_EQ(at(*wide, 8, 0), before[8] & at(*a, 0, 1));
}

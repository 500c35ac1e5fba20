// Geometry, compositing and drawing operations of the facade: scale factors and centring,
// pasting with clipping and alpha, the composition rules, ramps, polygons, Bezier sampling and
// tone mapping.
#include "pixel_fixture.h"

#include "ImageProcessor/primitives.h"
#include "primitives/threshold/threshold_reference.h"

#include <FreeImage.h>

#include <QPolygon>

#include <opencv2/core/core_c.h>
#include <opencv2/imgproc/imgproc_c.h>

#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace pixtest;

namespace {

using IP = LxImageProcessor;

// An empty owner yields nullptr, which lets the alphaCombine refusals below hand the facade no dst
// simply by leaving the unique_ptr empty.
LxImage* ptr(const std::unique_ptr<LxImage>& image) { return image.get(); }

// Every pixel and sample of `image` as `expected` says, with the first difference reported.
void expectPixels(const LxImage& image, const Sample& expected, const std::string& what = "") {
    // Rows, then columns, then channels are compared; the first mismatch adds one non-fatal
    // failure and returns, so a wrong image reports a single pixel and the calling test goes on.
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            for (int c = 0; c < image.channels; ++c)
                if (at(image, x, y, c) != expected(x, y, c)) {
                    ADD_FAILURE() << what << " pixel (" << x << ", " << y << ") channel " << c << ": "
                                  << at(image, x, y, c) << ", expected " << expected(x, y, c);
                    return;
                }
}

// ---------------------------------------------------------------- resize

struct ScaleCase {
    const char* name;
    // Held as a plain int rather than the enum so that a value outside the named scale types, such
    // as 3, can be passed through IP::ScaleType.
    int type;
    double xFactor, yFactor, xShift, yShift; // what the primitive must be handed
};

} // namespace

// A 100 x 50 ROI at (10, 5) of the source into a 50 x 50 ROI at (4, 3) of the destination: the
// result equals the primitive called with the factors and shifts the scale type gives.
TEST(GeometryResize, FactorsAndCentringByScaleType) {
    // Source ROI 100 x 50, destination ROI 50 x 50. Stretch gives 50/100 = 0.5 and 50/50 = 1.0.
    // Fit takes the smaller, 0.5, so the picture is 50 x 25 and sits (50 - 25) / 2 = 12.5 rows
    // down. Fill takes the larger, 1.0, so the picture is 100 wide and sits (50 - 100) / 2 = -25
    // across. Each shift is the destination origin minus the source origin times the factor, plus
    // that centring.
    const ScaleCase cases[] = {
        {"stretch", IP::Stretch, 0.5, 1.0, 4 - 10 * 0.5, 3 - 5 * 1.0},
        {"fit: 0.5 both ways, centred down by 12.5", IP::Fit, 0.5, 0.5, 4 - 10 * 0.5, 3 - 5 * 0.5 + 12.5},
        {"fill: 1.0 both ways, centred left by 25", IP::Fill, 1.0, 1.0, 4 - 10 - 25.0, 3 - 5},
        {"any other value stretches", 3, 0.5, 1.0, 4 - 10 * 0.5, 3 - 5 * 1.0},
    };
    auto src = pattern(120, 60, 3);
    setRoi(*src, 10, 5, 100, 50);
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both the facade's destination and the reference start as all 7, so any pixel either side
        // writes outside the ROI shows up.
        auto dst = uniform(60, 60, 3, 7);
        setRoi(*dst, 4, 3, 50, 50);
        auto expected = uniform(60, 60, 3, 7);
        const IppiRect srcRoi = {10, 5, 100, 50}, dstRoi = {4, 3, 50, 50};
        int bufferBytes = 0;
        // The same channel count 3 and interpolation code 2 go to the buffer query and to the
        // resize call, so the reference matches what the facade is expected to request.
        ASSERT_EQ(ippiResizeGetBufSize(srcRoi, dstRoi, 3, 2, &bufferBytes), ippStsNoErr);
        std::vector<Ipp8u> buffer(static_cast<size_t>(bufferBytes));
        // The reference sees the whole 120 x 60 source with its step, not just the ROI block,
        // exactly as the facade is expected to hand it over.
        ASSERT_EQ(ippiResizeSqrPixel_8u_C3R(src->data, IppiSize{120, 60}, src->step, srcRoi, expected->data,
                                            expected->step, dstRoi, c.xFactor, c.yFactor, c.xShift, c.yShift, 2,
                                            buffer.data()),
                  ippStsNoErr);

        ASSERT_EQ(facade().resize(ptr(src), ptr(dst), IP::ScaleType(c.type)), 0);
        // The whole buffers are compared, padding bytes included, so the facade must match the
        // primitive byte for byte.
        EXPECT_EQ(bytes(*dst), bytes(*expected));
        // Nothing outside the destination ROI is written.
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x)
                if (x < 4 || x >= 54 || y < 3 || y >= 53) {
                    ASSERT_EQ(at(*dst, x, y, 1), 7) << x << "," << y;
                }
        // With Fit the 25-row picture fills rows 15.5 to 40.5 of the destination, so rows 3 and 52
        // lie in the untouched bands and row 28 lies inside the picture.
        if (c.type == IP::Fit) {
            EXPECT_EQ(at(*dst, 20, 3), 7) << "the band above the centred picture stays";
            EXPECT_EQ(at(*dst, 20, 52), 7) << "the band below the centred picture stays";
            EXPECT_NE(at(*dst, 20, 28), 7);
        }
        // Resize may change the source ROI while it works, but the caller's ROI must be the same
        // afterwards.
        EXPECT_EQ(src->roi.x, 10) << "the source ROI is kept";
    }
}

// Equal ROI sizes make every factor 1 and every centring shift 0, so all three scale types reduce
// to a plain copy of the 8 x 6 block at (2, 3).
TEST(GeometryResize, EqualRoisCopyTheSourceBlockExactly) {
    for (int channels : {1, 3, 4}) {
        SCOPED_TRACE(std::to_string(channels) + " channels");
        auto src = pattern(12, 12, channels, 5);
        setRoi(*src, 2, 3, 8, 6);
        auto dst = uniform(8, 6, channels, 0);
        // The same dst is reused for each type; each call must overwrite all of it, so a stale
        // result from an earlier type cannot pass.
        for (int type : {IP::Stretch, IP::Fill, IP::Fit}) {
            ASSERT_EQ(facade().resize(ptr(src), ptr(dst), IP::ScaleType(type)), 0);
            expectPixels(*dst, [&](int x, int y, int c) { return at(*src, x + 2, y + 3, c); });
        }
    }
}

// Where the source ROI leaves the source the picture is transparent black, alpha included.
TEST(GeometryResize, SourceRoiLeavingTheSourceIsPaddedTransparentBlack) {
    // Every alpha byte is set to 255 so that the transparent padding, whose alpha is 0, can be
    // told apart from real source pixels.
    auto src = pattern(10, 8, 4, 9);
    for (int i = 0; i < 10 * 8; ++i)
        src->data[(i / 10) * src->step + (i % 10) * 4 + 3] = 255;
    // The ROI starts 4 columns left of the image and runs 2 rows past its bottom: destination
    // columns 0 to 3 and rows 6 and 7 fall outside the source.
    setRoi(*src, -4, 2, 10, 8);
    auto dst = uniform(10, 8, 4, 77);
    ASSERT_EQ(facade().resize(ptr(src), ptr(dst), IP::Stretch), 0);
    expectPixels(*dst, [&](int x, int y, int c) {
        const int sx = x - 4, sy = y + 2;
        // A destination pixel maps to source (x - 4, y + 2); for example (1, 3) maps to (-3, 5),
        // which is padding and so reads 0 in all four channels.
        return sx >= 0 && sy < 8 ? at(*src, sx, sy, c) : 0;
    });
}

// Each refusal must return its code, log "resize" as the function and leave every destination byte
// unchanged.
TEST(GeometryResize, RefusalsLeaveTheDestination) {
    struct Case {
        const char* name;
        int srcChannels, dstChannels;
        LxImage::Roi srcRoi, dstRoi;
        int code;
    };
    const Case cases[] = {
        {"empty source ROI", 3, 3, {0, 0, 0, 5}, {0, 0, 6, 6}, IP::WRONG_IMAGE_SIZE},
        {"negative source ROI", 3, 3, {0, 0, 5, -1}, {0, 0, 6, 6}, IP::WRONG_IMAGE_SIZE},
        {"empty destination ROI", 3, 3, {0, 0, 5, 5}, {0, 0, 6, 0}, IP::WRONG_IMAGE_SIZE},
        {"destination ROI leaving the destination", 3, 3, {0, 0, 5, 5}, {2, 2, 6, 6}, IP::WRONG_IMAGE_SIZE},
        {"destination of another layout", 4, 3, {0, 0, 5, 5}, {0, 0, 6, 6}, IP::WRONG_CHANNEL},
        {"two channels", 2, 2, {0, 0, 5, 5}, {0, 0, 6, 6}, IP::WRONG_CHANNEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto src = pattern(8, 8, c.srcChannels);
        auto dst = uniform(6, 6, c.dstChannels, 7);
        src->roi = c.srcRoi;
        dst->roi = c.dstRoi;
        const std::vector<uint8_t> before = bytes(*dst);
        // Fit is used for every refusal; the checks on ROIs and channel layouts must run before
        // any scale type is applied.
        EXPECT_EQ(facade().resize(ptr(src), ptr(dst), IP::Fit), c.code);
        EXPECT_EQ(record().function.toStdString(), "resize");
        EXPECT_EQ(bytes(*dst), before);
    }
    auto image = uniform(4, 4, 3, 1);
    // A null pointer on either side is reported as NULL_IMAGE_POINTER.
    EXPECT_EQ(facade().resize(nullptr, ptr(image), IP::Fit), IP::NULL_IMAGE_POINTER);
    EXPECT_EQ(facade().resize(ptr(image), nullptr, IP::Fit), IP::NULL_IMAGE_POINTER);
}

// ---------------------------------------------------------------- copyTo

TEST(GeometryCopyTo, PastesTheSourceFromItsOriginClippedToTheDestination) {
    struct Case {
        int x, y;
    };
    // From (5, 3) the block lies fully inside; from (25, 24) it is cut right and below; from (-10,
    // -10) it is cut above and left; from (-19, 10) only source column 19 lands, at x = 0.
    const Case positions[] = {{-10, -10}, {5, 3}, {25, 24}, {-19, 10}, {0, 0}};
    for (int channels : {1, 3, 4})
        for (const Case& p : positions) {
            SCOPED_TRACE(std::to_string(channels) + " channels at " + std::to_string(p.x) + "," + std::to_string(p.y));
            auto src = pattern(24, 24, channels, 3);
            // The ROI gives the size only: the source is read from its pixel (0, 0).
            setRoi(*src, 4, 4, 20, 20);
            // A patterned destination, rather than a uniform one, makes a wrong offset or a stray
            // write show up as a changed pixel.
            auto dst = pattern(30, 30, channels, 100);
            const LxImage before(*dst);
            ASSERT_EQ(facade().copyTo(ptr(src), ptr(dst), p.x, p.y), 0);
            expectPixels(*dst, [&](int x, int y, int c) {
                const int sx = x - p.x, sy = y - p.y;
                // Pasted pixels come from source (x - p.x, y - p.y), starting at source pixel (0,
                // 0) and not at the ROI's origin; all others must equal the destination as it was.
                return sx >= 0 && sx < 20 && sy >= 0 && sy < 20 ? at(*src, sx, sy, c) : at(before, x, y, c);
            });
        }
}

TEST(GeometryCopyTo, RefusalsLeaveTheDestination) {
    struct Case {
        const char* name;
        int srcChannels, dstChannels;
        LxImage::Roi srcRoi;
        int x, y;
        int code, cause;
        const char* function;
    };
    // A paste that clips to nothing, whether from (40, 0) or from (-8, -8) with an 8-pixel block,
    // reaches the primitive and comes back as IPP_ERROR with ippStsSizeErr. Over-large ROIs and
    // unsupported layouts are refused earlier, with a code and no cause.
    const Case cases[] = {
        {"wholly outside the destination", 3, 3, {0, 0, 8, 8}, 40, 0, IP::IPP_ERROR, ippStsSizeErr, "copyTo"},
        {"above and left of it", 4, 3, {0, 0, 8, 8}, -8, -8, IP::IPP_ERROR, ippStsSizeErr, "copyTo"},
        {"empty source ROI", 1, 1, {0, 0, 0, 8}, 0, 0, IP::IPP_ERROR, ippStsSizeErr, "copyTo"},
        {"source ROI wider than the source", 3, 3, {0, 0, 9, 8}, 0, 0, IP::WRONG_IMAGE_SIZE, 0, "copyTo"},
        {"source ROI taller than the source", 4, 3, {0, 0, 2, 9}, 0, 0, IP::WRONG_IMAGE_SIZE, 0, "copyTo"},
        {"grey into colour", 1, 3, {0, 0, 8, 8}, 0, 0, IP::WRONG_CHANNEL, 0, "copyTo"},
        {"colour into four channels", 3, 4, {0, 0, 8, 8}, 0, 0, IP::WRONG_CHANNEL, 0, "copyTo"},
        {"two channels", 2, 2, {0, 0, 8, 8}, 0, 0, IP::WRONG_CHANNEL, 0, "copyTo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto src = pattern(8, 8, c.srcChannels);
        src->roi = c.srcRoi;
        auto dst = uniform(16, 16, c.dstChannels, 7);
        const std::vector<uint8_t> before = bytes(*dst);
        EXPECT_EQ(facade().copyTo(ptr(src), ptr(dst), c.x, c.y), c.code);
        // The record must carry the same code as the return value, plus the primitive's status as
        // cause where a primitive refused.
        const Record r = record();
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.cause, c.cause);
        EXPECT_EQ(r.function.toStdString(), c.function);
        EXPECT_EQ(bytes(*dst), before);
    }
}

// A four-channel source over a three-channel destination: alpha 0 keeps it, 255 replaces it,
// and values between follow the over rule on an opaque destination.
TEST(GeometryCopyTo, FourChannelSourceBlendsOverAThreeChannelDestination) {
    // Alpha varies by source column: fully transparent, fully opaque, roughly half, and the two
    // values one step inside the extremes.
    const int alphas[] = {0, 255, 128, 1, 254};
    // Colour values peak at 40 * 3 + 60 * 2 + 3 * 4 = 252, so none wraps past 255.
    auto src = makeImage(5, 4, 4, [&](int x, int y, int c) { return c == 3 ? alphas[x] : 40 * y + 60 * c + 3 * x; });
    auto dst = pattern(9, 9, 3, 11);
    const LxImage before(*dst);
    ASSERT_EQ(facade().copyTo(ptr(src), ptr(dst), 2, 3), 0);
    expectPixels(*dst, [&](int x, int y, int c) {
        const int sx = x - 2, sy = y - 3;
        if (sx < 0 || sx >= 5 || sy < 0 || sy >= 4)
            return at(before, x, y, c);
        // The destination has no alpha, so it enters the reference rule as opaque, 255.
        return thrref::alphaCompColour(0, at(*src, sx, sy, c), alphas[sx], at(before, x, y, c), 255);
    });
    EXPECT_EQ(at(*dst, 2, 3, 1), at(before, 2, 3, 1)) << "alpha 0";
    EXPECT_EQ(at(*dst, 3, 3, 1), at(*src, 1, 0, 1)) << "alpha 255";
}

// ---------------------------------------------------------------- alphaCombine

// Every composition type on four-channel images: b is the first operand, a the second.
TEST(GeometryAlphaCombine, CompositionRulesWithBFirst) {
    // a's alpha follows the row and b's follows the column, so the 36 pixels cover every pairing
    // of the six alphas, including 0 against 0 and 255 against 255.
    const int alphas[] = {0, 1, 77, 128, 200, 255};
    auto a = makeImage(6, 6, 4, [&](int x, int y, int c) { return c == 3 ? alphas[y] : (x * 45 + c * 70 + 9) & 255; });
    auto b = makeImage(6, 6, 4, [&](int x, int y, int c) { return c == 3 ? alphas[x] : (y * 41 + c * 33 + 200) & 255; });
    // Types 0 to 11 are all accepted; 12 is refused in the refusal test.
    for (int type = 0; type <= 11; ++type) {
        SCOPED_TRACE("type " + std::to_string(type));
        auto dst = uniform(6, 6, 4, 9);
        ASSERT_EQ(facade().alphaCombine(ptr(a), ptr(b), IP::AlphaCompType(type), ptr(dst)), 0);
        expectPixels(*dst, [&](int x, int y, int c) {
            const int aa = at(*a, x, y, 3), ab = at(*b, x, y, 3);
            // The resulting alpha depends only on the two alphas, b's first. Some rules can push
            // the reference colour past 255, so the result is expected capped at 255.
            return c == 3 ? thrref::alphaCompAlpha(type, ab, aa)
                          : std::min(thrref::alphaCompColour(type, at(*b, x, y, c), ab, at(*a, x, y, c), aa), 255);
        });
    }
}

// Three-channel inputs are opaque; the result goes to a three- or four-channel dst or back into a.
TEST(GeometryAlphaCombine, OutputsByLayout) {
    // a3 has no alpha and counts as opaque; b4's alpha rises from 0 at column 0 to 240 at column
    // 6.
    auto a3 = pattern(7, 5, 3, 1);
    auto b4 = makeImage(7, 5, 4, [](int x, int y, int c) { return c == 3 ? 40 * x : 90 + 20 * y + c; });
    // b over an opaque a.
    const auto over = [&](int x, int y, int c) {
        return thrref::alphaCompColour(0, at(*b4, x, y, c), at(*b4, x, y, 3), at(*a3, x, y, c), 255);
    };
    {
        SCOPED_TRACE("four-channel dst");
        auto dst = uniform(7, 5, 4, 3);
        ASSERT_EQ(facade().alphaCombine(ptr(a3), ptr(b4), IP::AlphaOver, ptr(dst)), 0);
        // Over an opaque a, the resulting alpha is 255 whatever b's alpha is.
        expectPixels(*dst, [&](int x, int y, int c) { return c == 3 ? 255 : over(x, y, c); });
    }
    {
        SCOPED_TRACE("three-channel dst: its ROI's size from pixel (0, 0)");
        auto dst = uniform(7, 5, 3, 3);
        // The ROI sets only the size, 4 x 3: the result goes to dst columns 0 to 3 and rows 0 to
        // 2, and the pixels at the ROI's own origin beyond that keep 3.
        setRoi(*dst, 2, 2, 4, 3);
        ASSERT_EQ(facade().alphaCombine(ptr(a3), ptr(b4), IP::AlphaOver, ptr(dst)), 0);
        expectPixels(*dst, [&](int x, int y, int c) { return x < 4 && y < 3 ? over(x, y, c) : 3; });
    }
    {
        SCOPED_TRACE("no dst, three-channel a");
        // a is a local copy here because, with no dst, the result is written back into a.
        LxImage a(*a3);
        ASSERT_EQ(facade().alphaCombine(&a, ptr(b4), IP::AlphaOver, nullptr), 0);
        expectPixels(a, over);
    }
    {
        SCOPED_TRACE("no dst, four-channel a: colour written, a's alpha kept");
        // a4's alpha falls by 30 per row, so a4 is partly transparent below row 0. With no dst the
        // colour channels are overwritten, but the alpha channel must keep these values.
        auto a4 = makeImage(7, 5, 4, [](int x, int y, int c) { return c == 3 ? 255 - 30 * y : 10 + 30 * x + c; });
        const LxImage before(*a4);
        auto b3 = pattern(7, 5, 3, 8);
        ASSERT_EQ(facade().alphaCombine(ptr(a4), ptr(b3), IP::AlphaOver, nullptr), 0);
        // An opaque b over anything is b.
        expectPixels(*a4, [&](int x, int y, int c) { return c == 3 ? at(before, x, y, 3) : at(*b3, x, y, c); });
    }
}

// The region is a's ROI size (a's whole image for three channels): smaller ROIs of b or a
// three-channel a do not leave parts of the opaque copies undefined.
TEST(GeometryAlphaCombine, RegionIsDefinedByAWhateverTheOtherRois) {
    // a4 is fully transparent across its whole 6 x 4 ROI, so the result is b wherever the region
    // reaches.
    auto a4 = makeImage(6, 4, 4, [](int x, int, int c) { return c == 3 ? 0 : 20 * x + c; });
    auto b3 = pattern(6, 4, 3, 2);
    // b3's 1 x 1 ROI is ignored: the opaque copy of b must still cover all 6 x 4 pixels and not
    // leave them undefined.
    setRoi(*b3, 0, 0, 1, 1);
    auto dst = uniform(6, 4, 4, 9);
    ASSERT_EQ(facade().alphaCombine(ptr(a4), ptr(b3), IP::AlphaOver, ptr(dst)), 0);
    expectPixels(*dst, [&](int x, int y, int c) { return c == 3 ? 255 : at(*b3, x, y, c); });

    auto a3 = pattern(6, 4, 3, 4);
    // For a three-channel a the region is the whole image, not this 2 x 2 ROI.
    setRoi(*a3, 1, 1, 2, 2);
    // b4 is all zero, alpha included, so every pixel of the result must equal a3 with alpha 255.
    auto b4 = uniform(6, 4, 4, 0); // transparent: a shows through
    ASSERT_EQ(facade().alphaCombine(ptr(a3), ptr(b4), IP::AlphaOver, ptr(dst)), 0);
    expectPixels(*dst, [&](int x, int y, int c) { return c == 3 ? 255 : at(*a3, x, y, c); });
}

TEST(GeometryAlphaCombine, RefusalsWriteNothing) {
    struct Case {
        const char* name;
        // dstChannels 0 means the case is run without a dst, so the result would go into a.
        int aChannels, bChannels, dstChannels; // 0: no dst
        int bSize, dstSize;                    // square images; a is 6 x 6
        LxImage::Roi aRoi;
        int type;
        int code, cause;
        const char* function;
    };
    // a is 6 x 6, so this ROI covers all of it; b and dst sizes are then compared against that
    // region.
    const LxImage::Roi whole = {0, 0, 6, 6};
    const Case cases[] = {
        {"two three-channel inputs", 3, 3, 0, 6, 6, whole, 0, IP::WRONG_CHANNEL, 0, "alphaCombine"},
        {"grey input", 1, 4, 0, 6, 6, whole, 0, IP::WRONG_CHANNEL, 0, "alphaCombine"},
        {"grey dst", 4, 4, 1, 6, 6, whole, 0, IP::WRONG_CHANNEL, 0, "alphaCombine"},
        {"b smaller than the region", 4, 4, 4, 5, 6, whole, 0, IP::WRONG_IMAGE_SIZE, 0, "alphaCombine"},
        {"three-channel b smaller than the region", 4, 3, 0, 5, 6, whole, 0, IP::WRONG_IMAGE_SIZE, 0,
         "alphaCombine"},
        {"a's ROI larger than a", 4, 4, 0, 8, 8, {0, 0, 7, 6}, 0, IP::WRONG_IMAGE_SIZE, 0, "alphaCombine"},
        {"three-channel a's ROI larger than a", 3, 4, 0, 8, 8, {0, 0, 6, 7}, 0, IP::WRONG_IMAGE_SIZE, 0,
         "alphaCombine"},
        {"four-channel dst smaller than the region", 4, 4, 4, 6, 5, whole, 0, IP::WRONG_IMAGE_SIZE, 0,
         "alphaCombine"},
        {"empty region", 4, 4, 4, 6, 6, {0, 0, 0, 6}, 0, IP::IPP_ERROR, ippStsSizeErr, "alphaCombine()"},
        {"unknown type, into a", 3, 4, 0, 6, 6, whole, 12, IP::IPP_ERROR, ippStsAlphaTypeErr, "alphaCombine()"},
        {"unknown type, into a three-channel dst", 4, 4, 3, 6, 6, whole, 12, IP::IPP_ERROR, ippStsAlphaTypeErr,
         "alphaCombine()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = pattern(6, 6, c.aChannels, 1);
        a->roi = c.aRoi;
        auto b = pattern(c.bSize, c.bSize, c.bChannels, 2);
        auto dst = c.dstChannels ? uniform(c.dstSize, c.dstSize, c.dstChannels, 7) : nullptr;
        // a is checked as well as dst because, with no dst, a would be the output.
        const std::vector<uint8_t> aBefore = bytes(*a);
        const std::vector<uint8_t> dstBefore = dst ? bytes(*dst) : std::vector<uint8_t>();
        EXPECT_EQ(facade().alphaCombine(ptr(a), ptr(b), IP::AlphaCompType(c.type), ptr(dst)), c.code);
        const Record r = record();
        EXPECT_EQ(r.cause, c.cause);
        EXPECT_EQ(r.function.toStdString(), c.function);
        EXPECT_EQ(bytes(*a), aBefore);
        if (dst) {
            EXPECT_EQ(bytes(*dst), dstBefore);
        }
    }
}

// ---------------------------------------------------------------- paintGradient

TEST(GeometryGradient, RampsAcrossTheRoi) {
    struct Case {
        const char* name;
        int start, end;
        IP::Direction direction;
        bool mirror;
        IP::Direction mirrorDirection;
        // Takes the ROI-relative column and row and gives the value every painted colour channel
        // must hold there.
        std::function<int(int i, int j)> value; // ROI column i, row j
    };
    const Case cases[] = {
        {"0 to 255 along 255 columns: column i is i", 0, 255, IP::Horizontal, false, IP::Vertical,
         [](int i, int) { return i; }},
        {"mirrored about the vertical axis: 254 down to 0", 0, 255, IP::Horizontal, true, IP::Vertical,
         [](int i, int) { return 254 - i; }},
        {"mirrored about the horizontal axis: unchanged columns", 0, 255, IP::Horizontal, true, IP::Horizontal,
         [](int i, int) { return i; }},
        {"down the 5 rows, falling", 200, 100, IP::Vertical, false, IP::Vertical,
         [](int, int j) { return int(std::trunc(200.0f + (-100.0f / 5) * j + 0.5f)); }},
        {"down the rows, mirrored both ways", 0, 100, IP::Vertical, true, IP::Both,
         [](int, int j) { return 20 * (4 - j); }},
        {"product of column and row", 10, 255, IP::Both, false, IP::Vertical, [](int i, int j) {
             // Computed in float to match the facade's arithmetic; for example column 100, row 2
             // gives 200 * 245 / 1275 + 10 = 48.43, which rounds to 48.
             const float f = float(i * j) * (245.0f / float(255 * 5)) + 10.0f;
             return f >= 254.5f ? 255 : int(std::trunc(f + 0.5f));
         }},
    };
    for (int channels : {1, 3, 4})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(channels) + " channels");
            auto image = uniform(260, 8, channels, 99);
            setRoi(*image, 3, 2, 255, 5);
            ASSERT_EQ(facade().paintGradient(ptr(image), uchar(c.start), uchar(c.end), c.direction, c.mirror,
                                             c.mirrorDirection),
                      0);
            expectPixels(*image, [&](int x, int y, int ch) {
                const bool inRoi = x >= 3 && x < 258 && y >= 2 && y < 7;
                // Only the first three channels inside the ROI are painted; a four-channel image
                // keeps 99 in its alpha, and for grey images ch is always 0.
                return inRoi && ch < 3 ? c.value(x - 3, y - 2) : 99;
            });
        }
}

TEST(GeometryGradient, Refusals) {
    struct Case {
        const char* name;
        int channels;
        LxImage::Roi roi;
        bool mirror;
        int code, cause;
    };
    const Case cases[] = {
        {"two channels", 2, {0, 0, 4, 4}, false, IP::WRONG_CHANNEL, 0},
        {"ROI leaving the image", 3, {2, 2, 7, 4}, false, IP::WRONG_IMAGE_SIZE, 0},
        {"ROI left of the image", 1, {-1, 0, 3, 3}, false, IP::WRONG_IMAGE_SIZE, 0},
        {"empty ROI", 3, {2, 2, 0, 4}, false, IP::IPP_ERROR, ippStsSizeErr},
        {"empty ROI, mirrored", 4, {2, 2, 4, -4}, true, IP::IPP_ERROR, ippStsSizeErr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = uniform(8, 8, c.channels, 99);
        image->roi = c.roi;
        const std::vector<uint8_t> before = bytes(*image);
        EXPECT_EQ(facade().paintGradient(ptr(image), 0, 255, IP::Horizontal, c.mirror, IP::Vertical), c.code);
        const Record r = record();
        EXPECT_EQ(r.cause, c.cause);
        EXPECT_EQ(r.function.toStdString(), "paintGradient");
        EXPECT_EQ(bytes(*image), before);
    }
}

// ---------------------------------------------------------------- paintPolygon

TEST(GeometryPolygon, FillsRelativeToTheRoiAndClipsToIt) {
    // One byte per channel, read from index ch, so grey images use 10 and three-channel images 10,
    // 20, 30.
    uchar colour[4] = {10, 20, 30, 40};
    struct Case {
        const char* name;
        QPolygon polygon;
        // Says whether ROI column i, row j must be filled; the polygon's points are taken relative
        // to the ROI's origin.
        std::function<bool(int i, int j)> inside; // ROI column i, row j
    };
    const Case cases[] = {
        {"a rectangle inside", QPolygon({QPoint(1, 2), QPoint(4, 2), QPoint(4, 6), QPoint(1, 6)}),
         [](int i, int j) { return i >= 1 && i <= 4 && j >= 2 && j <= 6; }},
        {"a rectangle over the ROI's edges", QPolygon({QPoint(-5, -5), QPoint(50, -5), QPoint(50, 3), QPoint(-5, 3)}),
         [](int, int j) { return j <= 3; }},
        {"a triangle", QPolygon({QPoint(0, 0), QPoint(8, 0), QPoint(0, 8)}),
         [](int i, int j) { return i + j <= 8; }},
    };
    for (int channels : {1, 3, 4})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(channels) + " channels");
            auto image = uniform(20, 16, channels, 5);
            setRoi(*image, 4, 3, 10, 9);
            ASSERT_EQ(facade().paintPolygon(ptr(image), c.polygon, colour), 0);
            expectPixels(*image, [&](int x, int y, int ch) {
                const int i = x - 4, j = y - 3;
                const bool inRoi = i >= 0 && i < 10 && j >= 0 && j < 9;
                return inRoi && c.inside(i, j) ? colour[ch] : 5;
            });
        }
}

// Polygons reaching far above or below the ROI are cut before drawing; the ROI is painted as
// the drawing library paints them uncut (at a distance where it still draws them exactly).
TEST(GeometryPolygon, FarReachingPolygonsPaintAsTheDrawingLibrary) {
    uchar colour[4] = {10, 20, 30, 40};
    // Far enough from the ROI to call for the cut, yet close enough that the drawing library still
    // fills the polygon exactly, so its result can serve as the reference.
    const int far = 70000;
    const QPolygon polygons[] = {
        QPolygon({QPoint(-far, -3), QPoint(far, 5), QPoint(3, far)}),
        QPolygon({QPoint(-far, -far), QPoint(far, -far + 7), QPoint(far, far), QPoint(2, 4)}),
        QPolygon({QPoint(-far, 2), QPoint(far, 3), QPoint(-far, 6), QPoint(far, 8)}), // self-crossing
        QPolygon({QPoint(2, 1), QPoint(8, 2), QPoint(-300, far)}),
    };
    for (const QPolygon& polygon : polygons) {
        SCOPED_TRACE("from " + std::to_string(polygon[0].x()) + "," + std::to_string(polygon[0].y()));
        auto image = pattern(20, 16, 3, 1);
        setRoi(*image, 4, 3, 10, 9);
        LxImage expected(*image);
        std::vector<CvPoint> points;
        for (const QPoint& p : polygon)
            points.push_back(cvPoint(p.x(), p.y()));
        CvPoint* contours[1] = {points.data()};
        int counts[1] = {int(points.size())};
        IplImage header = expected.IplHeader();
        // The reference fills the uncut polygon on a copy, with 8-connected edges and no
        // fractional bits, in the same four colour values.
        cvFillPoly(&header, contours, counts, 1, cvScalar(10, 20, 30, 40), 8, 0);
        ASSERT_EQ(facade().paintPolygon(ptr(image), polygon, colour), 0);
        // Whole buffers are compared, so pixels outside the ROI must match as well.
        EXPECT_EQ(bytes(*image), bytes(expected));
    }
}

TEST(GeometryPolygon, RefusalsAndNothingToPaint) {
    uchar colour[4] = {10, 20, 30, 40};
    const QPolygon square({QPoint(0, 0), QPoint(3, 0), QPoint(3, 3), QPoint(0, 3)});
    struct Case {
        const char* name;
        int channels;
        LxImage::Roi roi;
        QPolygon polygon;
        uchar* colour;
        int code, cause;
    };
    const Case cases[] = {
        {"no points", 3, {0, 0, 8, 8}, QPolygon(), colour, 0, 0},
        {"empty ROI", 3, {2, 2, 0, 3}, square, colour, 0, 0},
        {"ROI leaving the image", 3, {2, 2, 7, 3}, square, colour, IP::WRONG_IMAGE_SIZE, 0},
        {"ROI above the image", 1, {0, -2, 3, 3}, square, colour, IP::WRONG_IMAGE_SIZE, 0},
        {"five channels", 5, {0, 0, 8, 8}, square, colour, IP::WRONG_CHANNEL, 0},
        {"no colour", 3, {0, 0, 8, 8}, square, nullptr, IP::IPP_ERROR, ippStsNullPtrErr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = uniform(8, 8, 3, 5);
        // The image's own buffer is swapped for a 40-byte-stride buffer big enough for five
        // channels, so the five-channel case stays in bounds and any write shows up in buffer.
        image->channels = c.channels; // the buffer holds every layout asked for here
        image->step = 8 * 5;
        image->roi = c.roi;
        std::vector<uint8_t> buffer(size_t(8 * 5 * 8), 5);
        uchar* own = image->data;
        image->data = buffer.data();
        EXPECT_EQ(facade().paintPolygon(ptr(image), c.polygon, c.colour), c.code);
        EXPECT_EQ(record().cause, c.cause);
        EXPECT_EQ(buffer, std::vector<uint8_t>(size_t(8 * 5 * 8), 5));
        // The image's own data, channel count and step are put back so the image is released with
        // the layout it was made with.
        image->data = own;
        image->channels = 3;
        image->step = LxImage::correctStep(8, 3);
    }
}

// ---------------------------------------------------------------- Bezier curves

TEST(GeometryBezier, CasteljauPoints) {
    struct Case {
        const char* name;
        double x[4], y[4], t;
        double px, py;
    };
    const Case cases[] = {
        {"handles on their anchors: the straight line", {0, 0, 10, 10}, {0, 0, 0, 0}, 0.5, 5, 0},
        {"straight line beyond its ends", {2, 2, 12, 12}, {4, 4, -6, -6}, 1.5, 17, -11},
        {"arch at its middle", {0, 0, 10, 10}, {0, 10, 10, 0}, 0.5, 5, 7.5},
        {"arch at a quarter", {0, 0, 10, 10}, {0, 10, 10, 0}, 0.25, 1.5625, 5.625},
        {"ends", {3, 8, 1, -4}, {2, 7, 7, 9}, 1, -4, 9},
        {"start", {3, 8, 1, -4}, {2, 7, 7, 9}, 0, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double x[4], y[4];
        std::copy(c.x, c.x + 4, x);
        std::copy(c.y, c.y + 4, y);
        // The double form writes the curve point at t into x[3] and y[3]; the first three entries
        // of each array are left as they were.
        IP::casteljau(x, y, c.t);
        EXPECT_DOUBLE_EQ(x[3], c.px);
        EXPECT_DOUBLE_EQ(y[3], c.py);
        EXPECT_TRUE(std::equal(x, x + 3, c.x) && std::equal(y, y + 3, c.y)) << "the first three points stay";

        QPoint points[4];
        for (int i = 0; i < 4; ++i)
            points[i] = QPoint(int(c.x[i]), int(c.y[i]));
        // The QPoint form takes all four points and returns the point, with each coordinate cast
        // to int.
        EXPECT_EQ(IP::casteljau(points, c.t), QPoint(int(c.px), int(c.py))) << "truncated toward zero";
    }
    QPoint mirrored[4] = {QPoint(0, 0), QPoint(0, -10), QPoint(-10, -10), QPoint(-10, 0)};
    // The mirrored arch gives (-5, -7.5), and -7.5 becomes -7 rather than -8, which shows
    // truncation toward zero and not flooring.
    EXPECT_EQ(IP::casteljau(mirrored, 0.5), QPoint(-5, -7));
}

TEST(GeometryBezier, SampleCounts) {
    struct Case {
        int points, divisions;
        bool closed;
        int count;
    };
    // Every three points make a node, and a trailing one or two are ignored. An open path of n
    // nodes gives (n - 1) * divisions + 1 samples and a closed one gives n * divisions: 9 points,
    // 4 divisions gives 2 * 4 + 1 = 9 open and 3 * 4 = 12 closed, and a single node gives 1 open
    // and 5 closed.
    const Case cases[] = {
        {9, 4, false, 9},  {9, 4, true, 12}, {10, 4, false, 9}, {11, 1, true, 3},  {3, 5, false, 1},
        {3, 5, true, 5},   {6, 1, false, 2}, {2, 4, false, 0},  {0, 4, true, 0},   {9, 0, false, 0},
        {9, -3, true, 0},  {9, INT_MAX, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.points) + " points, " + std::to_string(c.divisions) + " divisions"
                     + (c.closed ? ", closed" : ""));
        QPolygon control;
        for (int i = 0; i < c.points; ++i)
            control << QPoint(i * 7, i * i);
        EXPECT_EQ(IP::divideBezierCurve(control, c.divisions, c.closed).size(), c.count);
    }
}

// Samples of each segment from its anchor, with the Bernstein weights, truncated toward zero.
TEST(GeometryBezier, SampleValues) {
    // Three nodes: (incoming, anchor, outgoing) each.
    const QPolygon control({QPoint(-9, 3), QPoint(0, 0), QPoint(10, 30), QPoint(25, 30), QPoint(40, 0),
                            QPoint(45, -20), QPoint(40, -40), QPoint(30, -50), QPoint(0, -40)});
    // Reference cubic in Bernstein form, with each coordinate cast to int and so truncated toward
    // zero.
    const auto bezier = [](QPoint p0, QPoint p1, QPoint p2, QPoint p3, double t) {
        const double s = 1 - t;
        const auto f = [&](double a, double b, double c, double d) {
            return int(s * s * s * a + 3 * t * s * s * b + 3 * t * t * s * c + t * t * t * d);
        };
        return QPoint(f(p0.x(), p1.x(), p2.x(), p3.x()), f(p0.y(), p1.y(), p2.y(), p3.y()));
    };
    for (bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "closed" : "open");
        const QPolygon samples = IP::divideBezierCurve(control, 5, closed);
        ASSERT_EQ(samples.size(), closed ? 15 : 11);
        const int segments = closed ? 3 : 2;
        for (int k = 0; k < segments; ++k) {
            // Segment k starts at anchor 3k + 1 and runs through its outgoing handle and the next
            // node's incoming handle to the next anchor; for the closing segment (k = 2) the
            // indices 9 and 10 wrap to 0 and 1.
            const int i0 = 3 * k + 1;
            const QPoint p0 = control[i0 % 9], p1 = control[(i0 + 1) % 9], p2 = control[(i0 + 2) % 9],
                         p3 = control[(i0 + 3) % 9];
            for (int j = 0; j < 5; ++j)
                EXPECT_EQ(samples[5 * k + j], bezier(p0, p1, p2, p3, j * (1.0 / 5))) << "segment " << k << ", " << j;
        }
        EXPECT_EQ(samples[10], QPoint(30, -50)) << "the last anchor ends an open path or starts the closing segment";
    }
    // t = 0.2 on the first segment: (6.56, 14.4).
    EXPECT_EQ(IP::divideBezierCurve(control, 5, false)[1], QPoint(6, 14));
}

// ---------------------------------------------------------------- tone mapping

namespace {

// The scene at three exposures, factor `ratio` apart.
std::unique_ptr<LxImage> exposure(double scale) {
    // Base values run from 4 to 123, so even at scale 2 the largest is 246 and the cap at 255 is
    // never reached.
    return makeImage(23, 11, 3, [scale](int x, int y, int c) {
        return std::min(255, int(scale * ((x * 11 + y * 7 + c * 29) % 120 + 4)));
    });
}

// The merge and the operator as the library's dependency does them, called here directly.
std::vector<uint8_t> toneMappedByFreeImage(const LxImage& dark, const LxImage& mid, const LxImage& bright, float ratio,
                                           float gamma, float exposureValue) {
    const int w = dark.width, h = dark.height;
    // One float each for red, green and blue: 96 bits per pixel.
    FIBITMAP* radiance = FreeImage_AllocateT(FIT_RGBF, w, h, 96, 0, 0, 0);
    for (int y = 0; y < h; ++y) {
        FIRGBF* line = reinterpret_cast<FIRGBF*>(FreeImage_GetScanLine(radiance, y));
        for (int x = 0; x < w; ++x) {
            float v[3];
            for (int k = 0; k < 3; ++k)
                v[k] = float(at(dark, x, y, k)) * (ratio * ratio) + float(at(mid, x, y, k)) * ratio
                     + float(at(bright, x, y, k));
            // Image channel 0 goes to blue and channel 2 to red, so the bytes read back come out
            // in the image's own channel order.
            line[x].blue = v[0];
            line[x].green = v[1];
            line[x].red = v[2];
        }
    }
    FIBITMAP* mapped = FreeImage_TmoDrago03(radiance, gamma, exposureValue);
    FreeImage_Unload(radiance);
    std::vector<uint8_t> out;
    // An empty result makes the size assertion in the caller fail.
    if (!mapped)
        return out;
    // Bytes per line divided by width gives bytes per pixel, so x * stride finds each pixel. Rows
    // are written and read through the same scanline index, so FreeImage's row order does not
    // affect the result.
    const unsigned stride = FreeImage_GetLine(mapped) / FreeImage_GetWidth(mapped);
    for (int y = 0; y < h; ++y) {
        const BYTE* line = FreeImage_GetScanLine(mapped, y);
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k)
                out.push_back(line[x * stride + k]);
    }
    FreeImage_Unload(mapped);
    return out;
}

// Copies width * channels bytes from each row and drops the step's padding, so images with a
// padded step can be compared with the packed reference.
std::vector<uint8_t> pixelsOf(const LxImage& image) {
    std::vector<uint8_t> out;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width * image.channels; ++x)
            out.push_back(image.data[y * image.step + x]);
    return out;
}

} // namespace

TEST(GeometryToneMapping, MatchesTheDragoOperatorWhateverTheArgumentOrder) {
    auto dark = exposure(0.5), mid = exposure(1.0), bright = exposure(2.0);
    struct Params {
        float ratio, gamma, exposure;
    };
    // The parameter sets include a ratio below 1 and a negative exposure.
    for (const Params& p : {Params{4.0f, 2.2f, 0.0f}, Params{2.0f, 1.0f, 1.5f}, Params{0.5f, 1.8f, -1.0f}}) {
        SCOPED_TRACE("ratio " + std::to_string(p.ratio) + ", gamma " + std::to_string(p.gamma));
        const std::vector<uint8_t> expected = toneMappedByFreeImage(*dark, *mid, *bright, p.ratio, p.gamma, p.exposure);
        ASSERT_EQ(expected.size(), size_t(23 * 11 * 3));
        // Each rotation puts the dark, middle and bright images in a different argument slot. All
        // must give the same bytes, so the facade must rank the inputs itself and not rely on
        // their order.
        LxImage* orders[3][3] = {{ptr(dark), ptr(mid), ptr(bright)},
                                 {ptr(bright), ptr(dark), ptr(mid)},
                                 {ptr(mid), ptr(bright), ptr(dark)}};
        for (auto& order : orders) {
            // The caller owns the returned image; the unique_ptr releases it after each check.
            std::unique_ptr<LxImage> out(facade().applyToneMapping(order[0], order[1], order[2], p.ratio, p.gamma,
                                                                    p.exposure));
            ASSERT_TRUE(out);
            EXPECT_EQ(out->channels, 3);
            EXPECT_EQ(out->width, 23);
            EXPECT_EQ(out->height, 11);
            // 23 * 3 = 69 bytes of pixels plus 3 bytes of padding per row, which is why pixelsOf
            // drops the padding before comparing.
            EXPECT_EQ(out->step, 23 * 3 + 3);
            EXPECT_EQ(pixelsOf(*out), expected);
        }
    }
}

TEST(GeometryToneMapping, NullOnAnyMismatchAndTheRecordLeftAlone) {
    auto dark = exposure(0.5), mid = exposure(1.0), bright = exposure(2.0);
    // One column narrower than the others: 22 wide against 23.
    auto smaller = makeImage(22, 11, 3, [](int, int, int) { return 250; });
    auto four = uniform(23, 11, 4, 250);
    // Built with the same scale as bright, so two inputs tie for brightest.
    auto sameAsBright = exposure(2.0);
    // A failure of an earlier operation stays in the record.
    EXPECT_EQ(facade().paintGradient(nullptr, 0, 1, IP::Vertical, false, IP::Vertical), IP::NULL_IMAGE_POINTER);
    struct Case {
        const char* name;
        LxImage *a, *b, *c;
    };
    const Case cases[] = {
        {"different sizes", ptr(dark), ptr(smaller), ptr(bright)},
        {"four channels", ptr(dark), ptr(mid), ptr(four)},
        {"no unique brightest", ptr(bright), ptr(mid), ptr(sameAsBright)},
        {"missing image", ptr(dark), nullptr, ptr(bright)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(facade().applyToneMapping(c.a, c.b, c.c, 4.0f, 2.2f, 0.0f), nullptr);
        // Every failed call must return nullptr and leave the paintGradient failure in the record,
        // both its code and its function name.
        EXPECT_EQ(record().code, IP::NULL_IMAGE_POINTER);
        EXPECT_EQ(record().function.toStdString(), "paintGradient");
    }
}

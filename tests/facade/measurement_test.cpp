// Measurement: extreme values with their positions, per-channel minimum and maximum, and
// histograms of a region under a mask or inside an outline.
#include "pixel_fixture.h"

#include "ImageProcessor/primitives.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace pixtest;

namespace {

// A half-open rectangle that covers columns x to x + w - 1 and rows y to y + h - 1.
struct Box {
    int x, y, w, h;
};

// True if any box holds the point. Overlapping boxes still count the point once, so the area sums
// below do not double-count.
bool inside(const std::vector<Box>& boxes, int x, int y) {
    for (const Box& b : boxes)
        if (x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h)
            return true;
    return false;
}

// Sentinel values (bins filled with 0xDEADBEEF, a mean of -1 and a code of -1) show whether
// createHistogram wrote anything at all.
struct Histo {
    std::vector<unsigned int> bins;
    double mean = -1.0;
    int code = -1;
};

Histo histogram(LxImage* image, LxImage* mask, int normFactor, int bins) {
    Histo h;
    // At least one bin is allocated, so data() points at real storage even when bins is 0.
    h.bins.assign(size_t(std::max(bins, 1)), 0xDEADBEEFu);
    h.code = facade().createHistogram(h.bins.data(), &h.mean, image, mask, normFactor, bins);
    return h;
}

Histo histogram(LxImage* image, LxCVSequence* region, int normFactor, int bins) {
    Histo h;
    h.bins.assign(size_t(std::max(bins, 1)), 0xDEADBEEFu);
    // This overload passes a region outline instead of a mask and fills the same sentinels.
    h.code = facade().createHistogram(h.bins.data(), &h.mean, image, region, normFactor, bins);
    return h;
}

// Only `bin` holds `count`, every other bin is 0.
void expectOnly(const Histo& h, size_t bin, unsigned int count) {
    // Checks every bin, so a count that lands in a neighbouring bin is caught as well.
    for (size_t i = 0; i < h.bins.size(); ++i)
        EXPECT_EQ(h.bins[i], i == bin ? count : 0u) << "bin " << i;
}

} // namespace

// ---------------------------------------------------------------- findMinMax

TEST(FacadeMeasurement, FindMinMaxPicksTheChannelAndTheFirstOccurrence) {
    // Channel c of pixel (x, y): 100 + c, with 7 + c at (4, 1) and (2, 3) and 240 - c at
    // (1, 2) and (5, 2); the first of equals in row order counts.
    const auto sample = [](int x, int y, int c) {
        // Two pixels share the minimum and two share the maximum in every channel, so the expected
        // positions test which of the equal pixels wins.
        if ((x == 4 && y == 1) || (x == 2 && y == 3))
            return 7 + c;
        if ((x == 1 && y == 2) || (x == 5 && y == 2))
            return 240 - c;
        return 100 + c;
    };
    // For a single-channel image the channel argument is ignored, even when it is -5. With three
    // channels, channel 1 gives a minimum of 7 + 1 = 8 and a maximum of 240 - 1 = 239.
    const struct {
        int channels, channel;
        int min, max;
    } cases[] = {
        {1, 0, 7, 240}, {1, 2, 7, 240}, {1, -5, 7, 240}, // one channel ignores the channel
        {3, 0, 7, 240}, {3, 1, 8, 239}, {3, 2, 9, 238},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels, channel " + std::to_string(c.channel));
        auto image = makeImage(6, 4, c.channels, sample);
        int min = -1, max = -1;
        QPoint minPos(-1, -1), maxPos(-1, -1);
        EXPECT_EQ(facade().findMinMax(image.get(), c.channel, min, max, minPos, maxPos), 0);
        EXPECT_EQ(min, c.min);
        EXPECT_EQ(max, c.max);
        // In row order (4, 1) comes before (2, 3), and (1, 2) comes before (5, 2) in the same row,
        // so the first occurrence is expected.
        EXPECT_EQ(minPos, QPoint(4, 1));
        EXPECT_EQ(maxPos, QPoint(1, 2));
    }
}

TEST(FacadeMeasurement, FindMinMaxStartsAtPixelZeroWithTheRoiSize) {
    // The extremes lie beyond a 3 x 2 block at (0, 0); the ROI's origin is not where it starts.
    auto image = makeImage(6, 4, 1, [](int x, int y, int) { return x >= 3 || y >= 2 ? (x + y) % 2 * 255 : 50 + x + y; });
    setRoi(*image, 3, 2, 3, 2);
    int min = -1, max = -1;
    QPoint minPos, maxPos;
    EXPECT_EQ(facade().findMinMax(image.get(), 0, min, max, minPos, maxPos), 0);
    EXPECT_EQ(min, 50);
    EXPECT_EQ(max, 53);
    EXPECT_EQ(minPos, QPoint(0, 0));
    EXPECT_EQ(maxPos, QPoint(2, 1));
}

// Each refusal must leave all four outputs at -7. In the table, refusals that come from the
// library carry a cause and a function name with "()", while the facade's own checks have a cause
// of 0 and a bare name.
TEST(FacadeMeasurement, FindMinMaxRefusalsWriteNothing) {
    const struct {
        const char* what;
        int channels, channel;
        LxImage::Roi roi;
        int code, cause;
        const char* function;
    } cases[] = {
        {"two channels", 2, 0, {0, 0, 4, 3}, LxImageProcessor::WRONG_CHANNEL, 0, "findMinMax"},
        {"four channels", 4, 0, {0, 0, 4, 3}, LxImageProcessor::WRONG_CHANNEL, 0, "findMinMax"},
        {"channel 3", 3, 3, {0, 0, 4, 3}, LxImageProcessor::IPP_ERROR, ippStsCOIErr, "findMinMax()"},
        {"channel -1", 3, -1, {0, 0, 4, 3}, LxImageProcessor::IPP_ERROR, ippStsCOIErr, "findMinMax()"},
        {"empty ROI", 1, 0, {0, 0, 0, 3}, LxImageProcessor::IPP_ERROR, ippStsSizeErr, "findMinMax()"},
        {"ROI wider than the image", 1, 0, {0, 0, 5, 3}, LxImageProcessor::WRONG_IMAGE_SIZE, 0, "findMinMax"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto image = pattern(4, 3, c.channels);
        image->roi = c.roi;
        int min = -7, max = -7;
        QPoint minPos(-7, -7), maxPos(-7, -7);
        EXPECT_EQ(facade().findMinMax(image.get(), c.channel, min, max, minPos, maxPos), c.code);
        const Record r = record();
        EXPECT_EQ(r.function.toStdString(), c.function);
        EXPECT_EQ(r.cause, c.cause);
        EXPECT_EQ(min, -7);
        EXPECT_EQ(max, -7);
        EXPECT_EQ(minPos, QPoint(-7, -7));
        EXPECT_EQ(maxPos, QPoint(-7, -7));
    }
    int min = 0, max = 0;
    QPoint a, b;
    // A null image is refused before anything else is checked.
    EXPECT_EQ(facade().findMinMax(nullptr, 0, min, max, a, b), LxImageProcessor::NULL_IMAGE_POINTER);
}

// ---------------------------------------------------------------- minMax

TEST(FacadeMeasurement, MinMaxPerChannel) {
    // Channel c stays between c and 199 + c, so each channel's range differs from the others.
    const auto sample = [](int x, int y, int c) { return (x * 17 + y * 29 + c * 61) % 200 + c; };
    for (int channels : {1, 3, 4}) {
        SCOPED_TRACE(std::to_string(channels) + " channels");
        auto image = makeImage(9, 7, channels, sample);
        // From pixel (0, 0) with the ROI's size.
        setRoi(*image, 4, 3, 5, 4);
        // The expected extremes are taken over columns 0 to 4 and rows 0 to 3, the ROI's size
        // counted from pixel (0, 0), and only for the first three channels.
        int expectMin[4] = {255, 255, 255, 255}, expectMax[4] = {0, 0, 0, 0};
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
                for (int c = 0; c < std::min(channels, 3); ++c) {
                    expectMin[c] = std::min(expectMin[c], sample(x, y, c));
                    expectMax[c] = std::max(expectMax[c], sample(x, y, c));
                }
        // With four channels, the fourth is expected to report 0 for both its minimum and its
        // maximum.
        if (channels == 4)
            expectMin[3] = expectMax[3] = 0;
        // The slots are preset to -1, so any slot past the image's channel count must come back
        // untouched.
        int min[4] = {-1, -1, -1, -1}, max[4] = {-1, -1, -1, -1};
        EXPECT_EQ(facade().minMax(image.get(), min, max), 0);
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(min[c], c < channels ? expectMin[c] : -1) << "channel " << c;
            EXPECT_EQ(max[c], c < channels ? expectMax[c] : -1) << "channel " << c;
        }
    }
}

TEST(FacadeMeasurement, MinMaxRefusalsWriteNothing) {
    const struct {
        const char* what;
        int channels;
        LxImage::Roi roi;
        int code, cause;
        const char* function;
    } cases[] = {
        {"two channels", 2, {0, 0, 4, 3}, LxImageProcessor::WRONG_CHANNEL, 0, "minMax"},
        {"empty ROI", 3, {1, 1, 4, 0}, LxImageProcessor::IPP_ERROR, ippStsSizeErr, "minMax()"},
        {"ROI taller than the image", 3, {0, 0, 4, 4}, LxImageProcessor::WRONG_IMAGE_SIZE, 0, "minMax"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto image = pattern(4, 3, c.channels);
        image->roi = c.roi;
        int min[4] = {-7, -7, -7, -7}, max[4] = {-7, -7, -7, -7};
        EXPECT_EQ(facade().minMax(image.get(), min, max), c.code);
        const Record r = record();
        EXPECT_EQ(r.function.toStdString(), c.function);
        EXPECT_EQ(r.cause, c.cause);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(min[k], -7);
            EXPECT_EQ(max[k], -7);
        }
    }
    auto image = pattern(4, 3, 1);
    int min = 0;
    // A null max array reaches the library, which reports ippStsNullPtrErr through IPP_ERROR.
    EXPECT_EQ(facade().minMax(image.get(), &min, nullptr), LxImageProcessor::IPP_ERROR);
    EXPECT_EQ(record().cause, ippStsNullPtrErr);
}

// ---------------------------------------------------------------- createHistogram with a mask

TEST(FacadeMeasurement, HistogramOfAUniformImage) {
    // The uniform image has 8 x 5 = 40 pixels, all with value 10.
    auto image = uniform(8, 5, 1, 10);
    // With a factor of 1 the single full bin is normalised to 1, and the mean comes out at 10.
    const Histo normalised = histogram(image.get(), static_cast<LxImage*>(nullptr), 1, 256);
    EXPECT_EQ(normalised.code, 0);
    expectOnly(normalised, 10, 1);
    EXPECT_DOUBLE_EQ(normalised.mean, 10.0);
    // With a factor of 0 the bins hold raw counts, here 40, and the mean is left at 0.
    const Histo counts = histogram(image.get(), static_cast<LxImage*>(nullptr), 0, 256);
    EXPECT_EQ(counts.code, 0);
    expectOnly(counts, 10, 40);
    EXPECT_DOUBLE_EQ(counts.mean, 0.0);
}

TEST(FacadeMeasurement, HistogramBinsOverTheHalfOpenRange) {
    // One pixel of each value 0..255: the 255 lies past the range and is not counted.
    auto image = makeImage(16, 16, 1, [](int x, int y, int) { return y * 16 + x; });
    const struct {
        int bins, normFactor;
        std::vector<unsigned int> expect; // empty: every bin as `each`
        unsigned int each;
        double mean;
    } cases[] = {
        {256, 0, {}, 1, 0.0},
        // 255 / 4 = 63.75 values per bin: 64, 64, 64 and 63 values, the 255 left out.
        {4, 0, {64, 64, 64, 63}, 0, 0.0},
        // Normalised to 255: bin sums 64, 64, 64, 63 scaled by 255 / 255.
        {4, 255, {64, 64, 64, 63}, 0, (64.0 + 128.0 + 189.0) / 255.0},
    };
    // The expected means fit bin index times normalised count, divided by the factor. With four
    // bins: (0 x 64 + 1 x 64 + 2 x 64 + 3 x 63) / 255 = 381 / 255.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bins) + " bins, factor " + std::to_string(c.normFactor));
        const Histo h = histogram(image.get(), static_cast<LxImage*>(nullptr), c.normFactor, c.bins);
        EXPECT_EQ(h.code, 0);
        if (c.expect.empty()) {
            for (int i = 0; i < c.bins; ++i)
                EXPECT_EQ(h.bins[size_t(i)], i == 255 ? 0u : c.each) << "bin " << i;
        } else {
            EXPECT_EQ(h.bins, c.expect);
        }
        EXPECT_NEAR(h.mean, c.mean, 1e-5);
    }
}

TEST(FacadeMeasurement, HistogramCountsTheRoiUnderTheMask) {
    // Values by column in the ROI (2, 1) 4 x 3; the mask leaves out its second column and last row.
    auto image = makeImage(7, 5, 1, [](int x, int y, int) { return x >= 2 && x < 6 && y >= 1 && y < 4 ? 10 * x : 99; });
    setRoi(*image, 2, 1, 4, 3);
    // The mask is the ROI's size and is aligned with the ROI's origin. It is zero in column 1 (the
    // 30s) and in row 2, so two rows of 20, 40 and 50 remain, and 1 + x * y keeps every other cell
    // nonzero.
    auto mask = makeImage(4, 3, 1, [](int x, int y, int) { return x == 1 || y == 2 ? 0 : 1 + x * y; });
    const Histo h = histogram(image.get(), mask.get(), 0, 256);
    EXPECT_EQ(h.code, 0);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(h.bins[size_t(i)], i == 20 || i == 40 || i == 50 ? 2u : 0u) << "bin " << i;
    // Normalised to 6: two pixels in each of bins 20, 40, 50, mean (2 x 20 + 2 x 40 + 2 x 50) / 6.
    const Histo n = histogram(image.get(), mask.get(), 6, 256);
    // (2 x 20 + 2 x 40 + 2 x 50) / 6 = 220 / 6, which is the bin value times its count, divided by
    // the factor.
    EXPECT_NEAR(n.mean, 220.0 / 6.0, 1e-4);
    EXPECT_EQ(image->roi.x, 2) << "the ROI is the caller's";
}

TEST(FacadeMeasurement, HistogramRefusalsLeaveTheOutputs) {
    auto grey = uniform(6, 4, 1, 10);
    auto colour = uniform(6, 4, 3, 10);
    // A mask matching the whole 6 x 4 image is still refused once the ROI shrinks to 5 x 4,
    // because the mask must match the ROI.
    auto rightMask = uniform(6, 4, 1, 1);
    auto narrowMask = uniform(5, 4, 1, 1);
    auto tallMask = uniform(6, 5, 1, 1);
    auto colourMask = uniform(6, 4, 3, 1);
    const struct {
        const char* what;
        LxImage* image;
        LxImage* mask;
        LxImage::Roi roi;
        int bins;
        int code, cause;
        const char* function;
    } cases[] = {
        {"three channels", colour.get(), nullptr, {0, 0, 6, 4}, 256, LxImageProcessor::WRONG_CHANNEL, 0,
         "createHistogram"},
        {"three-channel mask", grey.get(), colourMask.get(), {0, 0, 6, 4}, 256, LxImageProcessor::WRONG_CHANNEL, 0,
         "createHistogram"},
        {"narrower mask", grey.get(), narrowMask.get(), {0, 0, 6, 4}, 256, LxImageProcessor::WRONG_IMAGE_SIZE, 0,
         "createHistogram"},
        {"taller mask", grey.get(), tallMask.get(), {0, 0, 6, 4}, 256, LxImageProcessor::WRONG_IMAGE_SIZE, 0,
         "createHistogram"},
        {"mask of the image, not of the ROI", grey.get(), rightMask.get(), {1, 0, 5, 4}, 256,
         LxImageProcessor::WRONG_IMAGE_SIZE, 0, "createHistogram"},
        {"ROI past the image", grey.get(), nullptr, {2, 0, 5, 4}, 256, LxImageProcessor::WRONG_IMAGE_SIZE, 0,
         "createHistogram"},
        {"empty ROI", grey.get(), nullptr, {0, 0, 6, 0}, 256, LxImageProcessor::IPP_ERROR, ippStsSizeErr, "copy"},
        {"no bins", grey.get(), nullptr, {0, 0, 6, 4}, 0, LxImageProcessor::CV_ERROR, 0, "createHistogram()"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share the image objects, so each one sets its own ROI first.
        c.image->roi = c.roi;
        const Histo h = histogram(c.image, c.mask, 1, c.bins);
        EXPECT_EQ(h.code, c.code);
        const Record r = record();
        EXPECT_EQ(r.function.toStdString(), c.function);
        EXPECT_EQ(r.cause, c.cause);
        // A refusal must leave every bin at 0xDEADBEEF and the mean at -1.
        EXPECT_EQ(h.mean, -1.0);
        for (unsigned int v : h.bins)
            EXPECT_EQ(v, 0xDEADBEEFu);
    }
    // The ROI is reset because the last cases left grey with an empty one. A null bins array then
    // reaches the library as ippStsNullPtrErr.
    grey->roi = {0, 0, 6, 4};
    double mean = 0;
    EXPECT_EQ(facade().createHistogram(nullptr, &mean, grey.get(), static_cast<LxImage*>(nullptr), 0, 4),
              LxImageProcessor::IPP_ERROR);
    EXPECT_EQ(record().cause, ippStsNullPtrErr);
}

// ---------------------------------------------------------------- createHistogram inside an outline

// Shapes of value 200 on 50 inside a frame of 7 (left out of the searched ROI) whose outlines
// are exact polygons: every pixel of the shape is counted and no other.
TEST(FacadeMeasurement, OutlinesOfBothSearchesCountExactlyTheirShape) {
    const struct {
        const char* what;
        std::vector<Box> shape;
        // The L is checked only through the contour search.
        bool floodFill; // the flood fill's outline is exact too (its corners are not cut)
    } shapes[] = {
        {"square", {{12, 9, 10, 10}}, true},
        {"bar", {{20, 5, 3, 9}}, true},
        {"wide bar by the ROI's corner", {{4, 3, 30, 4}}, true},
        {"L", {{11, 8, 4, 12}, {11, 16, 13, 4}}, false},
    };
    for (const auto& s : shapes) {
        // The expected count of 200s is the shape's area: the square gives 10 x 10 = 100, and the
        // L gives 48 + 52 - 16 = 84 after the overlap is removed.
        int area = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                area += inside(s.shape, x, y);
        // The frame of 7 covers columns 0 to 2 and rows 0 to 1. Everything else is 200 inside the
        // shape and 50 outside it.
        const auto sample = [&](int x, int y, int) { return x < 3 || y < 2 ? 7 : inside(s.shape, x, y) ? 200 : 50; };
        {
            SCOPED_TRACE(std::string(s.what) + " from a contour search");
            auto binary = makeImage(40, 30, 1, [&](int x, int y, int c) { return sample(x, y, c) == 200 ? 255 : 0; });
            // The search ROI starts just past the frame and reaches the right and bottom edges of
            // the image.
            setRoi(*binary, 3, 2, 37, 28);
            QLinkedList<LxCVSequence> list;
            // All outlines with their corners kept.
            ASSERT_EQ(facade().findContourSeq(list, binary.get(), -1, -1, true, true), 0);
            // Only the shape should produce an outline, because the background in the ROI is all
            // zero.
            ASSERT_EQ(list.size(), 1);
            auto image = makeImage(40, 30, 1, sample);
            // The histogram is taken on a fresh grey image with no ROI set, so it counts only the
            // pixels inside the outline.
            const Histo h = histogram(image.get(), &list.first(), 0, 256);
            EXPECT_EQ(h.code, 0);
            for (int i = 0; i < 256; ++i)
                EXPECT_EQ(h.bins[size_t(i)], i == 200 ? unsigned(area) : 0u) << "bin " << i;
        }
        if (s.floodFill) {
            SCOPED_TRACE(std::string(s.what) + " from a flood fill");
            auto image = makeImage(40, 30, 1, sample);
            setRoi(*image, 3, 2, 37, 28);
            LxCVSequence region;
            // The seed lies one pixel inside the first box's top-left corner.
            ASSERT_EQ(facade().findFloodFillSeq(region, image.get(), QPoint(s.shape[0].x + 1, s.shape[0].y + 1), -1,
                                                -1, nullptr, nullptr, false),
                      0);
            ASSERT_FALSE(region.empty);
            const Histo h = histogram(image.get(), &region, 0, 256);
            EXPECT_EQ(h.code, 0);
            for (int i = 0; i < 256; ++i)
                EXPECT_EQ(h.bins[size_t(i)], i == 200 ? unsigned(area) : 0u) << "bin " << i;
            // The ROI is left on the shape's rectangle.
            const Box& b = s.shape[0];
            EXPECT_EQ(image->roi.x, b.x);
            EXPECT_EQ(image->roi.y, b.y);
            EXPECT_EQ(image->roi.width, b.w);
            EXPECT_EQ(image->roi.height, b.h);
        }
    }
}

TEST(FacadeMeasurement, OutlineRefusals) {
    auto image = uniform(20, 10, 1, 10);
    // The square is built from four corners, (0, 0) to (4, 4), which cover 5 x 5 = 25 pixels.
    LxCVSequence square(4, 8);
    const int xy[4][2] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    for (int i = 0; i < 4; ++i)
        square.putPoint(i, xy[i][0], xy[i][1]);
    LxCVSequence none;
    // A sequence built with 4, 4 instead of 4, 8 is expected to fail as elements that are not
    // points.
    LxCVSequence shorts(4, 4);
    const struct {
        const char* what;
        LxCVSequence* region;
        int offsetX, offsetY;
        int code, cause;
        const char* function;
    } cases[] = {
        {"no region", nullptr, 0, 0, LxImageProcessor::NULL_IMAGE_POINTER, 0, "createHistogram"},
        {"no points", &none, 0, 0, LxImageProcessor::IPP_ERROR, ippStsSizeErr, "copy"},
        {"elements that are not points", &shorts, 0, 0, LxImageProcessor::CV_ERROR, 0, "createHistogram()"},
        {"past the right edge", &square, 16, 0, LxImageProcessor::WRONG_IMAGE_SIZE, 0, "createHistogram"},
        {"above the image", &square, 3, -1, LxImageProcessor::WRONG_IMAGE_SIZE, 0, "createHistogram"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.region) {
            // The offsets shift the outline. At x = 16 it spans columns 16 to 20 of a
            // 20-pixel-wide image, and at y = -1 it starts above row 0.
            c.region->offsetX = c.offsetX;
            c.region->offsetY = c.offsetY;
        }
        // The ROI is set again for every case and must still be (1, 1) after each refusal.
        setRoi(*image, 1, 1, 3, 3);
        const Histo h = histogram(image.get(), c.region, 0, 16);
        EXPECT_EQ(h.code, c.code);
        const Record r = record();
        EXPECT_EQ(r.function.toStdString(), c.function);
        EXPECT_EQ(r.cause, c.cause);
        EXPECT_EQ(h.mean, -1.0);
        // With 16 bins only bin 0 is checked. Any write at all would overwrite its sentinel.
        EXPECT_EQ(h.bins[0], 0xDEADBEEFu);
        EXPECT_EQ(image->roi.x, 1) << "the ROI is kept";
    }
    auto colour = uniform(20, 10, 3, 10);
    EXPECT_EQ(histogram(colour.get(), &square, 0, 16).code, LxImageProcessor::WRONG_CHANNEL);
    // At the right edge the square fits: 25 pixels of 10.
    square.offsetX = 15;
    square.offsetY = 5;
    const Histo h = histogram(image.get(), &square, 0, 16);
    EXPECT_EQ(h.code, 0);
    // With 16 bins over 0 to 255 each bin is about 16 values wide, so the value 10 falls in bin 0,
    // and all 25 pixels land there.
    expectOnly(h, 0, 25);
}

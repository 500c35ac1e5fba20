// Neighbourhood facade operations: regions, ROI resets, the morphology cache and codes.
#include "pixel_fixture.h"

#include "ImageProcessor/MorphologyAdvState.h"
#include "ImageProcessor/primitives.h"

#include <algorithm>
#include <string>

using namespace pixtest;

namespace {

// Mean of the n x n block of `image` whose top-left is (x, y), as the box filter rounds it.
int boxMean(const LxImage& image, int x, int y, int n, int c = 0) {
    // Sums channel c over the block; callers keep the block inside the image, since at() checks no
    // bounds.
    int sum = 0;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            sum += at(image, x + i, y + j, c);
    // Integer division truncates; with n = 3 and every sample a multiple of 9, the sum is a
    // multiple of 9, so the quotient is exact and any rounding the filter uses agrees with it.
    return sum / (n * n);
}

// Largest sample of the n x n block with top-left (x, y) in channel c; starting from 0 is enough
// because samples are 8-bit.
int blockMax(const LxImage& image, int x, int y, int n, int c = 0) {
    int m = 0;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            m = std::max(m, at(image, x + i, y + j, c));
    return m;
}

// Smallest sample of the block, starting from 255, the highest 8-bit value.
int blockMin(const LxImage& image, int x, int y, int n, int c = 0) {
    int m = 255;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            m = std::min(m, at(image, x + i, y + j, c));
    return m;
}

} // namespace

TEST(NeighbourhoodBlur, InnerBlockInPlaceOrAtTheDestinationsOrigin) {
    // Multiples of 9 in every window keep the box mean exact.
    auto src = makeImage(10, 10, 3, [](int x, int y, int c) { return 9 * ((x + 2 * y + c) % 20); });
    // Copy of the source before the call: the reference for every expectation below and the source
    // of the second blur.
    const LxImage before(*src);
    // A 3 x 3 ROI at (2, 2); the expectations below show that in place the filter covers far more
    // than this ROI, and that the ROI comes back as the whole image.
    setRoi(*src, 2, 2, 3, 3);
    ASSERT_EQ(facade().blur(src.get(), 3, nullptr), 0);
    EXPECT_TRUE(roiIsWhole(*src));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            // Inner pixels are columns and rows 1 to 7. That is seven of them, the size of the 7 x
            // 7 destination below (10 less the mask size), so row and column 8 keep their old
            // values even though their 3 x 3 windows would fit.
            const bool inner = x >= 1 && x < 8 && y >= 1 && y < 8;
            EXPECT_EQ(at(*src, x, y, 1), inner ? boxMean(before, x - 1, y - 1, 3, 1) : at(before, x, y, 1))
                << x << "," << y;
        }
    // A 7 x 7 destination: the 10 x 10 source less the mask size of 3.
    LxImage dst(7, 7, 3);
    ASSERT_EQ(facade().blur(const_cast<LxImage*>(&before), 3, &dst), 0);
    // With a destination, result (x, y) is the mean of the block whose top-left is (x, y), with no
    // one-pixel shift: (0, 0) takes the block at (0, 0), and (6, 6) takes the block ending at (8,
    // 8).
    EXPECT_EQ(at(dst, 0, 0, 2), boxMean(before, 0, 0, 3, 2));
    EXPECT_EQ(at(dst, 6, 6, 0), boxMean(before, 6, 6, 3, 0));
}

TEST(NeighbourhoodMax, BlockAtTheMaskRadiusAndATemporaryCoveringTheImage) {
    auto src = pattern(10, 10, 4);
    const LxImage before(*src);
    // Prefilled with 7, so every sample the filter leaves alone shows up.
    LxImage dst = *uniform(10, 10, 4, 7);
    ASSERT_EQ(facade().maxFilter(src.get(), 3, &dst), 0);
    // Unlike the blur, the result sits at the centre of its window: (1, 1) takes the block at (0,
    // 0), and (8, 8) takes the block at (7, 7), the last one inside the 10 x 10 image.
    EXPECT_EQ(at(dst, 1, 1, 0), blockMax(before, 0, 0, 3, 0));
    EXPECT_EQ(at(dst, 8, 8, 2), blockMax(before, 7, 7, 3, 2));
    EXPECT_EQ(at(dst, 0, 0, 0), 7) << "the frame is not written";
    EXPECT_EQ(at(dst, 4, 4, 3), 7) << "the fourth sample is not written";

    // In place with a ROI smaller than the image: the temporary covers the whole block
    // written, and the frame and fourth sample keep the source's values.
    setRoi(*src, 3, 3, 2, 2);
    ASSERT_EQ(facade().maxFilter(src.get(), 3, nullptr), 0);
    EXPECT_TRUE(roiIsWhole(*src));
    // Pixel (5, 6) lies outside the 2 x 2 ROI at (3, 3) yet holds its 3 x 3 maximum, so in place
    // the ROI does not limit the block here either.
    EXPECT_EQ(at(*src, 5, 6, 1), blockMax(before, 4, 5, 3, 1));
    EXPECT_EQ(at(*src, 0, 9, 1), at(before, 0, 9, 1));
    EXPECT_EQ(at(*src, 5, 5, 3), at(before, 5, 5, 3));
}

TEST(NeighbourhoodMorphology, DilateAndErodeBySign) {
    // 9 x 8 with one channel, so the destinations below are 6 x 5: the source less the mask size.
    auto src = pattern(9, 8, 1);
    const LxImage before(*src);
    LxImage dilated(6, 5, 1), eroded(6, 5, 1);
    // The sign picks the operation: -3 dilates (block maximum) and 3 erodes (block minimum), both
    // with a 3 x 3 mask.
    ASSERT_EQ(facade().dilate_erode(src.get(), -3, &dilated), 0);
    ASSERT_EQ(facade().dilate_erode(src.get(), 3, &eroded), 0);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            // As with the blur destination, dst (x, y) takes the block whose top-left is (x, y).
            EXPECT_EQ(at(dilated, x, y), blockMax(before, x, y, 3));
            EXPECT_EQ(at(eroded, x, y), blockMin(before, x, y, 3));
        }
    ASSERT_EQ(facade().dilate_erode(src.get(), 3, nullptr), 0);
    // In place the result is centred: (1, 1) takes the minimum of the block at (0, 0), while the
    // one-pixel frame at (0, 0) keeps its sample.
    EXPECT_EQ(at(*src, 1, 1), blockMin(before, 0, 0, 3));
    EXPECT_EQ(at(*src, 0, 0), at(before, 0, 0));
}

TEST(NeighbourhoodMorphology, OpenRemovesSpecksAndCloseFillsHoles) {
    auto bright = uniform(12, 10, 1, 10);
    // One bright speck at (5, 4) of this single-channel image; row 4 starts at 4 * step.
    bright->data[4 * bright->step + 5] = 250;
    // Opening with mask 1 must bring the speck back down to the flat 10 around it.
    ASSERT_EQ(facade().open(bright.get(), 1, nullptr), 0);
    EXPECT_EQ(at(*bright, 5, 4), 10);
    auto dark = uniform(12, 10, 3, 200);
    dark->data[0] = 0; // a corner: the replicated border neither darkens nor brightens
    LxImage out(12, 10, 3);
    // Closing with mask 2 into a destination the size of the source; the single dark sample at the
    // corner must be filled to 200.
    ASSERT_EQ(facade().close(dark.get(), 2, &out), 0);
    EXPECT_EQ(at(out, 0, 0, 0), 200);
}

TEST(NeighbourhoodMorphology, StateCacheReusesMatchingStates) {
    // The state cache tested on its own, without the facade.
    MorphologyAdvState cache;
    auto a = uniform(16, 12, 1, 3);
    // A null image yields a null state rather than a failure.
    EXPECT_EQ(cache.getState(nullptr, 2, true), nullptr);
    IppiMorphAdvState* first = cache.getState(a.get(), 2, true);
    ASSERT_NE(first, nullptr);
    // Asking again with the same image and mask size returns the very pointer built before.
    EXPECT_EQ(cache.getState(a.get(), 2, true), first);
    // Another mask size on the same image gets a state of its own.
    EXPECT_NE(cache.getState(a.get(), 3, true), nullptr);
    auto four = uniform(16, 12, 4, 3);
    EXPECT_EQ(cache.getState(four.get(), 3, true), nullptr) << "no state for four channels";
    EXPECT_NE(cache.getState(a.get(), 3, true), nullptr) << "a failed build leaves nothing to reuse";
}

TEST(NeighbourhoodMorphology, FourChannelsReachThePrimitiveWithoutAState) {
    auto src = pattern(8, 6, 4);
    const auto before = bytes(*src);
    // Four channels get no cached state (see the previous test), yet the call still goes to the
    // primitive; the primitive's null-pointer status becomes the cause of code 4, recorded under
    // "open".
    EXPECT_EQ(facade().open(src.get(), 1, nullptr), 4);
    EXPECT_EQ(record().function, QString("open"));
    EXPECT_EQ(record().cause, ippStsNullPtrErr);
    EXPECT_EQ(bytes(*src), before) << "a failed call leaves the source";
    auto two = pattern(8, 6, 2);
    // Two channels are turned away with code 8 instead, recorded under "close".
    EXPECT_EQ(facade().close(two.get(), 1, nullptr), 8);
    EXPECT_EQ(record().function, QString("close"));
}

// Canny's derivatives: all four sides of a bright rectangle come out as one-pixel edges.
TEST(NeighbourhoodCanny, RectangleGivesFourThinSides) {
    // A 12 x 10 rectangle at 200, covering columns 6 to 17 and rows 5 to 14, on a background of
    // 20.
    auto src = makeImage(24, 20, 1, [](int x, int y, int) { return x >= 6 && x < 18 && y >= 5 && y < 15 ? 200 : 20; });
    // Prefilled with 77, so any sample Canny leaves unwritten is neither 0 nor 255 and fails the
    // last check.
    auto edges = uniform(24, 20, 1, 77);
    ASSERT_EQ(facade().cannyEdges(src.get(), edges.get(), 50.0f, 150.0f), 0);
    auto edgeCount = [&](bool rowWise, int line, int from, int to) {
        int n = 0;
        for (int k = from; k < to; ++k)
            n += (rowWise ? at(*edges, k, line) : at(*edges, line, k)) == 255;
        return n;
    };
    // Each side: exactly one of the two pixels that straddle it is an edge along its middle.
    for (int x = 8; x < 16; ++x) {
        // Rows 4 and 5 straddle the top side and rows 14 and 15 the bottom; columns 8 to 15 stop
        // two pixels short of the corners, so only the straight middle of each side is checked.
        EXPECT_EQ((at(*edges, x, 4) == 255) + (at(*edges, x, 5) == 255), 1) << "top at x " << x;
        EXPECT_EQ((at(*edges, x, 14) == 255) + (at(*edges, x, 15) == 255), 1) << "bottom at x " << x;
    }
    for (int y = 7; y < 13; ++y) {
        // Columns 5 and 6 straddle the left side, and columns 17 and 18 the right.
        EXPECT_EQ((at(*edges, 5, y) == 255) + (at(*edges, 6, y) == 255), 1) << "left at y " << y;
        EXPECT_EQ((at(*edges, 17, y) == 255) + (at(*edges, 18, y) == 255), 1) << "right at y " << y;
    }
    // Row 10, columns 8 to 15: the flat inside of the rectangle has no gradient.
    EXPECT_EQ(edgeCount(true, 10, 8, 16), 0) << "nothing inside";
    // Every one of the 24 x 20 samples must be 0 or 255; i / 24 is the row and i % 24 the column,
    // with rows found through step.
    for (int i = 0; i < 24 * 20; ++i)
        EXPECT_TRUE(edges->data[(i / 24) * edges->step + i % 24] == 0 || edges->data[(i / 24) * edges->step + i % 24] == 255);
}

TEST(NeighbourhoodCanny, WritesOnlyTheRegion) {
    auto src = pattern(12, 10, 1);
    // The edge image is 16 x 12, larger than the 12 x 10 source, whose ROI becomes 8 x 6.
    auto edges = uniform(16, 12, 1, 77);
    setRoi(*src, 0, 0, 8, 6);
    ASSERT_EQ(facade().cannyEdges(src.get(), edges.get(), 10.0f, 30.0f), 0);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            if (x >= 8 || y >= 6) {
                // Only the 8 x 6 block at the destination's origin may change; every sample with x
                // >= 8 or y >= 6 must still be 77.
                EXPECT_EQ(at(*edges, x, y), 77) << x << "," << y;
            }
}

TEST(NeighbourhoodMean, RunningAverage) {
    auto a = uniform(5, 4, 3, 100);
    auto b = uniform(5, 4, 3, 201);
    // With count 2 the result is the midpoint: (100 + 201) / 2 = 150.5 in every sample.
    ASSERT_EQ(facade().mean(a.get(), b.get(), 2), 0);
    EXPECT_EQ(at(*a, 4, 3, 2), 150) << "150.5 rounds to even";
    auto same = uniform(5, 4, 3, 100);
    auto copy = uniform(5, 4, 3, 100);
    // Averaging an image with an equal one leaves it as it is, whatever the count.
    ASSERT_EQ(facade().mean(same.get(), copy.get(), 7), 0);
    EXPECT_EQ(bytes(*same), bytes(*copy));
    for (unsigned n : {0u, 1u}) {
        // A count of 0 or 1 gives code 1 even with null images, so the count is checked before the
        // images.
        EXPECT_EQ(facade().mean(nullptr, nullptr, n), 1);
        EXPECT_EQ(record().function, QString("mean - aN<=0"));
    }
    auto grey = uniform(5, 4, 1, 1);
    // A one-channel b against the three-channel a gives code 8; a b one pixel wider gives code 5,
    // as for any size mismatch.
    EXPECT_EQ(facade().mean(a.get(), grey.get(), 2), 8);
    auto wide = uniform(6, 4, 3, 1);
    EXPECT_EQ(facade().mean(a.get(), wide.get(), 2), 5);
}

TEST(NeighbourhoodErrors, CodesNamesAndUntouchedImages) {
    // Each case runs one call on a fresh pattern image of the given channels and size; small, a 4
    // x 3 one-channel pattern, serves as the undersized or unsuitable destination.
    struct Case {
        const char* what;
        int channels, w, h;
        std::function<int(LxImage& src, LxImage& small)> run;
        int code;
        const char* function;
    } cases[] = {
        {"blur image not larger than the mask", 1, 5, 9, [](LxImage& s, LxImage&) { return facade().blur(&s, 5, nullptr); }, 5, "blur"},
        {"maxFilter image not larger than the mask", 3, 9, 2, [](LxImage& s, LxImage&) { return facade().maxFilter(&s, 3, nullptr); }, 5, "maxFilter"},
        {"dilate image not larger than the mask", 1, 4, 4, [](LxImage& s, LxImage&) { return facade().dilate_erode(&s, -4, nullptr); }, 5, "dilate_erode"},
        {"blur dst too small", 1, 10, 10, [](LxImage& s, LxImage& d) { return facade().blur(&s, 3, &d); }, 5, "blur"},
        {"dilate dst too small", 1, 10, 10, [](LxImage& s, LxImage& d) { return facade().dilate_erode(&s, -3, &d); }, 5, "dilate_erode"},
        {"canny dst too small", 1, 10, 10, [](LxImage& s, LxImage& d) { return facade().cannyEdges(&s, &d, 1, 2); }, 5, "cannyEdges"},
        {"canny colour", 3, 10, 10, [](LxImage& s, LxImage& d) { return facade().cannyEdges(&s, &d, 1, 2); }, 8, "cannyEdges"},
        {"canny low above high", 1, 4, 3, [](LxImage& s, LxImage& d) { return facade().cannyEdges(&s, &d, 9, 2); }, 4, "cannyEdges"},
        {"maxFilter mask 0", 1, 10, 10, [](LxImage& s, LxImage&) { return facade().maxFilter(&s, 0, nullptr); }, 4, "maxFilter()"},
        {"blur two channels", 2, 10, 10, [](LxImage& s, LxImage&) { return facade().blur(&s, 3, nullptr); }, 8, "blur"},
        {"open empty region", 1, 10, 10, [](LxImage& s, LxImage&) { setRoi(s, 0, 0, 0, 4); return facade().open(&s, 1, nullptr); }, 4, "open"},
        {"close region outside", 3, 10, 10, [](LxImage& s, LxImage&) { setRoi(s, 5, 5, 6, 2); return facade().close(&s, 1, nullptr); }, 5, "close"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto src = pattern(c.w, c.h, c.channels);
        auto small = pattern(4, 3, 1);
        const auto before = bytes(*src), smallBefore = bytes(*small);
        EXPECT_EQ(c.run(*src, *small), c.code);
        // Names are compared exactly: the mask-0 argument error records "maxFilter()" with
        // parentheses, while the size errors record "maxFilter".
        EXPECT_EQ(record().function, QString(c.function));
        // A refused call must leave every byte of both images unchanged, padding included.
        EXPECT_EQ(bytes(*src), before);
        EXPECT_EQ(bytes(*small), smallBefore);
    }
}

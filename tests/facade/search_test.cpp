// Pattern and motion search through the facade: exact matches, ties, ROI-relative positions,
// the flow-guided choice among passing placements, the flow planes and their mean, and codes.
#include "pixel_fixture.h"

#include "ImageProcessor/primitives.h"

#include <climits>
#include <cmath>
#include <string>

using namespace pixtest;

namespace {

using Method = LxImageProcessor::MatchMethod;

// The three match methods, used by every test that loops over methods.
const Method kMethods[] = {LxImageProcessor::SqrDistanceNorm, LxImageProcessor::CrossCorrNorm,
                           LxImageProcessor::CrossCorrNormLevel};

// The score of an exact placement by method.
float exactScore(Method m) { return m == LxImageProcessor::SqrDistanceNorm ? 0.f : 1.f; }

// A repeatable pseudo-random sample for each (x, y, seed): the remainder modulo 241 lies in
// 0..240, and adding 7 moves it to 7..247.
int noise(int x, int y, int seed) { return int((unsigned(x) * 2654435761u ^ unsigned(y) * 40503u ^ unsigned(seed) * 977u) % 241u) + 7; }

// A single-channel image of noise samples; each seed gives its own image.
std::unique_ptr<LxImage> noisy(int w, int h, int seed) {
    return makeImage(w, h, 1, [seed](int x, int y, int) { return noise(x, y, seed); });
}

// The w x h block of `from` at (x, y) as an image of its own.
std::unique_ptr<LxImage> crop(const LxImage& from, int x, int y, int w, int h) {
    // Reads with at(), so the block must lie inside `from`; the result is a new single-channel
    // image.
    return makeImage(w, h, 1, [&](int i, int j, int) { return at(from, x + i, y + j); });
}

// Copies one byte per pixel, so it handles only single-channel images, and it uses each image's
// own step. The caller has to keep the block inside `into`.
void paste(LxImage& into, const LxImage& block, int x, int y) {
    for (int j = 0; j < block.height; ++j)
        for (int i = 0; i < block.width; ++i)
            into.data[(y + j) * into.step + x + i] = block.data[j * block.step + i];
}

// A smooth texture, periodic across (16 pixels) and down (11 pixels), moved right by dx.
std::unique_ptr<LxImage> periodic(int w, int h, double dx) {
    // Sample (x, y) is the unshifted texture at x - dx, so the content moves dx pixels right.
    // Crops therefore repeat exactly every 16 columns and every 11 rows.
    return makeImage(w, h, 1, [dx](int x, int y, int) {
        // 128 ± 60 ± 40 stays within 28..228, so no sample is clipped at 0 or 255.
        return int(std::lround(128 + 60 * std::sin(2 * M_PI * (x - dx) / 16) + 40 * std::sin(2 * M_PI * y / 11)));
    });
}

// A smooth field that does not repeat. Its amplitudes add up to 45 + 35 + 20 = 100, so the values
// stay within 28..228.
double smooth(double x, double y) {
    return 128 + 45 * std::sin(0.31 * x + 0.12 * y) + 35 * std::cos(0.23 * y - 0.17 * x) + 20 * std::sin(0.05 * x * y / 7);
}

std::unique_ptr<LxImage> moved(int w, int h, double dx, double dy) {
    // Sample (x, y) is smooth(x - dx, y - dy), which moves the content by (+dx, +dy), the motion
    // the flow tests expect to measure.
    return makeImage(w, h, 1, [dx, dy](int x, int y, int) { return int(std::lround(smooth(x - dx, y - dy))); });
}

} // namespace

// An 8x6 crop taken at (13, 7) must be found there with an exact score, under each method.
TEST(FindPattern, ExactMatchScoresAndPositionForEveryMethod) {
    auto image = noisy(40, 30, 1);
    auto patch = crop(*image, 13, 7, 8, 6);
    for (Method m : kMethods) {
        SCOPED_TRACE(int(m));
        QPoint position(-1, -1);
        // -5 is a value none of the methods scores here, so an exact score shows the output was
        // written.
        float value = -5;
        ASSERT_EQ(facade().findPattern(image.get(), patch.get(), m, position, value), 0);
        EXPECT_EQ(position, QPoint(13, 7));
        EXPECT_NEAR(value, exactScore(m), 1e-5);
    }
}

// Four ROIs are searched for the same block.
TEST(FindPattern, PositionsAreRelativeToTheRoiAndThePatternUsesItsRoiSize) {
    auto image = noisy(40, 30, 2);
    // A pattern image larger than its ROI: only its ROI's size from pixel (0, 0) is searched for.
    auto patch = makeImage(12, 9, 1, [&](int x, int y, int) { return x < 7 && y < 5 ? at(*image, 21 + x, 14 + y) : 0; });
    setRoi(*patch, 3, 2, 7, 5);
    const struct {
        LxImage::Roi roi;
        QPoint expected;
    } cases[] = {{{0, 0, 40, 30}, {21, 14}}, {{5, 3, 30, 25}, {16, 11}}, {{21, 14, 7, 5}, {0, 0}}, {{20, 10, 19, 19}, {1, 4}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.roi.x) + "," + std::to_string(c.roi.y));
        image->roi = c.roi;
        QPoint position;
        float value = 0;
        ASSERT_EQ(facade().findPattern(image.get(), patch.get(), LxImageProcessor::CrossCorrNormLevel, position, value), 0);
        EXPECT_EQ(position, c.expected);
        EXPECT_NEAR(value, 1.f, 1e-5);
        // The search leaves the image's ROI as it found it.
        EXPECT_EQ(image->roi.x, c.roi.x) << "the ROI is kept";
    }
}

// The patch is pasted twice into one image, so two placements score exactly the same.
TEST(FindPattern, TiesGoToTheFirstInRowMajorOrder) {
    auto patch = noisy(6, 5, 3);
    const struct {
        const char* what;
        QPoint a, b, first;
    } cases[] = {{"rows apart", {3, 19}, {24, 2}, {24, 2}}, {"one row", {25, 8}, {4, 8}, {4, 8}}};
    for (const auto& c : cases)
        for (Method m : kMethods) {
            SCOPED_TRACE(std::string(c.what) + ", method " + std::to_string(int(m)));
            // A new image for each run, so copies pasted in an earlier run do not remain.
            auto image = noisy(36, 28, 4);
            paste(*image, *patch, c.a.x(), c.a.y());
            paste(*image, *patch, c.b.x(), c.b.y());
            QPoint position;
            float value = 0;
            ASSERT_EQ(facade().findPattern(image.get(), patch.get(), m, position, value), 0);
            EXPECT_EQ(position, c.first);
        }
}

// With equal sizes there is only one placement, (0, 0), so the preset (4, 4) must be overwritten.
TEST(FindPattern, EqualSizesGiveTheOneScore) {
    auto a = noisy(9, 7, 5);
    auto b = noisy(9, 7, 6);
    QPoint position(4, 4);
    float value = 0;
    ASSERT_EQ(facade().findPattern(a.get(), a.get(), LxImageProcessor::CrossCorrNormLevel, position, value), 0);
    EXPECT_EQ(position, QPoint(0, 0));
    EXPECT_NEAR(value, 1.f, 1e-5);
    ASSERT_EQ(facade().findPattern(a.get(), b.get(), LxImageProcessor::CrossCorrNormLevel, position, value), 0);
    // Images with different seeds correlate weakly; this only requires a score below 0.5.
    EXPECT_LT(value, 0.5f);
    // Inverted samples correlate at -1.
    auto inverted = makeImage(9, 7, 1, [&](int x, int y, int) { return 255 - at(*a, x, y); });
    ASSERT_EQ(facade().findPattern(a.get(), inverted.get(), LxImageProcessor::CrossCorrNormLevel, position, value), 0);
    EXPECT_NEAR(value, -1.f, 1e-5);
}

// Each refused call must return its code, record the code, cause and name, and leave the preset
// outputs (-3, -4) and 42 untouched.
TEST(FindPattern, RefusalsLeaveTheOutputs) {
    auto grey = noisy(20, 20, 7);
    auto colour = pattern(20, 20, 3);
    auto patch = crop(*grey, 2, 2, 5, 5);
    auto big = noisy(21, 6, 8);
    auto outside = noisy(20, 20, 9);
    // This ROI runs to 10 + 11 = 21 columns in an image 20 wide.
    setRoi(*outside, 10, 10, 11, 5);
    const struct {
        const char* what;
        LxImage *image, *pattern;
        int method;
        int code, cause;
        // Missing inputs give code 7, colour inputs 8, and out-of-range method integers 1. A
        // pattern 21 wide in a 20-wide image reaches the primitive and brings back its size status
        // with code 4, while the ROI outside the image is refused with code 5 and no cause.
        const char* function;
    } cases[] = {
        {"missing image", nullptr, patch.get(), 2, 7, 0, "findPattern"},
        {"missing pattern", grey.get(), nullptr, 2, 7, 0, "findPattern"},
        {"colour image", colour.get(), patch.get(), 2, 8, 0, "findPattern"},
        {"colour pattern", grey.get(), colour.get(), 2, 8, 0, "findPattern"},
        {"method 3", grey.get(), patch.get(), 3, 1, 0, "findPattern"},
        {"method -1", grey.get(), patch.get(), -1, 1, 0, "findPattern"},
        {"pattern wider than the image", grey.get(), big.get(), 1, 4, ippStsSizeErr, "findPattern"},
        {"ROI reaching outside", outside.get(), patch.get(), 0, 5, 0, "findPattern"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QPoint position(-3, -4);
        float value = 42;
        // The cast lets the raw integers 3 and -1 reach the facade.
        EXPECT_EQ(facade().findPattern(c.image, c.pattern, Method(c.method), position, value), c.code);
        const Record r = record();
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.cause, c.cause);
        EXPECT_EQ(r.function.toStdString(), c.function);
        EXPECT_EQ(position, QPoint(-3, -4));
        EXPECT_EQ(value, 42);
    }
}

// The copies lie at x = 1 + 16k and y = 3 or 14. A threshold of 1.5 is above any normalised
// correlation, so no placement passes, and the best score, found first at (1, 3), wins.
TEST(FindPatternOF, WithoutPassingPlacementsTheBestWins) {
    auto frame = periodic(64, 30, 0);
    auto patch = crop(*frame, 17, 3, 12, 8);
    QPoint reference(40, 3), position;
    float value = 0;
    ASSERT_EQ(facade().findPatternOF(frame.get(), frame.get(), patch.get(), LxImageProcessor::CrossCorrNormLevel,
                                     1.5f, reference, position, value),
              0);
    // Every period matches exactly: the best is the first of them.
    EXPECT_EQ(position, QPoint(1, 3));
    EXPECT_NEAR(value, 1.f, 1e-5);
}

// With a 64x30 frame and a 12x8 patch, exact copies lie at x in {1, 17, 33, 49} and y in {3, 14}.
TEST(FindPatternOF, AmongPassingPlacementsTheOneNearestThePredictionWins) {
    // Still frames: the prediction is the reference itself.
    auto frame = periodic(64, 30, 0);
    auto patch = crop(*frame, 17, 3, 12, 8);
    const struct {
        Method method;
        float threshold;
        // From (30, 3) the nearest copy is 33. From (9, 3), 1 and 17 are both 8 away. From (10,
        // 4), 17 is 7 away and 1 is 9 away. From (47, 20), the nearest copy is (49, 14). For
        // SqrDistanceNorm the threshold is a ceiling, since an exact match scores 0.
        QPoint reference, expected;
    } cases[] = {
        {LxImageProcessor::CrossCorrNormLevel, 0.999f, {30, 3}, {33, 3}},
        {LxImageProcessor::CrossCorrNormLevel, 0.999f, {9, 3}, {1, 3}}, // a tie at 8: the earlier
        {LxImageProcessor::CrossCorrNorm, 0.9999f, {10, 4}, {17, 3}},
        {LxImageProcessor::SqrDistanceNorm, 0.0001f, {47, 20}, {49, 14}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.reference.x()) + "," + std::to_string(c.reference.y()));
        QPoint position, reference = c.reference;
        float value = 0;
        ASSERT_EQ(facade().findPatternOF(frame.get(), frame.get(), patch.get(), c.method, c.threshold, reference,
                                         position, value),
                  0);
        EXPECT_EQ(position, c.expected);
        // The winner is still an exact copy, so its score is the method's exact score.
        EXPECT_NEAR(value, exactScore(c.method), 1e-4);
    }
}

TEST(FindPatternOF, TheFlowMovesThePrediction) {
    // The texture moves one pixel right; exact copies of the pattern lie 16 pixels apart, at
    // 2 + 16k in the current frame. From reference 10 the copies at 2 and 18 are equally far;
    // the flow (+1) makes 18 the nearer.
    auto previous = periodic(64, 30, 0);
    auto current = periodic(64, 30, 1);
    // The crop is taken at 18 in the moved frame, so its copies lie at 2, 18, 34 and 50, all on
    // row 0.
    auto patch = crop(*current, 18, 0, 12, 8);
    QPoint reference(10, 0), position;
    float value = 0;
    ASSERT_EQ(facade().findPatternOF(previous.get(), current.get(), patch.get(), LxImageProcessor::CrossCorrNormLevel,
                                     0.999f, reference, position, value),
              0);
    // The prediction is 10 + 1 = 11, which is 7 from 18 and 9 from 2.
    EXPECT_EQ(position, QPoint(18, 0));
    // Without motion the earlier copy wins the tie.
    ASSERT_EQ(facade().findPatternOF(current.get(), current.get(), patch.get(), LxImageProcessor::CrossCorrNormLevel,
                                     0.999f, reference, position, value),
              0);
    // With no motion the prediction stays at 10, the tie remains, and the earlier copy (2) wins.
    EXPECT_EQ(position, QPoint(2, 0));
}

TEST(FindPatternOF, ReferencesOffTheFramesAreClampedOntoTheFlow) {
    auto frame = periodic(40, 24, 0);
    auto patch = crop(*frame, 5, 2, 10, 6);
    // The references include extreme integers and the frame's last pixel (39, 23). Each must be
    // clamped without failing the call.
    const QPoint references[] = {{-1000, 5000}, {INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MAX, INT_MIN}, {39, 23}};
    for (const QPoint& reference : references) {
        SCOPED_TRACE(std::to_string(reference.x()) + "," + std::to_string(reference.y()));
        QPoint position(-7, -7);
        float value = 0;
        QPoint ref = reference;
        ASSERT_EQ(facade().findPatternOF(frame.get(), frame.get(), patch.get(), LxImageProcessor::CrossCorrNormLevel,
                                         0.999f, ref, position, value),
                  0);
        EXPECT_NEAR(value, 1.f, 1e-4);
        // Exact copies of a crop taken at x 5 lie at 5 and 21, so any passing result is 5 plus a
        // multiple of 16.
        EXPECT_EQ((position.x() - 5) % 16, 0);
    }
}

// Missing inputs give code 7, colour inputs 8, method 5 gives 1, and frames of different widths
// (30 and 40) give 5. Every refusal is reported under findPatternOF and leaves the outputs
// untouched.
TEST(FindPatternOF, Refusals) {
    auto frame = periodic(40, 24, 0);
    auto colour = pattern(40, 24, 3);
    auto patch = crop(*frame, 5, 2, 10, 6);
    auto smaller = periodic(30, 24, 0);
    const struct {
        const char* what;
        LxImage *previous, *current, *pattern;
        int method, code;
    } cases[] = {
        {"missing previous", nullptr, frame.get(), patch.get(), 2, 7},
        {"missing pattern", frame.get(), frame.get(), nullptr, 2, 7},
        {"colour previous", colour.get(), frame.get(), patch.get(), 2, 8},
        {"colour current", frame.get(), colour.get(), patch.get(), 2, 8},
        {"colour pattern", frame.get(), frame.get(), colour.get(), 2, 8},
        {"method 5", frame.get(), frame.get(), patch.get(), 5, 1},
        {"frames of other sizes", smaller.get(), frame.get(), patch.get(), 2, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QPoint reference(0, 0), position(-3, -3);
        float value = 9;
        EXPECT_EQ(facade().findPatternOF(c.previous, c.current, c.pattern, Method(c.method), 0.5f, reference, position,
                                         value),
                  c.code);
        EXPECT_EQ(record().function.toStdString(), "findPatternOF");
        EXPECT_EQ(position, QPoint(-3, -3));
        EXPECT_EQ(value, 9);
    }
}

TEST(FindOpticalFlowLK, PlanesHoldTheMotionInSixteenthsAroundTheMiddle) {
    const struct {
        double dx, dy;
    } motions[] = {{0.5, -0.25}, {-1, 0}, {0, 0.75}, {0, 0}};
    // One still frame, compared with frames moved by each motion, among them no motion at all.
    auto previous = moved(40, 32, 0, 0);
    for (const auto& m : motions) {
        SCOPED_TRACE(std::to_string(m.dx) + "," + std::to_string(m.dy));
        auto current = moved(40, 32, m.dx, m.dy);
        auto vx = uniform(40, 32, 1, 0);
        auto vy = uniform(40, 32, 1, 0);
        ASSERT_EQ(facade().findOpticalFlowLK(previous.get(), current.get(), vx.get(), vy.get(), QPoint(5, 5)), 0);
        double sx = 0, sy = 0;
        int n = 0;
        // The mean skips a 4-pixel border and covers 24 rows of 32 samples: 768 samples.
        for (int y = 4; y < 28; ++y)
            for (int x = 4; x < 36; ++x) {
                sx += at(*vx, x, y);
                sy += at(*vy, x, y);
                ++n;
            }
        // Planes store 128 + 16 × velocity, so dx 0.5 gives about 136, and (136 - 128) / 16 = 0.5.
        // The tolerance is 0.08 plus 10% of the motion.
        EXPECT_NEAR((sx / n - 128) / 16, m.dx, 0.08 + 0.1 * std::fabs(m.dx));
        EXPECT_NEAR((sy / n - 128) / 16, m.dy, 0.08 + 0.1 * std::fabs(m.dy));
        // 99 cannot be the result for any of these motions, so a match shows the means were
        // written.
        double meanX = 99, meanY = 99;
        ASSERT_EQ(facade().findMeanOpticalFlowLK(previous.get(), current.get(), meanX, meanY, QPoint(5, 5)), 0);
        // The mean has a looser tolerance of 0.1 plus 15% of the motion.
        EXPECT_NEAR(meanX, m.dx, 0.1 + 0.15 * std::fabs(m.dx));
        EXPECT_NEAR(meanY, m.dy, 0.1 + 0.15 * std::fabs(m.dy));
    }
}

// Identical frames give exactly 128, meaning zero motion, in every plane sample, overwriting the
// 7s, and a mean of exactly 0.
TEST(FindOpticalFlowLK, StillFramesGiveTheZeroPlaneAndMean) {
    auto frame = moved(17, 13, 0, 0);
    auto vx = uniform(17, 13, 1, 7);
    auto vy = uniform(17, 13, 1, 7);
    ASSERT_EQ(facade().findOpticalFlowLK(frame.get(), frame.get(), vx.get(), vy.get(), QPoint(3, 7)), 0);
    EXPECT_EQ(bytes(*vx), bytes(*uniform(17, 13, 1, 128)));
    EXPECT_EQ(bytes(*vy), bytes(*uniform(17, 13, 1, 128)));
    double meanX = 5, meanY = 5;
    ASSERT_EQ(facade().findMeanOpticalFlowLK(frame.get(), frame.get(), meanX, meanY, QPoint(5, 5)), 0);
    EXPECT_EQ(meanX, 0.0);
    EXPECT_EQ(meanY, 0.0);
}

// The same pair of frames is given two ways: as standalone 16x12 crops, and as ROIs at (6, 4) of
// larger frames.
TEST(FindOpticalFlowLK, RunsBetweenTheRoisAndWritesOnlyThePlanesRois) {
    auto big = moved(30, 20, 0, 0);
    auto bigNext = moved(30, 20, 0.5, 0);
    auto previous = crop(*big, 6, 4, 16, 12);
    auto current = crop(*bigNext, 6, 4, 16, 12);
    // The same frames as ROIs of larger ones, and planes with ROIs elsewhere.
    setRoi(*big, 6, 4, 16, 12);
    setRoi(*bigNext, 6, 4, 16, 12);
    auto wholeX = uniform(16, 12, 1, 0), wholeY = uniform(16, 12, 1, 0);
    // The planes are 20x15 and filled with 3. Their ROIs sit at (2, 1) and (4, 3), so x covers
    // columns 2..17 and y covers columns 4..19.
    auto partX = uniform(20, 15, 1, 3), partY = uniform(20, 15, 1, 3);
    setRoi(*partX, 2, 1, 16, 12);
    setRoi(*partY, 4, 3, 16, 12);
    ASSERT_EQ(facade().findOpticalFlowLK(previous.get(), current.get(), wholeX.get(), wholeY.get(), QPoint(5, 5)), 0);
    ASSERT_EQ(facade().findOpticalFlowLK(big.get(), bigNext.get(), partX.get(), partY.get(), QPoint(5, 5)), 0);
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool inX = x >= 2 && x < 18 && y >= 1 && y < 13;
            const bool inY = x >= 4 && x < 20 && y >= 3 && y < 15;
            // Inside each ROI the plane must equal the standalone result shifted by the ROI
            // origin; outside, the 3s must remain.
            ASSERT_EQ(at(*partX, x, y), inX ? at(*wholeX, x - 2, y - 1) : 3) << x << "," << y;
            ASSERT_EQ(at(*partY, x, y), inY ? at(*wholeY, x - 4, y - 3) : 3) << x << "," << y;
        }
}

// A missing plane gives code 7, colour 8, and both a plane 11 wide against 12 and a window with a
// zero or negative side give 5. After every case, plane must be unchanged.
TEST(FindOpticalFlowLK, Refusals) {
    auto a = moved(12, 10, 0, 0);
    auto b = moved(12, 10, 1, 0);
    auto colour = pattern(12, 10, 3);
    auto plane = uniform(12, 10, 1, 1);
    auto plane2 = uniform(12, 10, 1, 1);
    auto narrow = uniform(11, 10, 1, 1);
    const struct {
        const char* what;
        LxImage *previous, *current, *vx, *vy;
        QPoint window;
        int code;
    } cases[] = {
        {"missing plane", a.get(), b.get(), plane.get(), nullptr, {5, 5}, 7},
        {"colour current", a.get(), colour.get(), plane.get(), plane2.get(), {5, 5}, 8},
        {"colour plane", a.get(), b.get(), colour.get(), plane2.get(), {5, 5}, 8},
        {"narrow plane", a.get(), b.get(), plane.get(), narrow.get(), {5, 5}, 5},
        {"empty window", a.get(), b.get(), plane.get(), plane2.get(), {0, 5}, 5},
        {"negative window", a.get(), b.get(), plane.get(), plane2.get(), {5, -1}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = bytes(*plane);
        EXPECT_EQ(facade().findOpticalFlowLK(c.previous, c.current, c.vx, c.vy, c.window), c.code);
        EXPECT_EQ(record().function.toStdString(), "findOpticalFlowLK");
        EXPECT_EQ(bytes(*plane), before);
    }
    double meanX = 3, meanY = 3;
    EXPECT_EQ(facade().findMeanOpticalFlowLK(a.get(), colour.get(), meanX, meanY, QPoint(5, 5)), 8);
    EXPECT_EQ(record().function.toStdString(), "findMeanOpticalFlowLK");
    // A size mismatch in the mean is recorded under findOpticalFlowLK, while the colour refusal
    // above is recorded under the mean's own name. Both refusals leave the means at 3.
    EXPECT_EQ(facade().findMeanOpticalFlowLK(a.get(), narrow.get(), meanX, meanY, QPoint(5, 5)), 5);
    EXPECT_EQ(record().function.toStdString(), "findOpticalFlowLK");
    EXPECT_EQ(meanX, 3);
    EXPECT_EQ(meanY, 3);
    // A success after a failure reports 0: the record starts afresh.
    EXPECT_EQ(facade().findOpticalFlowLK(a.get(), b.get(), plane.get(), plane2.get(), QPoint(5, 5)), 0);
    EXPECT_EQ(record().code, 0);
}

TEST(FindOpticalFlowLK, PlanesMayBeTheFramesThemselves) {
    auto previous = moved(20, 14, 0, 0);
    auto current = moved(20, 14, 0.5, 0.5);
    auto vx = uniform(20, 14, 1, 0), vy = uniform(20, 14, 1, 0);
    ASSERT_EQ(facade().findOpticalFlowLK(previous.get(), current.get(), vx.get(), vy.get(), QPoint(5, 5)), 0);
    // The frames are read whole before either plane is written.
    ASSERT_EQ(facade().findOpticalFlowLK(previous.get(), current.get(), previous.get(), current.get(), QPoint(5, 5)), 0);
    // Passing the frames as their own planes gives the same bytes as the separate planes computed
    // above.
    EXPECT_EQ(bytes(*previous), bytes(*vx));
    EXPECT_EQ(bytes(*current), bytes(*vy));
}

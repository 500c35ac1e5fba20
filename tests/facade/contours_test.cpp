// Contours and regions: outlines with their size and border filters, the best match to a
// reference outline, and flood-filled regions.
#include "pixel_fixture.h"

#include <opencv2/imgproc/imgproc_c.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace pixtest;

namespace {

// A rectangle given as origin and size, used for filled blocks and for ROIs. Zero and negative
// sizes appear in the refusal cases.
struct Box {
    int x, y, w, h;
};

// A one-channel image of `background` with filled rectangles of `value`.
std::unique_ptr<LxImage> blocks(int w, int h, std::vector<Box> boxes, int value = 255, int background = 0) {
    // All boxes get the same value, so overlapping boxes, like the L further down, need no drawing
    // order.
    return makeImage(w, h, 1, [&](int x, int y, int) {
        for (const Box& b : boxes)
            if (x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h)
                return value;
        return background;
    });
}

// Builds a sequence of integer points with element size 8, the same size the search reports for
// the outlines it finds.
LxCVSequence polygon(std::vector<QPoint> points) {
    LxCVSequence s(int(points.size()), 8);
    for (size_t i = 0; i < points.size(); ++i)
        s.putPoint(int(i), points[i].x(), points[i].y());
    return s;
}

// A QRect from inclusive corners: corners(40, 40, 59, 59) is 20 pixels wide.
QRect corners(int left, int top, int right, int bottom) { return QRect(QPoint(left, top), QPoint(right, bottom)); }

// -1 for both sizes keeps outlines of any size, as the unfiltered cases show. Each call must
// return 0, and results are appended to a fresh list.
QLinkedList<LxCVSequence> outlines(LxImage& image, int minSize = -1, int maxSize = -1, bool keepBorder = false,
                                   bool listAll = false) {
    QLinkedList<LxCVSequence> list;
    EXPECT_EQ(facade().findContourSeq(list, &image, minSize, maxSize, keepBorder, listAll), 0);
    return list;
}

// A marker result, to see whether an operation wrote it.
LxCVSequence marker() {
    // offsetX 1234 is a value no search in these tests produces, so finding it afterwards shows
    // that the result was not written.
    LxCVSequence s = polygon({{1, 1}, {2, 2}, {3, 1}});
    s.offsetX = 1234;
    return s;
}

} // namespace

// ---------------------------------------------------------------- findContourSeq

TEST(FacadeContours, SquareOutlineIsFilledAsTheTableSays) {
    // A 20x20 block at (40, 40) on a black 100x100 image.
    auto image = blocks(100, 100, {{40, 40, 20, 20}});
    const std::vector<uint8_t> before = bytes(*image);
    QLinkedList<LxCVSequence> list = outlines(*image);
    EXPECT_EQ(bytes(*image), before) << "the search works on a copy";
    ASSERT_EQ(list.size(), 1);
    LxCVSequence s = list.first();
    EXPECT_EQ(s.boundingRect, corners(40, 40, 59, 59));
    EXPECT_EQ(s.area, 361.0) << "the polygon through the outer pixel centres";
    EXPECT_EQ(s.cog, QPoint(49, 49));
    // Only the four corners are kept, and no perimeter is filled in.
    EXPECT_EQ(s.count, 4);
    EXPECT_EQ(s.elementSize, 8);
    // No ROI is set, so the offset is zero.
    EXPECT_EQ(s.offsetX, 0);
    EXPECT_EQ(s.perimeter, 0.0);
    EXPECT_EQ(s.ellipseCentre, QPoint(49, 49)) << "4 points: the rectangle's box";
    EXPECT_EQ(s.ellipseSize, QSize(20, 20));
    EXPECT_EQ(s.ellipseAngle, 0.0);
    // false returns the points without the ROI offset, which is zero here anyway.
    const QPolygon points = s.getPointArray(false);
    for (QPoint corner : {QPoint(40, 40), QPoint(59, 40), QPoint(59, 59), QPoint(40, 59)})
        EXPECT_TRUE(points.contains(corner)) << corner.x() << "," << corner.y();

    // The list is appended to, not cleared.
    EXPECT_EQ(facade().findContourSeq(list, image.get(), -1, -1, false, false), 0);
    EXPECT_EQ(list.size(), 2);
}

TEST(FacadeContours, PointsAreRelativeToTheRoiOrigin) {
    auto image = blocks(100, 100, {{40, 40, 20, 20}, {2, 2, 5, 5}});
    // The ROI from (10, 5) excludes the 5x5 block at (2, 2). The bounding rect comes out shifted
    // by the origin: 40 - 10 = 30 and 40 - 5 = 35.
    setRoi(*image, 10, 5, 80, 90);
    QLinkedList<LxCVSequence> list = outlines(*image);
    ASSERT_EQ(list.size(), 1) << "the small square lies outside the ROI";
    LxCVSequence s = list.first();
    EXPECT_EQ(s.offsetX, 10);
    EXPECT_EQ(s.offsetY, 5);
    EXPECT_EQ(s.boundingRect, corners(30, 35, 49, 54));
    // With true the ROI offset is added back, which gives the block's image corner (40, 40).
    EXPECT_TRUE(s.getPointArray(true).contains(QPoint(40, 40)));
    EXPECT_EQ(image->roi.x, 10) << "the caller's ROI stays";
}

TEST(FacadeContours, BorderContoursAreDroppedUnlessKept) {
    // Outlines reaching within two pixels of the ROI's edge are border contours.
    const struct {
        Box square;
        bool border;
    } cases[] = {
        {{0, 40, 20, 20}, true},  {{1, 40, 20, 20}, true},  {{2, 40, 20, 20}, false},
        {{40, 2, 20, 20}, false}, {{40, 1, 20, 20}, true},  {{78, 40, 20, 20}, false},
        {{79, 40, 20, 20}, true}, {{40, 78, 20, 20}, false}, {{40, 79, 20, 20}, true},
        {{80, 80, 20, 20}, true},
    };
    // On the 100-wide image, a square at x = 2 leaves columns 0-1 free and is kept, while one at x
    // = 1 is dropped. At x = 78 it ends at column 97, leaving 98-99, and is kept; at 79 it is
    // dropped. When border contours are kept, the square is returned in every case.
    for (const auto& c : cases) {
        SCOPED_TRACE("square at " + std::to_string(c.square.x) + "," + std::to_string(c.square.y));
        auto image = blocks(100, 100, {c.square});
        EXPECT_EQ(outlines(*image).size(), c.border ? 0 : 1);
        EXPECT_EQ(outlines(*image, -1, -1, true).size(), 1);
    }
}

TEST(FacadeContours, SizeFiltersCompareBothEllipseAxes) {
    // The square's ellipse is 20x20, since four points give the box. Bounds of 20..20 keep it,
    // while 21 as minimum or 19 as maximum drop it.
    auto square = blocks(100, 100, {{40, 40, 20, 20}});
    // A disc of radius 15: its outline has more than 5 points, so its ellipse is fitted (~30).
    auto disc = makeImage(100, 100, 1, [](int x, int y, int) {
        return (x - 50) * (x - 50) + (y - 50) * (y - 50) <= 15 * 15 ? 255 : 0;
    });
    const struct {
        LxImage* image;
        int minSize, maxSize;
        bool kept;
    } cases[] = {
        {square.get(), -1, -1, true}, {square.get(), 30, -1, false}, {square.get(), -1, 10, false},
        {square.get(), 20, 20, true}, {square.get(), 21, -1, false}, {square.get(), -1, 19, false},
        {disc.get(), 26, 34, true},   {disc.get(), 34, -1, false},   {disc.get(), -1, 26, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.minSize) + ".." + std::to_string(c.maxSize));
        EXPECT_EQ(outlines(*c.image, c.minSize, c.maxSize).size(), c.kept ? 1 : 0);
    }
}

TEST(FacadeContours, ListAllTakesHolesAndOutlinesWithoutAreaAreSkipped) {
    // A frame (outer square with a hole), a single pixel and a one-pixel line.
    auto image = makeImage(100, 100, 1, [](int x, int y, int) {
        const bool frame = x >= 10 && x < 50 && y >= 10 && y < 50 && !(x >= 20 && x < 40 && y >= 20 && y < 40);
        const bool speck = x == 70 && y == 70;
        const bool line = y == 80 && x >= 60 && x < 90;
        return frame || speck || line ? 255 : 0;
    });
    // Without listAll, only the frame's outer outline is returned; the speck and the line have no
    // area and are skipped.
    EXPECT_EQ(outlines(*image).size(), 1);
    QLinkedList<LxCVSequence> all = outlines(*image, -1, -1, false, true);
    ASSERT_EQ(all.size(), 2);
    // The outer outline spans columns 10-49, 40 wide. The hole's outline runs through columns 19
    // and 40, 22 wide. The sum holds in either list order.
    EXPECT_EQ(all.first().boundingRect.width() + all.last().boundingRect.width(), 40 + 22)
        << "the outer outline and the hole's (through the frame's inner pixels)";
}

// The marker appended first must remain the only entry, showing that no refused call adds to the
// list.
TEST(FacadeContours, FindContourSeqRefusals) {
    QLinkedList<LxCVSequence> list;
    list.append(marker());
    auto colour = uniform(20, 20, 3, 0);
    EXPECT_EQ(facade().findContourSeq(list, colour.get(), -1, -1, false, false), LxImageProcessor::WRONG_CHANNEL);
    EXPECT_EQ(record().function, "findContourSeq");
    EXPECT_EQ(facade().findContourSeq(list, nullptr, -1, -1, false, false), LxImageProcessor::NULL_IMAGE_POINTER);

    auto image = blocks(40, 40, {{10, 10, 10, 10}});
    // A ROI from (30, 30), 20 wide, runs past the 40-pixel image and gives WRONG_IMAGE_SIZE; so
    // does a negative origin.
    setRoi(*image, 30, 30, 20, 20);
    EXPECT_EQ(facade().findContourSeq(list, image.get(), -1, -1, false, false), LxImageProcessor::WRONG_IMAGE_SIZE);
    setRoi(*image, -1, 0, 10, 10);
    EXPECT_EQ(facade().findContourSeq(list, image.get(), -1, -1, false, false), LxImageProcessor::WRONG_IMAGE_SIZE);
    // A zero or negative width is reported as IPP_ERROR with ippStsSizeErr as the cause, not as
    // WRONG_IMAGE_SIZE.
    for (Box roi : {Box{0, 0, 0, 10}, Box{5, 5, -3, 10}}) {
        setRoi(*image, roi.x, roi.y, roi.w, roi.h);
        EXPECT_EQ(facade().findContourSeq(list, image.get(), -1, -1, false, false), LxImageProcessor::IPP_ERROR);
        EXPECT_EQ(record().cause, ippStsSizeErr);
    }
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.first().offsetX, 1234);
}

// ---------------------------------------------------------------- findContour

namespace {

// A filled right triangle with legs of `side` pixels at (x, y).
void addTriangle(LxImage& image, int x, int y, int side) {
    // Writes straight into the buffer by row step, ignoring any ROI. Row j holds j + 1 pixels from
    // x, so the vertical leg is on the left and the hypotenuse runs down to the right.
    for (int j = 0; j < side; ++j)
        for (int i = 0; i <= j; ++i)
            image.data[(y + j) * image.step + x + i] = 255;
}

// Everything findContour returns: its code and the two outputs. The outputs start as the marker
// and -7 so that untouched outputs can be recognised.
struct Match {
    int code;
    LxCVSequence result;
    float similarity;
};

// The reference is taken by value, so tests can change its area between calls. SqrDistanceNorm is
// the only method these tests use.
Match match(LxImage& image, LxCVSequence reference, int minSize = -1, int maxSize = -1) {
    Match m{0, marker(), -7.0f};
    m.code = facade().findContour(&image, &reference, LxImageProcessor::SqrDistanceNorm, minSize, maxSize, m.result,
                                  m.similarity);
    return m;
}

} // namespace

TEST(FacadeContours, FindContourReturnsAnEqualCandidateWithSimilarityZero) {
    // A square and a triangle give two candidates. Each found outline, used as the reference, must
    // match itself with similarity 0.
    auto image = blocks(120, 100, {{10, 10, 20, 20}});
    addTriangle(*image, 50, 20, 40);
    QLinkedList<LxCVSequence> all = outlines(*image);
    ASSERT_EQ(all.size(), 2);
    for (const LxCVSequence& candidate : all) {
        const Match m = match(*image, candidate);
        EXPECT_EQ(m.code, 0);
        EXPECT_EQ(m.similarity, 0.0f);
        EXPECT_EQ(m.result.boundingRect, candidate.boundingRect);
        EXPECT_EQ(m.result.area, candidate.area);
    }
}

namespace {

// Wraps both point arrays in stack-held CvSeq headers without copying them, then takes the I3
// shape distance. The tests expect findContour to report this distance as the similarity when it
// chooses by shape.
double shapeDistance(LxCVSequence& a, LxCVSequence& b) {
    CvSeq headerA, headerB;
    CvSeqBlock blockA, blockB;
    CvSeq* seqA = cvMakeSeqHeaderForArray(CV_SEQ_POLYGON, sizeof(CvSeq), 8, a.getData(), a.count, &headerA, &blockA);
    CvSeq* seqB = cvMakeSeqHeaderForArray(CV_SEQ_POLYGON, sizeof(CvSeq), 8, b.getData(), b.count, &headerB, &blockB);
    return cvMatchShapes(seqA, seqB, CV_CONTOURS_MATCH_I3, 0);
}

} // namespace

TEST(FacadeContours, FindContourChoosesByShapeThenByArea) {
    // Candidates: a square of area 361 and a larger triangle.
    auto image = blocks(120, 100, {{10, 10, 20, 20}});
    addTriangle(*image, 50, 20, 40);
    QLinkedList<LxCVSequence> all = outlines(*image);
    ASSERT_EQ(all.size(), 2);
    // The square's outline starts at column 10; the other candidate is the triangle.
    LxCVSequence square = all.first().boundingRect.left() == 10 ? all.first() : all.last();
    LxCVSequence triangle = all.first().boundingRect.left() == 10 ? all.last() : all.first();
    // The square's polygon through the pixel centres has area 19 * 19 = 361; the 40-pixel
    // triangle's must exceed 700.
    ASSERT_EQ(square.area, 361.0);
    ASSERT_GT(triangle.area, 700.0);

    // A small triangle always nearer in area to the square: its shape decides while the
    // triangle's area is within a factor of 4 of the reference's, else its area.
    LxCVSequence reference = polygon({{0, 0}, {0, 20}, {20, 20}});
    // At exactly area / 4 the choice goes by area. Shape decides only while the triangle's area is
    // strictly below four times the reference's.
    const struct {
        double refArea;
        bool byShape;
    } cases[] = {
        {500.0, true}, {triangle.area / 4 + 1, true}, {triangle.area / 4 - 1, false}, {triangle.area / 4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refArea);
        reference.area = c.refArea;
        const Match m = match(*image, reference);
        EXPECT_EQ(m.code, 0);
        if (c.byShape) {
            EXPECT_EQ(m.result.boundingRect, triangle.boundingRect);
            EXPECT_FLOAT_EQ(m.similarity, float(shapeDistance(reference, triangle)));
        } else {
            EXPECT_EQ(m.result.boundingRect, square.boundingRect);
            // A choice made by area reports the fixed similarity 0.1.
            EXPECT_EQ(m.similarity, 0.1f);
        }
    }

    // The same candidate wins both: its shape distance, a tenth of it above 1.
    auto squareOnly = blocks(60, 60, {{10, 10, 20, 20}});
    // A 60x10 rectangle against the 20x20 square; the asserts below check that its shape distance
    // lies between 1 and 10.
    reference = polygon({{0, 0}, {59, 0}, {59, 9}, {0, 9}}); // 6:1
    reference.area = 361;
    const double s = shapeDistance(reference, square);
    ASSERT_GT(s, 1.0) << "the case needs a distance above 1";
    ASSERT_LT(s, 10.0);
    const Match m = match(*squareOnly, reference);
    EXPECT_EQ(m.code, 0);
    EXPECT_EQ(m.result.boundingRect, square.boundingRect);
    // Above 1, the reported similarity is the distance divided by 10: a distance of 3 would be
    // reported as 0.3.
    EXPECT_FLOAT_EQ(m.similarity, float(s / 10));
}

TEST(FacadeContours, FindContourWritesNothingWithoutAChoice) {
    auto image = blocks(60, 60, {{10, 10, 20, 20}});
    // Same shape, but no area within 1e6 to fall back to, and far beyond the factor of 4.
    LxCVSequence square = polygon({{0, 0}, {9, 0}, {9, 9}, {0, 9}});
    square.area = 5e6;
    // Neither bound beaten: a rectangle of 12:1 against a square is far beyond distance 10.
    LxCVSequence bar = polygon({{0, 0}, {119, 0}, {119, 9}, {0, 9}});
    bar.area = 5e6;
    // Both references fail with IMPROC_ERROR, recorded as findContour(), and neither output is
    // written.
    for (const LxCVSequence* reference : {&square, &bar}) {
        const Match m = match(*image, *reference);
        EXPECT_EQ(m.code, LxImageProcessor::IMPROC_ERROR);
        EXPECT_EQ(record().function, "findContour()");
        EXPECT_EQ(m.result.offsetX, 1234);
        EXPECT_EQ(m.similarity, -7.0f);
    }

    // No candidate at all: no error, nothing written.
    auto black = uniform(60, 60, 1, 0);
    const Match none = match(*black, square);
    EXPECT_EQ(none.code, 0);
    EXPECT_EQ(none.result.offsetX, 1234);
}

TEST(FacadeContours, FindContourRefusals) {
    auto image = blocks(60, 60, {{10, 10, 20, 20}});
    LxCVSequence reference = polygon({{0, 0}, {9, 0}, {9, 9}, {0, 9}});
    reference.area = 81;
    // Both outputs start as recognisable values and must still hold them after the refused calls.
    LxCVSequence result = marker();
    float similarity = -7.0f;

    auto colour = uniform(60, 60, 3, 0);
    EXPECT_EQ(facade().findContour(colour.get(), &reference, LxImageProcessor::SqrDistanceNorm, -1, -1, result,
                                   similarity),
              LxImageProcessor::WRONG_CHANNEL);
    EXPECT_EQ(record().function, "findContour");
    // A null reference is reported as NULL_IMAGE_POINTER.
    EXPECT_EQ(facade().findContour(image.get(), nullptr, LxImageProcessor::SqrDistanceNorm, -1, -1, result,
                                   similarity),
              LxImageProcessor::NULL_IMAGE_POINTER);

    // A reference without points.
    LxCVSequence cleared(reference);
    // clear() removes the points, and such a reference is refused with the general IMPROC_ERROR.
    cleared.clear();
    EXPECT_EQ(facade().findContour(image.get(), &cleared, LxImageProcessor::SqrDistanceNorm, -1, -1, result,
                                   similarity),
              LxImageProcessor::IMPROC_ERROR);

    // The search's own failure stays in the record; the operation returns the general error.
    setRoi(*image, 50, 50, 20, 20);
    EXPECT_EQ(facade().findContour(image.get(), &reference, LxImageProcessor::SqrDistanceNorm, -1, -1, result,
                                   similarity),
              LxImageProcessor::IMPROC_ERROR);
    // record() keeps the inner search's code and function name rather than findContour's.
    EXPECT_EQ(record().code, LxImageProcessor::WRONG_IMAGE_SIZE);
    EXPECT_EQ(record().function, "findContourSeq");
    EXPECT_EQ(result.offsetX, 1234);
    EXPECT_EQ(similarity, -7.0f);
}

// ---------------------------------------------------------------- findFloodFillSeq

namespace {

struct Fill {
    int code;
    LxCVSequence result;
};

// byEllipse defaults to true, so size bounds are compared with the fitted ellipse. Null low and
// high give the default difference of 4 seen in the difference test.
Fill floodFill(LxImage& image, QPoint seed, int minSize = -1, int maxSize = -1, int* low = nullptr,
               int* high = nullptr, bool byEllipse = true) {
    Fill f{0, marker()};
    f.code = facade().findFloodFillSeq(f.result, &image, seed, minSize, maxSize, low, high, byEllipse);
    return f;
}

} // namespace

TEST(FacadeContours, FloodFillRegionKeepsItsOuterRing) {
    // A 30x20 block of 100 at (20, 30) on a background of 50; the seed lies inside the block.
    auto image = blocks(100, 80, {{20, 30, 30, 20}}, 100, 50);
    const std::vector<uint8_t> before = bytes(*image);
    Fill f = floodFill(*image, QPoint(25, 35));
    // The fill leaves the caller's image unchanged byte for byte.
    EXPECT_EQ(bytes(*image), before);
    ASSERT_EQ(f.code, 0);
    EXPECT_EQ(f.result.offsetX, 20) << "the region's box corner";
    EXPECT_EQ(f.result.offsetY, 30);
    EXPECT_EQ(f.result.boundingRect, corners(0, 0, 29, 19)) << "relative to the box, outer ring included";
    // The area is 29 * 19 = 551, from the outline polygon through the outer pixel centres.
    EXPECT_EQ(f.result.area, 29.0 * 19.0);
    EXPECT_EQ(f.result.cog, QPoint(14, 9));
    EXPECT_EQ(f.result.ellipseSize, QSize(30, 20));
    // With the offset added back, the block's last pixel (49, 49) lies on the outline.
    EXPECT_TRUE(f.result.getPointArray(true).contains(QPoint(49, 49)));

    // Contour search clears the outer ring of its image: regions that reach their box's edge
    // on every side must still come out whole, here three pixels wide and an L two wide.
    auto bar = blocks(40, 40, {{10, 5, 3, 10}}, 200, 0);
    Fill n = floodFill(*bar, QPoint(11, 9));
    ASSERT_EQ(n.code, 0);
    // A 3x10 bar: its outline through the centres spans 2 by 9, giving area 18.
    EXPECT_EQ(n.result.boundingRect, corners(0, 0, 2, 9));
    EXPECT_EQ(n.result.area, 18.0);
    EXPECT_EQ(n.result.offsetX, 10);
    auto ell = blocks(40, 40, {{5, 5, 2, 10}, {5, 13, 10, 2}}, 200, 0);
    // An L made of a 2x10 upright and a 10x2 foot, filled together; its box is 10x10 from (5, 5).
    n = floodFill(*ell, QPoint(6, 6));
    ASSERT_EQ(n.code, 0);
    EXPECT_EQ(n.result.boundingRect, corners(0, 0, 9, 9));
    EXPECT_EQ(n.result.area, 12.0);
    EXPECT_EQ(n.result.offsetY, 5);
}

TEST(FacadeContours, FloodFillSeedAndOffsetFollowTheRoi) {
    auto image = blocks(100, 80, {{20, 30, 30, 20}}, 100, 50);
    setRoi(*image, 10, 20, 60, 50);
    const Fill f = floodFill(*image, QPoint(25, 35)); // image coordinates
    ASSERT_EQ(f.code, 0);
    EXPECT_EQ(f.result.offsetX, 20) << "ROI origin + box corner in the ROI";
    EXPECT_EQ(f.result.offsetY, 30);
    EXPECT_EQ(f.result.boundingRect, corners(0, 0, 29, 19));

    // The region cut by the ROI: only its part inside.
    setRoi(*image, 30, 35, 60, 40);
    // The ROI from (30, 35) cuts the block (columns 20-49, rows 30-49) down to columns 30-49 and
    // rows 35-49. The region box is therefore 20 x 15, with corners (0, 0)-(19, 14).
    const Fill cut = floodFill(*image, QPoint(31, 36));
    ASSERT_EQ(cut.code, 0);
    EXPECT_EQ(cut.result.offsetX, 30);
    EXPECT_EQ(cut.result.offsetY, 35);
    EXPECT_EQ(cut.result.boundingRect, corners(0, 0, 19, 14));
}

TEST(FacadeContours, FloodFillDifferencesBoundTheRegion) {
    // Stripes of 100, 104 and 105: the default difference of 4 takes the first two.
    auto image = makeImage(80, 40, 1, [](int x, int y, int) {
        if (y < 10 || y >= 30 || x < 10 || x >= 70)
            return 0;
        return x < 30 ? 100 : x < 50 ? 104 : 105;
    });
    const struct {
        int diff;
        bool given;
        int width;
    } cases[] = {{0, false, 40}, {3, true, 20}, {4, true, 40}, {5, true, 60}};
    // From a seed on 100: a difference of 3 reaches only the first 20-wide stripe, 4 adds the 104
    // stripe (40 wide) and 5 adds 105 as well (60 wide). Null bounds behave like 4.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given ? std::to_string(c.diff) : std::string("null"));
        int low[1] = {c.diff}, high[1] = {c.diff};
        const Fill f = floodFill(*image, QPoint(15, 20), -1, -1, c.given ? low : nullptr, c.given ? high : nullptr);
        ASSERT_EQ(f.code, 0);
        EXPECT_EQ(f.result.boundingRect, corners(0, 0, c.width - 1, 19));
    }
    // Only upwards: 104 and 105 lie above 100, so the low difference does not matter.
    int low[1] = {0}, high[1] = {5};
    EXPECT_EQ(floodFill(*image, QPoint(15, 20), -1, -1, low, high).result.boundingRect.width(), 60);
}

TEST(FacadeContours, FloodFillOnColourFindsRegionsOfEitherThresholdResult) {
    // Seed colour (0, 200, 200) on (2, 60, 60): in the first channel, the one with the most
    // contrast after the threshold, the region comes out 0 and is inverted to be found.
    auto image = makeImage(60, 50, 3, [](int x, int y, int c) {
        const bool inside = x >= 10 && x < 40 && y >= 5 && y < 25;
        return inside ? (c == 0 ? 0 : 200) : (c == 0 ? 2 : 60);
    });
    // The region box starts at (10, 5) whichever threshold result the region has.
    const Fill f = floodFill(*image, QPoint(20, 10));
    ASSERT_EQ(f.code, 0);
    EXPECT_EQ(f.result.offsetX, 10);
    EXPECT_EQ(f.result.offsetY, 5);
    EXPECT_EQ(f.result.boundingRect, corners(0, 0, 29, 19));

    // Region 255 in the chosen channel: found as it is.
    auto plain = makeImage(60, 50, 3, [](int x, int y, int c) {
        return x >= 10 && x < 40 && y >= 5 && y < 25 ? 90 + c : 10;
    });
    EXPECT_EQ(floodFill(*plain, QPoint(20, 10)).result.boundingRect, corners(0, 0, 29, 19));
}

TEST(FacadeContours, FloodFillSizeFiltersByEllipseOrRectangle) {
    // A diagonal ellipse: its box is 38 x 38, its fitted ellipse about 49 x 11.
    auto band = makeImage(80, 80, 1, [](int x, int y, int) {
        const double u = (x + y - 80) / std::sqrt(2.0), v = (x - y) / std::sqrt(2.0);
        return u * u / 625 + v * v / 36 <= 1 ? 150 : 20;
    });
    const struct {
        int minSize, maxSize;
        bool byEllipse, kept;
    } cases[] = {
        {-1, -1, true, true},   {20, -1, false, true}, {20, -1, true, false}, {-1, 40, false, true},
        {-1, 40, true, false},  {10, 50, true, true},  {-1, 36, false, false}, {39, -1, false, false},
    };
    // Box bounds use the 38x38 box: min 20 and max 40 keep it, while max 36 and min 39 drop it.
    // Ellipse bounds need both axes inside: min 20 fails on the minor axis of about 11, max 40
    // fails on the major axis of about 49, and 10..50 keeps it.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.minSize) + ".." + std::to_string(c.maxSize) + (c.byEllipse ? " ellipse" : " box"));
        const Fill f = floodFill(*band, QPoint(40, 40), c.minSize, c.maxSize, nullptr, nullptr, c.byEllipse);
        EXPECT_EQ(f.code, 0);
        // A region was returned exactly when the marker's offsetX was overwritten; the code is 0
        // whether or not the region was kept.
        EXPECT_EQ(f.result.offsetX != 1234, c.kept);
    }
    // A single pixel has no area: no region, no error.
    auto speck = blocks(20, 20, {{9, 9, 1, 1}}, 100, 0);
    const Fill f = floodFill(*speck, QPoint(9, 9));
    EXPECT_EQ(f.code, 0);
    EXPECT_EQ(f.result.offsetX, 1234);
}

TEST(FacadeContours, FloodFillRefusals) {
    const struct {
        const char* what;
        int channels;
        Box roi;
        QPoint seed;
        int code;
    } cases[] = {
        {"four channels", 4, {0, 0, 20, 20}, {5, 5}, LxImageProcessor::WRONG_CHANNEL},
        {"two channels", 2, {0, 0, 20, 20}, {5, 5}, LxImageProcessor::WRONG_CHANNEL},
        {"seed left of the ROI", 1, {5, 5, 10, 10}, {4, 6}, LxImageProcessor::CV_ERROR},
        {"seed below the ROI", 3, {5, 5, 10, 10}, {6, 15}, LxImageProcessor::CV_ERROR},
        {"ROI beyond the image", 1, {10, 10, 20, 20}, {12, 12}, LxImageProcessor::WRONG_IMAGE_SIZE},
        {"empty ROI", 1, {0, 0, 0, 20}, {0, 0}, LxImageProcessor::IPP_ERROR},
        {"negative ROI", 3, {2, 2, 5, -1}, {2, 2}, LxImageProcessor::IPP_ERROR},
    };
    // Two and four channels are refused with WRONG_CHANNEL. A seed at x = 4, left of a ROI
    // starting at 5, or at y = 15, one past a ROI covering rows 5-14, gives CV_ERROR. A ROI past
    // the image gives WRONG_IMAGE_SIZE, and an empty or negative one gives IPP_ERROR.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LxImage image(20, 20, c.channels);
        // Zeroed across step * height bytes, so the row padding is defined too.
        std::fill(image.data, image.data + image.step * image.height, 0);
        setRoi(image, c.roi.x, c.roi.y, c.roi.w, c.roi.h);
        const Fill f = floodFill(image, c.seed);
        EXPECT_EQ(f.code, c.code);
        EXPECT_EQ(f.result.offsetX, 1234);
    }
    LxCVSequence result = marker();
    // A null image is reported as NULL_IMAGE_POINTER and recorded under findFloodFillSeq.
    EXPECT_EQ(facade().findFloodFillSeq(result, nullptr, QPoint(0, 0), -1, -1, nullptr, nullptr, true),
              LxImageProcessor::NULL_IMAGE_POINTER);
    EXPECT_EQ(record().function, "findFloodFillSeq");
}

// ---------------------------------------------------------------- calcBoundingEllipse

TEST(FacadeContours, CalcBoundingEllipse) {
    LxCVSequence few = polygon({{10, 20}, {14, 20}, {14, 22}, {10, 22}}); // rectangle (10, 20, 5, 3)
    CvSeq header;
    CvSeqBlock block;
    // The header wraps the point array of few without copying it, so few must outlive contour.
    CvSeq* contour = cvMakeSeqHeaderForArray(CV_SEQ_POLYGON, sizeof(CvSeq), 8, few.getData(), 4, &header, &block);
    // With four points the box is the points' bounding rectangle counted in pixels: columns 10-14
    // make it 5 wide, rows 20-22 make it 3 high, and the centre is (12, 21).
    CvBox2D box = facade().calcBoundingEllipse(contour);
    EXPECT_EQ(box.center.x, 12.0f);
    EXPECT_EQ(box.center.y, 21.0f);
    EXPECT_EQ(box.size.width, 5.0f);
    EXPECT_EQ(box.size.height, 3.0f);
    EXPECT_EQ(box.angle, 0.0f);

    // Twelve points on a circle of radius 10 around (30, 40), rounded to integers. With more than
    // four points an ellipse is fitted, close to a 20x20 circle.
    std::vector<QPoint> ring;
    for (int i = 0; i < 12; ++i)
        ring.push_back(QPoint(int(std::lround(30 + 10 * std::cos(i * M_PI / 6))),
                              int(std::lround(40 + 10 * std::sin(i * M_PI / 6)))));
    LxCVSequence many = polygon(ring);
    contour = cvMakeSeqHeaderForArray(CV_SEQ_POLYGON, sizeof(CvSeq), 8, many.getData(), 12, &header, &block);
    box = facade().calcBoundingEllipse(contour);
    EXPECT_NEAR(box.center.x, 30.0f, 0.5f);
    EXPECT_NEAR(box.center.y, 40.0f, 0.5f);
    EXPECT_NEAR(box.size.width, 20.0f, 1.0f);
    EXPECT_NEAR(box.size.height, 20.0f, 1.0f);

    // Not a sequence of integer points: nothing read, a zero box.
    double pairs[14] = {};
    // Seven 16-byte elements of a generic kind, unlike the 8-byte integer points above; the result
    // is the zero box, as for a null sequence.
    contour = cvMakeSeqHeaderForArray(CV_SEQ_KIND_GENERIC, sizeof(CvSeq), 16, pairs, 7, &header, &block);
    box = facade().calcBoundingEllipse(contour);
    EXPECT_EQ(box.size.width, 0.0f);
    EXPECT_EQ(box.center.x, 0.0f);
    box = facade().calcBoundingEllipse(nullptr);
    EXPECT_EQ(box.size.width, 0.0f);
}

// Hostile callers of the contour operations: missing images, headers that lie about their
// buffers, regions anywhere in the int range, odd steps, and seeds, differences, sizes and
// reference outlines of any value. Every call ends in its proper code, touches no byte outside
// the image's pixels (guards poisoned under ASan, row padding) and never changes the image.
#include "hostile_kit.h"
#include "pixel_fixture.h"

#include "ImageProcessor/primitives.h"

#include <climits>
#include <functional>
#include <string>
#include <vector>

using namespace pixtest;
using namespace hostile;

namespace {

using P = LxImage*;

// Each entry is one operation under test, and every test walks the whole table. `channels` gives a
// layout the operation accepts, so each test builds images that are valid apart from the one fault
// it checks.
struct ContourOp {
    const char* name;
    int channels; // a layout the operation takes
    // The code returned and whether the record holds another (findContour reports its
    // search's failures as code 1 and keeps theirs in the record).
    std::function<int(P image)> run;
    // Only findContour sets this flag. expectRefusal uses it to expect IMPROC_ERROR as the
    // returned code for every refusal except a null image, null data or a wrong channel count. The
    // record still holds the underlying code.
    bool searchesFirst = false;
};

// A square outline of four points, with 8-byte elements (compare the 12-byte case in
// ReferenceOutlinesOfAnyShape). Its corners run from (0,0) to (9,9), so its area is 9 x 9 = 81.
LxCVSequence squareReference() {
    LxCVSequence s(4, 8);
    const int xy[4][2] = {{0, 0}, {9, 0}, {9, 9}, {0, 9}};
    for (int i = 0; i < 4; ++i)
        s.putPoint(i, xy[i][0], xy[i][1]);
    s.area = 81;
    return s;
}

// The found region is thrown away and only the returned code counts. Null differences and sizes of
// -1 are the defaults that the hostile cases replace one at a time.
int floodFillAt(P image, QPoint seed, int* low = nullptr, int* high = nullptr, int minSize = -1, int maxSize = -1) {
    LxCVSequence result;
    return facade().findFloodFillSeq(result, image, seed, minSize, maxSize, low, high, true);
}

// Seeding at the ROI's top-left keeps the seed inside any valid region. A null image still gets a
// seed, so the library's own null check is what refuses it.
QPoint roiOrigin(P image) { return image ? QPoint(image->roi.x, image->roi.y) : QPoint(0, 0); }

const ContourOp kOps[] = {
    {"findContourSeq", 1,
     [](P image) {
         QLinkedList<LxCVSequence> list;
         return facade().findContourSeq(list, image, -1, -1, true, true);
     }},
    {"findContour", 1,
     [](P image) {
         // A fresh reference is built for every call, so no earlier call can have altered it.
         LxCVSequence reference = squareReference(), result;
         float similarity = 0;
         return facade().findContour(image, &reference, LxImageProcessor::CrossCorrNorm, -1, -1, result, similarity);
     },
     true},
    {"findFloodFillSeq", 3, [](P image) { return floodFillAt(image, roiOrigin(image)); }},
};

// The returned code and the record after a refusal by `name` with `code`.
void expectRefusal(const ContourOp& op, int got, int code, const char* name, int cause = 0) {
    // The record is read right after the call, so it describes that call alone.
    const Record r = record();
    // Example: findContour with an empty ROI must return IMPROC_ERROR. Its record must still hold
    // IPP_ERROR from "copy" with cause ippStsSizeErr. The name is replaced by "findContourSeq"
    // only when the expected name is the operation's own.
    const bool bySearch = op.searchesFirst && code != LxImageProcessor::NULL_IMAGE_POINTER
                       && code != LxImageProcessor::NULL_IMAGE && code != LxImageProcessor::WRONG_CHANNEL;
    EXPECT_EQ(got, bySearch ? int(LxImageProcessor::IMPROC_ERROR) : code);
    EXPECT_EQ(r.code, code);
    EXPECT_EQ(r.function.toStdString(), bySearch && std::string(name) == op.name ? "findContourSeq" : name);
    EXPECT_EQ(r.cause, cause);
}

// intact() checks the guards and the row padding, while unchanged() compares every byte, pixels
// included.
void expectUntouched(TestImage& image) {
    EXPECT_TRUE(image.intact()) << "a byte outside the pixels changed";
    EXPECT_TRUE(image.unchanged()) << "the image changed";
}

} // namespace

TEST(HostileContours, MissingImagesAndBuffers) {
    for (const ContourOp& op : kOps) {
        SCOPED_TRACE(op.name);
        expectRefusal(op, op.run(nullptr), LxImageProcessor::NULL_IMAGE_POINTER, op.name);
        // foreign() gives a step of 7 x channels + 5, so every row ends in five bytes of padding
        // that the operation must not write.
        Image image = foreign(7, 5, op.channels, 1);
        uint8_t* kept = image->image.data;
        image->image.data = nullptr;
        expectRefusal(op, op.run(image->get()), LxImageProcessor::NULL_IMAGE, op.name);
        // Restores the header so the image is left as it was built.
        image->image.data = kept;
    }
}

TEST(HostileContours, ChannelCountsTheOperationDoesNotTake) {
    for (const ContourOp& op : kOps)
        for (int channels : {-1, 0, 2, op.channels == 1 ? 3 : 4, 5}) {
            SCOPED_TRACE(std::string(op.name) + ", " + std::to_string(channels) + " channels");
            // std::max keeps the step positive for -1 and 0 channels. For example, -1 channels
            // gives a step of 7 + 5 = 12.
            Image image(new TestImage(7, 5, channels, 7 * std::max(channels, 1) + 5, 1));
            expectRefusal(op, op.run(image->get()), LxImageProcessor::WRONG_CHANNEL, op.name);
            expectUntouched(*image);
        }
}

TEST(HostileContours, RegionsAnywhereInTheIntRange) {
    // Every non-empty ROI here leaves the 7 x 5 image. {0,0,8,5} is one column too wide, and
    // {INT_MAX-1,0,2,2} overflows int when x + width is formed in 32 bits.
    const LxImage::Roi rois[] = {
        {INT_MAX, INT_MAX, 10, 10}, {INT_MIN, 0, 3, 3},     {0, INT_MIN, 3, 3},       {0, 0, INT_MAX, INT_MAX},
        {-1, 0, 3, 3},              {5, 3, 3, 3},           {INT_MAX - 1, 0, 2, 2},   {0, 0, 8, 5},
        {0, 0, 0, 5},               {2, 1, -3, 2},          {INT_MIN, INT_MIN, 0, 0}, {1, 1, INT_MIN, INT_MIN},
    };
    for (const ContourOp& op : kOps)
        for (const LxImage::Roi& roi : rois) {
            SCOPED_TRACE(std::string(op.name) + ", ROI " + std::to_string(roi.x) + "," + std::to_string(roi.y) + " "
                         + std::to_string(roi.width) + "x" + std::to_string(roi.height));
            Image image = foreign(7, 5, op.channels, 1);
            image->image.roi = roi;
            const int code = op.run(image->get());
            // Emptiness is checked before position. {INT_MIN,INT_MIN,0,0} therefore fails in the
            // copy primitive with a size error rather than as WRONG_IMAGE_SIZE.
            if (roi.width <= 0 || roi.height <= 0)
                expectRefusal(op, code, LxImageProcessor::IPP_ERROR, "copy", ippStsSizeErr);
            else
                expectRefusal(op, code, LxImageProcessor::WRONG_IMAGE_SIZE, op.name);
            expectUntouched(*image);
        }
}

TEST(HostileContours, HeadersThatLieAboutTheirBufferAreRefused) {
    for (const ContourOp& op : kOps)
        for (const LyingHeader& lie : kLyingHeaders) {
            SCOPED_TRACE(std::string(op.name) + ": " + lie.what);
            // Over a buffer of 64 bytes: no check may trust more than the header can hold.
            Image image(new TestImage(lie.width, lie.height, op.channels, lie.step, 4, 64));
            // A 1 x 1 ROI at the origin would lie on the image if the header were believed, so
            // only the header's own checks can refuse it.
            image->image.roi = {0, 0, 1, 1};
            expectRefusal(op, op.run(image->get()), LxImageProcessor::WRONG_IMAGE_SIZE, op.name);
            expectUntouched(*image);
        }
}

TEST(HostileContours, ShortAndLongStepsGiveTheSameOutlines) {
    // Blocks of 200 on 0, with ragged edges, at any row step.
    const auto fill = [](TestImage& image) {
        LxImage& im = image.image;
        for (int y = 0; y < im.height; ++y)
            for (int x = 0; x < im.width; ++x)
                for (int c = 0; c < im.channels; ++c)
                    im.data[y * im.step + x * im.channels + c] = ((x / 5 + y / 4) % 2 && (x + y) % 7) ? 200 : 0;
    };
    for (const ContourOp& op : kOps) {
        SCOPED_TRACE(op.name);
        std::vector<std::vector<QPolygon>> outlines;
        // The extra bytes per row give steps from exactly one row wide up to 64 bytes of padding,
        // with odd amounts in between.
        for (int extra : {0, 1, 3, 5, 64}) {
            Image image(new TestImage(23, 17, op.channels, 23 * op.channels + extra, 2));
            fill(*image);
            // Makes the filled pixels the reference that intact() compares against.
            image->buffer()->settle();
            image->image.roi = {1, 2, 20, 14};
            QLinkedList<LxCVSequence> list;
            LxCVSequence region;
            // One-channel operations, including findContour, go through findContourSeq. The
            // three-channel one is seeded at (12,5) inside the ROI {1,2,20,14}.
            const int code = op.channels == 1
                           ? facade().findContourSeq(list, image->get(), -1, -1, true, true)
                           : facade().findFloodFillSeq(region, image->get(), QPoint(12, 5), -1, -1, nullptr, nullptr,
                                                       false);
            EXPECT_EQ(code, 0);
            // The region is appended on both paths; on the findContourSeq path it is an empty
            // sequence. Every step's list therefore has the same shape.
            list.append(region);
            std::vector<QPolygon> points;
            for (LxCVSequence& s : list)
                points.push_back(s.getPointArray(true));
            outlines.push_back(points);
            EXPECT_TRUE(image->intact());
        }
        // Every other step must give exactly the outlines found with no padding.
        for (size_t i = 1; i < outlines.size(); ++i)
            EXPECT_EQ(outlines[i], outlines[0]);
        ASSERT_FALSE(outlines[0].empty());
        // The first outline needs at least three points, so the comparison above is not between
        // empty results.
        EXPECT_GE(outlines[0].front().size(), 3) << "an outline was found";
    }
}

TEST(HostileContours, FloodFillParametersOfAnyValue) {
    // Only the first component of `negative` is below zero, which is enough for a refusal.
    int negative[3] = {-1, 4, 4}, huge[3] = {INT_MAX, INT_MAX, INT_MAX}, zero[3] = {0, 0, 0};
    const struct {
        const char* what;
        QPoint seed;
        int *low, *high;
        int minSize, maxSize;
        int code;
    } cases[] = {
        {"seed at INT_MIN", {INT_MIN, INT_MIN}, nullptr, nullptr, -1, -1, LxImageProcessor::CV_ERROR},
        {"seed at INT_MAX", {INT_MAX, 0}, nullptr, nullptr, -1, -1, LxImageProcessor::CV_ERROR},
        {"seed left of the ROI", {0, 2}, nullptr, nullptr, -1, -1, LxImageProcessor::CV_ERROR},
        {"seed past the ROI", {7, 2}, nullptr, nullptr, -1, -1, LxImageProcessor::CV_ERROR},
        {"negative difference", {3, 2}, negative, zero, -1, -1, LxImageProcessor::CV_ERROR},
        {"negative high difference", {3, 2}, zero, negative, -1, -1, LxImageProcessor::CV_ERROR},
        {"huge differences", {3, 2}, huge, huge, -1, -1, 0},
        {"no differences", {3, 2}, zero, zero, INT_MIN, INT_MAX, 0},
        {"sizes at the int limits", {3, 2}, nullptr, nullptr, INT_MAX, INT_MIN, 0},
    };
    for (int channels : {1, 3})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(channels) + " channels");
            Image image = foreign(9, 6, channels, 3);
            image->image.roi = {1, 1, 6, 4};
            const int code = floodFillAt(image->get(), c.seed, c.low, c.high, c.minSize, c.maxSize);
            EXPECT_EQ(code, c.code);
            // Only failures are checked for the function name. A success leaves no reported
            // function to compare.
            if (code) {
                EXPECT_EQ(record().function, "findFloodFillSeq");
            }
            expectUntouched(*image);
        }
}

TEST(HostileContours, ReferenceOutlinesOfAnyShape) {
    // The white square covers 10 <= x, y < 30, a 20 x 20 block with an area of 400.
    auto image = makeImage(40, 40, 1, [](int x, int y, int) { return x >= 10 && x < 30 && y >= 10 && y < 30 ? 255 : 0; });
    LxCVSequence cleared = squareReference();
    cleared.clear();
    LxCVSequence wide(4, 12);
    wide.area = 81;
    LxCVSequence none(0, 8);
    LxCVSequence line(3, 8);
    for (int i = 0; i < 3; ++i)
        line.putPoint(i, i, i);
    line.area = 400;
    LxCVSequence single(1, 8);
    single.putPoint(0, 5, 5);
    const struct {
        const char* what;
        LxCVSequence* reference;
        int code;
    } cases[] = {
        {"cleared", &cleared, LxImageProcessor::IMPROC_ERROR},
        {"elements of 12 bytes", &wide, LxImageProcessor::IMPROC_ERROR},
        {"no points", &none, LxImageProcessor::IMPROC_ERROR},
        {"a line with an area", &line, 0},
        {"one point", &single, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LxCVSequence result;
        float similarity = 0;
        const int code = facade().findContour(image.get(), c.reference, LxImageProcessor::SqrDistanceNorm, -1, -1,
                                              result, similarity);
        EXPECT_EQ(code, c.code);
    }
}

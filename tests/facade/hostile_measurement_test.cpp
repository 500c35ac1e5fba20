// Hostile callers of the measurement operations: missing images, headers that lie about their
// buffers, regions anywhere in the int range, masks of any header and outlines with points of
// any value. Every call ends in its proper code, reads no byte outside the images' pixels
// (guards poisoned under ASan), never changes an image's pixels, and writes no output when
// it is refused.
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

// Marker each histogram bin starts with; untouched() sees a write whenever a bin no longer holds
// it.
constexpr unsigned int kUnwritten = 0xDEADBEEFu;

// One call with its outputs, which start as markers.
struct Outputs {
    // Every output starts at a marker, -7 for the ints, the points and the mean, so a refusal can
    // be checked to have written nothing and a success to have written something.
    int values[8] = {-7, -7, -7, -7, -7, -7, -7, -7};
    QPoint positions[2] = {QPoint(-7, -7), QPoint(-7, -7)};
    std::vector<unsigned int> bins = std::vector<unsigned int>(16, kUnwritten);
    double mean = -7.0;

    // True only while every value, bin, position and the mean still hold their start markers; a
    // single written bin or coordinate makes it false. A call that wrote a marker's own value back
    // would go unseen.
    bool untouched() const {
        for (int v : values)
            if (v != -7)
                return false;
        for (unsigned int b : bins)
            if (b != kUnwritten)
                return false;
        return positions[0] == QPoint(-7, -7) && positions[1] == QPoint(-7, -7) && mean == -7.0;
    }
};

// One measurement operation as the tests drive it. run calls the facade with the image and aims
// its outputs at an Outputs. channels gives a layout the call accepts. fromRoi decides where
// RegionsAnywhereInTheIntRange expects the measured block to start.
struct MeasureOp {
    const char* name;
    int channels;   // a layout the operation takes
    bool fromRoi;   // the block starts at the ROI's origin (else at pixel (0, 0))
    std::function<int(P image, Outputs& out)> run;
};

// The order is fixed: ChannelCountsTheOperationDoesNotTake pairs refused[i] with kOps[i], so
// inserting or reordering an entry here needs the same change there.
const MeasureOp kOps[] = {
    {"findMinMax", 3, false,
     [](P image, Outputs& o) {
         // Channel 1 is measured. The two values and two positions land in values[0], values[1],
         // positions[0] and positions[1], leaving the rest of Outputs as markers.
         return facade().findMinMax(image, 1, o.values[0], o.values[1], o.positions[0], o.positions[1]);
     }},
    {"minMax", 4, false, [](P image, Outputs& o) { return facade().minMax(image, o.values, o.values + 4); }},
    {"createHistogram", 1, true,
     [](P image, Outputs& o) {
         // No mask. The null pointer is cast so the overload taking an LxImage is chosen over the
         // one taking an outline. The 16 bins asked for match the 16 entries of bins.
         return facade().createHistogram(o.bins.data(), &o.mean, image, static_cast<LxImage*>(nullptr), 100, 16);
     }},
};

// Checks a refusal twice: in the code the call returned and in the facade's record, whose function
// name and cause must match too. cause stays 0 unless a primitive's status is expected.
void expectRefusal(int got, int code, const std::string& name, int cause = 0) {
    const Record r = record();
    EXPECT_EQ(got, code);
    EXPECT_EQ(r.code, code);
    EXPECT_EQ(r.function.toStdString(), name);
    EXPECT_EQ(r.cause, cause);
}

// intact() covers the bytes around and between the pixels, and unchanged() covers the pixels
// themselves; both must hold after every measurement.
void expectUntouched(TestImage& image) {
    EXPECT_TRUE(image.intact()) << "a byte outside the pixels changed";
    EXPECT_TRUE(image.unchanged()) << "the image changed";
}

// Builds an outline with one entry per point, in the given order; the caller sets the offsets
// afterwards.
LxCVSequence polygon(const std::vector<QPoint>& points) {
    LxCVSequence s(int(points.size()), 8);
    for (size_t i = 0; i < points.size(); ++i)
        s.putPoint(int(i), points[i].x(), points[i].y());
    return s;
}

} // namespace

// Each operation must tell a missing image from a header without pixels and write no output for
// either. The same Outputs serves both calls, so untouched() at the end covers them together.
TEST(HostileMeasurement, MissingImagesAndBuffers) {
    for (const MeasureOp& op : kOps) {
        SCOPED_TRACE(op.name);
        Outputs out;
        expectRefusal(op.run(nullptr, out), LxImageProcessor::NULL_IMAGE_POINTER, op.name);
        Image image = foreign(7, 5, op.channels, 1);
        uint8_t* kept = image->image.data;
        // Only the pointer is cleared; width, height, step and channels stay valid, so the missing
        // buffer is the only fault.
        image->image.data = nullptr;
        expectRefusal(op.run(image->get(), out), LxImageProcessor::NULL_IMAGE, op.name);
        image->image.data = kept;
        EXPECT_TRUE(out.untouched());
    }
}

TEST(HostileMeasurement, ChannelCountsTheOperationDoesNotTake) {
    // Counts each operation must refuse, by the position of its kOps entry: findMinMax takes 1 and
    // 3, minMax takes 1, 3 and 4, and createHistogram takes only 1.
    const std::vector<int> refused[] = {{-1, 0, 2, 4, 5}, {-1, 0, 2, 5}, {-1, 0, 2, 3, 4, 5}};
    for (size_t i = 0; i < 3; ++i)
        for (int channels : refused[i]) {
            const MeasureOp& op = kOps[i];
            SCOPED_TRACE(std::string(op.name) + ", " + std::to_string(channels) + " channels");
            // The step stays positive and longer than the row for every count: 7 * max(channels,
            // 1) + 5 gives 12 for -1 and 0, 19 for 2 and 40 for 5, so only the channel count is
            // wrong.
            Image image(new TestImage(7, 5, channels, 7 * std::max(channels, 1) + 5, 1));
            Outputs out;
            expectRefusal(op.run(image->get(), out), LxImageProcessor::WRONG_CHANNEL, op.name);
            expectUntouched(*image);
            EXPECT_TRUE(out.untouched());
        }
}

// Each ROI's expected code is worked out rather than listed. An empty size is checked first, then
// a block that leaves the 7 x 5 image, and anything else must succeed.
TEST(HostileMeasurement, RegionsAnywhereInTheIntRange) {
    const LxImage::Roi rois[] = {
        {INT_MAX, INT_MAX, 10, 10}, {INT_MIN, 0, 3, 3},     {0, INT_MIN, 3, 3},       {0, 0, INT_MAX, INT_MAX},
        {-1, 0, 3, 3},              {5, 3, 3, 3},           {INT_MAX - 1, 0, 2, 2},   {0, 0, 8, 5},
        {0, 0, 0, 5},               {2, 1, -3, 2},          {INT_MIN, INT_MIN, 0, 0}, {1, 1, INT_MIN, INT_MIN},
        {2, 1, 5, 4},               {0, 0, 7, 5},
    };
    for (const MeasureOp& op : kOps)
        for (const LxImage::Roi& roi : rois) {
            SCOPED_TRACE(std::string(op.name) + ", ROI " + std::to_string(roi.x) + "," + std::to_string(roi.y) + " "
                         + std::to_string(roi.width) + "x" + std::to_string(roi.height));
            Image image = foreign(7, 5, op.channels, 1);
            image->image.roi = roi;
            Outputs out;
            const int code = op.run(image->get(), out);
            // fromRoi operations measure at the ROI's origin, the others at pixel (0, 0) with the
            // ROI's size. The 64-bit x and y keep x + width from wrapping: {INT_MAX - 1, 0, 2, 2}
            // gives 2^31 + 1 > 7 for createHistogram, but 0 + 2 <= 7 for findMinMax, which
            // succeeds.
            const qint64 x = op.fromRoi ? roi.x : 0, y = op.fromRoi ? roi.y : 0;
            // An empty block reaches a primitive, which refuses it with ippStsSizeErr. The record
            // names that primitive: copy for createHistogram and name() for the others.
            if (roi.width <= 0 || roi.height <= 0) {
                expectRefusal(code, LxImageProcessor::IPP_ERROR, op.fromRoi ? "copy" : std::string(op.name) + "()",
                              ippStsSizeErr);
                EXPECT_TRUE(out.untouched());
            } else if (x < 0 || y < 0 || x + roi.width > 7 || y + roi.height > 5) {
                expectRefusal(code, LxImageProcessor::WRONG_IMAGE_SIZE, op.name);
                EXPECT_TRUE(out.untouched());
            } else {
                EXPECT_EQ(code, 0);
                // A success must have written at least one output.
                EXPECT_FALSE(out.untouched());
            }
            expectUntouched(*image);
        }
}

// Every lying header from the kit must be refused as a size fault by every operation, with no
// output written.
TEST(HostileMeasurement, HeadersThatLieAboutTheirBufferAreRefused) {
    for (const MeasureOp& op : kOps)
        for (const LyingHeader& lie : kLyingHeaders) {
            SCOPED_TRACE(std::string(op.name) + ": " + lie.what);
            // Over a buffer of 64 bytes: no check may trust more than the header can hold.
            Image image(new TestImage(lie.width, lie.height, op.channels, lie.step, 4, 64));
            // A 1 x 1 ROI lies inside any positive claimed size, so the ROI itself gives no reason
            // to refuse.
            image->image.roi = {0, 0, 1, 1};
            Outputs out;
            expectRefusal(op.run(image->get(), out), LxImageProcessor::WRONG_IMAGE_SIZE, op.name);
            expectUntouched(*image);
            EXPECT_TRUE(out.untouched());
        }
}

// The image's ROI is 5 x 3 at (1, 2). A mask passes only when it is exactly 5 x 3, with a step of
// at least 5 and three such rows in its buffer. A short step, a negative step, a missing row, one
// column more than the ROI and INT_MAX dimensions are each refused.
TEST(HostileMeasurement, MasksThatLieOrDoNotFit) {
    const struct {
        const char* what;
        int width, height, step;
        size_t bytes;
        int code;
    } masks[] = {
        {"fitting", 5, 3, 8, 24, 0},
        {"short step", 5, 3, 4, 24, LxImageProcessor::WRONG_IMAGE_SIZE},
        {"negative step", 5, 3, -8, 24, LxImageProcessor::WRONG_IMAGE_SIZE},
        {"one row short", 5, 2, 8, 16, LxImageProcessor::WRONG_IMAGE_SIZE},
        {"one column more", 6, 3, 8, 24, LxImageProcessor::WRONG_IMAGE_SIZE},
        {"huge", INT_MAX, INT_MAX, 8, 24, LxImageProcessor::WRONG_IMAGE_SIZE},
    };
    for (const auto& m : masks) {
        SCOPED_TRACE(m.what);
        Image image = foreign(7, 5, 1, 2);
        image->image.roi = {1, 2, 5, 3};
        // The mask is built from the case's size, step and byte count, with one channel and seed
        // 3.
        Image mask(new TestImage(m.width, m.height, 1, m.step, 3, m.bytes));
        Outputs out;
        const int code =
            facade().createHistogram(out.bins.data(), &out.mean, image->get(), mask->get(), 0, 16);
        if (m.code) {
            expectRefusal(code, m.code, "createHistogram");
            EXPECT_TRUE(out.untouched());
        } else {
            // The fitting mask only has to succeed; its bins are not checked.
            EXPECT_EQ(code, 0);
        }
        expectUntouched(*image);
        expectUntouched(*mask);
    }
}

// Each outline point is shifted by offsetX and offsetY before it is placed on the 7 x 5 image, and
// the cases need that sum taken without wrapping, as (1, 1) plus INT_MAX would. With an offset of
// 6, (-5, -5) becomes (1, 1) and (-2, -3) becomes (4, 3), so the outline lies on the image.
TEST(HostileMeasurement, OutlinesWithPointsOfAnyValue) {
    const struct {
        const char* what;
        std::vector<QPoint> points;
        int offsetX, offsetY;
        int code;
    } cases[] = {
        {"inside", {{1, 1}, {3, 1}, {3, 3}, {1, 3}}, 2, 0, 0},
        {"offset cancels the points", {{-5, -5}, {-2, -5}, {-2, -3}}, 6, 6, 0},
        {"points at INT_MIN", {{INT_MIN, INT_MIN}, {0, 0}, {0, 2}}, 0, 0, LxImageProcessor::WRONG_IMAGE_SIZE},
        {"points at INT_MAX", {{INT_MAX, INT_MAX}, {INT_MAX, 0}, {0, 0}}, 0, 0, LxImageProcessor::WRONG_IMAGE_SIZE},
        {"spanning the int range", {{INT_MIN, 0}, {INT_MAX, 0}, {0, 2}}, 0, 0, LxImageProcessor::WRONG_IMAGE_SIZE},
        {"offset at INT_MAX", {{0, 0}, {1, 0}, {1, 1}}, INT_MAX, INT_MAX, LxImageProcessor::WRONG_IMAGE_SIZE},
        {"offset at INT_MIN", {{0, 0}, {1, 0}, {1, 1}}, INT_MIN, 0, LxImageProcessor::WRONG_IMAGE_SIZE},
        {"one pixel past the bottom", {{0, 0}, {2, 0}, {2, 4}}, 0, 1, LxImageProcessor::WRONG_IMAGE_SIZE},
        {"one point", {{6, 4}}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Image image = foreign(7, 5, 1, 5);
        // A small ROI that a refused call must leave as it is; its x is checked below.
        image->image.roi = {1, 1, 2, 2};
        LxCVSequence region = polygon(c.points);
        region.offsetX = c.offsetX;
        region.offsetY = c.offsetY;
        Outputs out;
        const int code = facade().createHistogram(out.bins.data(), &out.mean, image->get(), &region, 0, 16);
        if (c.code) {
            expectRefusal(code, c.code, "createHistogram");
            EXPECT_TRUE(out.untouched());
            EXPECT_EQ(image->image.roi.x, 1) << "a refusal keeps the ROI";
        } else {
            EXPECT_EQ(code, 0);
            unsigned int total = 0;
            for (unsigned int b : out.bins)
                total += b;
            // A success counts at least one pixel: even the single point (6, 4), the image's last
            // pixel, adds one to some bin.
            EXPECT_GE(total, 1u);
        }
        expectUntouched(*image);
    }
}

// Hostile callers of the search operations: missing images, channel counts they do not take,
// regions anywhere in the int range, headers that lie about their buffers, and windows,
// thresholds, references and overlaps of any value. Every call ends in its proper code,
// touches no byte outside the images' pixels and never changes the caller's images.
#include "hostile_kit.h"
#include "pixel_fixture.h"

#include "ImageProcessor/primitives.h"

#include <climits>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace pixtest;
using namespace hostile;

namespace {

using P = LxImage*;

// Clean one-channel images the operations pair with the hostile one.
struct Partners {
    // Partners are built fresh for each call with their own seeds, so unchanged() on a plane
    // compares against what that call started with.
    Image pattern = foreign(2, 2, 1, 5);
    Image planeX = foreign(7, 5, 1, 6);
    Image planeY = foreign(7, 5, 1, 7);
    Image second = foreign(7, 5, 1, 8);
};

// One search operation: the channel counts it must refuse, a call that pairs the hostile image
// with the partners, and the codes it must give for regions. offImage is for a block of positive
// size off the image; empty and emptyCause are for an empty one.
struct SearchOp {
    const char* name;
    std::vector<int> refusedChannels;
    std::function<int(P image, Partners& p)> run;
    // The code of a region of positive size off the image, and of an empty one.
    int offImage, empty;
    int emptyCause;
};

// The codes are written as numbers. The pattern searches give 5 off the image and 4 with
// ippStsSizeErr for an empty region, while the flow operations give 5 with no cause for both.
const SearchOp kOps[] = {
    {"findPattern", {-1, 0, 2, 3, 4, 5},
     [](P image, Partners& p) {
         QPoint position;
         float value;
         // The 2 x 2 pattern fits in a 7 x 5 image, so only the hostile image can cause a refusal.
         return facade().findPattern(image, p.pattern->get(), LxImageProcessor::CrossCorrNormLevel, position, value);
     },
     5, 4, ippStsSizeErr},
    {"findPatternOF", {-1, 0, 2, 3, 5},
     [](P image, Partners& p) {
         QPoint reference(1, 1), position;
         float value;
         // The hostile image is both the previous and the current frame, so one bad header shows
         // in both slots.
         return facade().findPatternOF(image, image, p.pattern->get(), LxImageProcessor::SqrDistanceNorm, 0.5f,
                                       reference, position, value);
     },
     5, 4, ippStsSizeErr},
    {"findOpticalFlowLK", {-1, 0, 2, 3, 4},
     [](P image, Partners& p) {
         // A 5 x 5 window; the hostile image is both frames and the partners take the flow planes.
         return facade().findOpticalFlowLK(image, image, p.planeX->get(), p.planeY->get(), QPoint(5, 5));
     },
     5, 5, 0},
    {"findMeanOpticalFlowLK", {-1, 0, 2, 3, 4},
     [](P image, Partners&) {
         double x, y;
         return facade().findMeanOpticalFlowLK(image, image, x, y, QPoint(5, 5));
     },
     5, 5, 0},
};

// Compares the returned code with the recorded one and checks the recorded function and cause. The
// name is compared even for code 0, where callers pass an empty string.
void expectRecord(int got, int code, const char* function, int cause = 0) {
    const Record r = record();
    EXPECT_EQ(got, code);
    EXPECT_EQ(r.code, code);
    EXPECT_EQ(r.function.toStdString(), function);
    EXPECT_EQ(r.cause, cause);
}

void expectUntouched(TestImage& image) {
    EXPECT_TRUE(image.intact()) << "a byte outside the pixels changed";
    EXPECT_TRUE(image.unchanged()) << "the image changed";
}

} // namespace

// Faults are checked in this order for each operation: a null image, a header whose data is null,
// then each refused channel count on a header that is otherwise sound.
TEST(HostileSearch, MissingImagesBuffersAndChannelCounts) {
    for (const SearchOp& op : kOps) {
        SCOPED_TRACE(op.name);
        Partners partners;
        expectRecord(op.run(nullptr, partners), LxImageProcessor::NULL_IMAGE_POINTER, op.name);
        Image image = foreign(7, 5, 1, 1);
        uint8_t* kept = image->image.data;
        image->image.data = nullptr;
        expectRecord(op.run(image->get(), partners), LxImageProcessor::NULL_IMAGE, op.name);
        image->image.data = kept;
        for (int channels : op.refusedChannels) {
            SCOPED_TRACE(std::to_string(channels) + " channels");
            // The step 7 * max(channels, 1) + 5 keeps every row inside its step, so the count
            // alone is at fault.
            Image odd(new TestImage(7, 5, channels, 7 * std::max(channels, 1) + 5, 1));
            expectRecord(op.run(odd->get(), partners), LxImageProcessor::WRONG_CHANNEL, op.name);
            expectUntouched(*odd);
        }
    }
}

// Every ROI here is either empty or reaches off the 7 x 5 image. For example, {5, 3, 3, 3} ends at
// 8 > 7 and {INT_MAX - 1, 0, 2, 2} runs past INT_MAX. None is accepted, so only the two region
// codes of each SearchOp are expected.
TEST(HostileSearch, RegionsAnywhereInTheIntRange) {
    const LxImage::Roi rois[] = {
        {INT_MAX, INT_MAX, 10, 10}, {INT_MIN, 0, 3, 3},     {0, INT_MIN, 3, 3},       {0, 0, INT_MAX, INT_MAX},
        {-1, 0, 3, 3},              {5, 3, 3, 3},           {INT_MAX - 1, 0, 2, 2},   {0, 0, 8, 5},
        {0, 0, 0, 5},               {2, 1, -3, 2},          {INT_MIN, INT_MIN, 0, 0}, {1, 1, INT_MIN, INT_MIN},
    };
    for (const SearchOp& op : kOps)
        for (const LxImage::Roi& roi : rois) {
            SCOPED_TRACE(std::string(op.name) + ", ROI " + std::to_string(roi.x) + "," + std::to_string(roi.y) + " "
                         + std::to_string(roi.width) + "x" + std::to_string(roi.height));
            Partners partners;
            Image image = foreign(7, 5, 1, 1);
            image->image.roi = roi;
            const int code = op.run(image->get(), partners);
            if (roi.width <= 0 || roi.height <= 0)
                expectRecord(code, op.empty, op.name, op.emptyCause);
            else
                expectRecord(code, op.offImage, op.name);
            // Whatever the code, the hostile image's pixels and guards and the flow planes stay as
            // they were.
            expectUntouched(*image);
            EXPECT_TRUE(partners.planeX->unchanged() && partners.planeY->unchanged());
        }
}

// Headers that claim more than their 64-byte buffer holds, or sizes no buffer can have: a negative
// width, height or step, a zero step, or a row longer than its step.
TEST(HostileSearch, HeadersThatLieAboutTheirBufferAreRefused) {
    const struct {
        const char* what;
        int width, height, step;
    } lies[] = {
        {"row longer than its step", INT_MAX, 1, 64},  {"negative height and step", 4, -8, -16},
        {"row bytes wrapping 32 bits", 0x40000000, 2, 16}, {"negative step", 4, 4, -16},
        {"zero step", 4, 4, 0},                         {"negative width", -4, 4, 16},
    };
    for (const SearchOp& op : kOps)
        for (const auto& lie : lies) {
            SCOPED_TRACE(std::string(op.name) + ": " + lie.what);
            Partners partners;
            // A 2 x 2 ROI lies inside every positive claimed size, so the refusal must come from
            // the header.
            Image image(new TestImage(lie.width, lie.height, 1, lie.step, 4, 64));
            image->image.roi = {0, 0, 2, 2};
            expectRecord(op.run(image->get(), partners), LxImageProcessor::WRONG_IMAGE_SIZE, op.name);
            expectUntouched(*image);
        }
    // findStitchPoint gets the same lies. Its record names findStichPoint, and that exact string
    // is what is compared.
    for (const auto& lie : lies) {
        SCOPED_TRACE(std::string("findStitchPoint: ") + lie.what);
        Image image(new TestImage(lie.width, lie.height, 1, lie.step, 4, 64));
        // The other image copies the lying width only when it is between 1 and 99; otherwise it is
        // 4 wide. INT_MAX, 0x40000000 and -4 all give 4, so the partner is a plain 4 x 4 image.
        Image other = foreign(lie.width > 0 && lie.width < 100 ? lie.width : 4, 4, 1, 2);
        QPoint point;
        expectRecord(facade().findStitchPoint(image->get(), other->get(), LxImageProcessor::Bottom, 50, point),
                     LxImageProcessor::WRONG_IMAGE_SIZE, "findStichPoint");
        expectUntouched(*image);
    }
}

// The pattern's ROI sets only its size. {9, 9, 3, 3} succeeds on a 3 x 3 pattern, so its origin is
// not used, while {0, 0, 4, 3} is wider than the pattern and refused with 5. An empty size gives 4
// with ippStsSizeErr, for both searches.
TEST(HostileSearch, PatternsOfAnyRegion) {
    const struct {
        LxImage::Roi roi;
        int code, cause;
    } cases[] = {
        {{0, 0, 3, 3}, 0, 0},  {{9, 9, 3, 3}, 0, 0},           {{0, 0, 4, 3}, 5, 0},
        {{0, 0, 0, 3}, 4, ippStsSizeErr}, {{0, 0, INT_MAX, 1}, 5, 0}, {{0, 0, -5, -5}, 4, ippStsSizeErr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.roi.width) + "x" + std::to_string(c.roi.height));
        Image image = foreign(7, 5, 1, 1);
        Image pattern = foreign(3, 3, 1, 2);
        pattern->image.roi = c.roi;
        QPoint position(-2, -2), reference(0, 0);
        float value = 7;
        expectRecord(facade().findPattern(image->get(), pattern->get(), LxImageProcessor::CrossCorrNorm, position, value),
                     c.code, c.code ? "findPattern" : "", c.cause);
        expectRecord(facade().findPatternOF(image->get(), image->get(), pattern->get(), LxImageProcessor::CrossCorrNorm,
                                            0.5f, reference, position, value),
                     c.code, c.code ? "findPatternOF" : "", c.cause);
        expectUntouched(*image);
        expectUntouched(*pattern);
    }
}

// findPatternOF must succeed for any threshold, including NaN and both infinities, for any
// reference, including ones far off the image, and for each of the methods 0, 1 and 2.
TEST(HostileSearch, ThresholdsAndReferencesOfAnyValue) {
    const float thresholds[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity(), 0.f, 1e30f};
    const QPoint references[] = {{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, {-3, 40}, {6, 4}};
    for (float threshold : thresholds)
        for (const QPoint& r : references)
            for (int method : {0, 1, 2}) {
                SCOPED_TRACE(std::to_string(threshold) + " at " + std::to_string(r.x()) + "," + std::to_string(r.y()));
                Image previous = foreign(9, 6, 1, 1);
                Image current = foreign(9, 6, 1, 2);
                Image pattern = foreign(3, 2, 1, 3);
                QPoint reference = r, position(-1, -1);
                float value = 0;
                EXPECT_EQ(facade().findPatternOF(previous->get(), current->get(), pattern->get(),
                                                 LxImageProcessor::MatchMethod(method), threshold, reference, position,
                                                 value),
                          0);
                // The position stays where a 3 x 2 pattern fits in the 9 x 6 image: x from 0 to 9
                // - 3 = 6 and y from 0 to 6 - 2 = 4, whatever the reference.
                EXPECT_TRUE(position.x() >= 0 && position.x() <= 6 && position.y() >= 0 && position.y() <= 4);
                expectUntouched(*previous);
                expectUntouched(*current);
            }
}

// Windows with both sides positive succeed, up to INT_MAX and far beyond the 7 x 5 image. A zero
// or negative side is refused with 5.
TEST(HostileSearch, FlowWindowsOfAnyValue) {
    const struct {
        QPoint window;
        int code;
    } cases[] = {{{INT_MAX, INT_MAX}, 0}, {{1, 1}, 0}, {{INT_MAX, 1}, 0}, {{2, 1000}, 0},
                 {{0, 0}, 5},             {{INT_MIN, 5}, 5}, {{5, INT_MIN}, 5}, {{-1, -1}, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.window.x()) + "x" + std::to_string(c.window.y()));
        Image previous = foreign(7, 5, 1, 1);
        Image current = foreign(7, 5, 1, 2);
        Image planeX = foreign(7, 5, 1, 3);
        Image planeY = foreign(7, 5, 1, 4);
        expectRecord(facade().findOpticalFlowLK(previous->get(), current->get(), planeX->get(), planeY->get(), c.window),
                     c.code, c.code ? "findOpticalFlowLK" : "");
        EXPECT_TRUE(planeX->intact() && planeY->intact());
        // planeX changes exactly when the call succeeds: a success must change it, and a refusal
        // must leave it.
        EXPECT_EQ(planeX->unchanged(), c.code != 0);
        expectUntouched(*previous);
        expectUntouched(*current);
        double mx = 0, my = 0;
        // The mean flow gives the same codes, and its refusals are also recorded under
        // findOpticalFlowLK.
        expectRecord(facade().findMeanOpticalFlowLK(previous->get(), current->get(), mx, my, c.window), c.code,
                     c.code ? "findOpticalFlowLK" : "");
    }
}

// Stitches a 3-channel and a 4-channel 10 x 8 image. Right, Bottom and Left with overlaps of 30,
// 40 and 49 succeed. Top with 20, overlaps of 100, INT_MAX and INT_MIN, and the sides 12 and -1
// are refused with 5.
TEST(HostileSearch, StitchOverlapsAndRegionsOfAnyValue) {
    const struct {
        int side, percent, code;
    } cases[] = {
        {LxImageProcessor::Right, 30, 0},      {LxImageProcessor::Bottom, 40, 0}, {LxImageProcessor::Left, 49, 0},
        {LxImageProcessor::Top, 20, 5},        {LxImageProcessor::Right, 100, 5}, {LxImageProcessor::Right, INT_MAX, 5},
        {LxImageProcessor::Bottom, INT_MIN, 5}, {12, 30, 5},                      {-1, 30, 5},
    };
    // The ROIs do not change the outcome. The same code is expected for a nonsense ROI, one
    // running off the images and the whole image, and each ROI must come back exactly as set.
    const LxImage::Roi rois[] = {{INT_MIN, INT_MAX, INT_MIN, 0}, {3, 2, 100, 100}, {0, 0, 7, 5}};
    for (const auto& c : cases)
        for (const LxImage::Roi& roi : rois) {
            SCOPED_TRACE("side " + std::to_string(c.side) + ", percent " + std::to_string(c.percent));
            Image first = foreign(10, 8, 3, 1);
            Image second = foreign(10, 8, 4, 2);
            first->image.roi = roi;
            second->image.roi = roi;
            QPoint point(-9, -9);
            expectRecord(facade().findStitchPoint(first->get(), second->get(), LxImageProcessor::StitchSide(c.side),
                                                  c.percent, point),
                         c.code, c.code ? "findStichPoint" : "");
            if (c.code) {
                // A refusal leaves the point at its marker.
                EXPECT_EQ(point, QPoint(-9, -9));
            }
            for (TestImage* image : {first.get(), second.get()}) {
                expectUntouched(*image);
                EXPECT_EQ(image->image.roi.x, roi.x);
                EXPECT_EQ(image->image.roi.y, roi.y);
                EXPECT_EQ(image->image.roi.width, roi.width);
                EXPECT_EQ(image->image.roi.height, roi.height);
            }
        }
}

// Hostile callers of the geometry, compositing and drawing operations: missing images, headers
// that lie about their buffers, regions anywhere in the int range, shared buffers and
// positions, polygons, types and curve parameters of any value. Every call ends in its proper
// code, touches no byte outside the images' pixels (guards poisoned under ASan, row padding)
// and, when refused, leaves its images as they were.
#include "hostile_kit.h"
#include "pixel_fixture.h"

#include "ImageProcessor/primitives.h"

#include <QPolygon>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace pixtest;
using namespace hostile;

namespace {

using IP = LxImageProcessor;
using P = LxImage*;

// Four bytes, enough for the three- and four-channel images that paintPolygon is given.
uchar kColour[4] = {200, 100, 50, 25};
// All three points lie on a 7 x 5 image.
const QPolygon kTriangle({QPoint(0, 0), QPoint(5, 1), QPoint(2, 4)});

// Indexes `channels`, `required` and Call::images.
enum Slot { Src, Second, Dst };

struct GeomOp {
    const char* name;
    int channels[3];         // of src, second and dst; 0: not taken
    bool required[3];        // which of them must be given
    // This name replaces `name` in the record when a primitive fails with IPP_ERROR.
    const char* report;      // a primitive's status
    std::function<int(P src, P second, P dst)> run;
    // The code for src's ROI `r` on the 7 x 5 images of `calls`, and the record's cause.
    std::function<int(const LxImage::Roi& r, int& cause)> roiCode;
};

bool empty(const LxImage::Roi& r) { return r.width <= 0 || r.height <= 0; }
// The sums are formed in 64 bits. For example, {INT_MAX-1,0,2,2} gives INT_MAX + 1 > 7 instead of
// wrapping negative.
bool onImage(const LxImage::Roi& r, int w, int h) {
    return !empty(r) && r.x >= 0 && r.y >= 0 && qint64(r.x) + r.width <= w && qint64(r.y) + r.height <= h;
}
// Only the size is checked, not the position. {3,2,4,3} and {-1,0,3,3} pass, while {2,2,8,3} fails
// because 8 > 7.
bool fromOrigin(const LxImage::Roi& r, int w, int h) { return !empty(r) && r.width <= w && r.height <= h; }

const GeomOp kOps[] = {
    {"resize", {3, 0, 3}, {true, false, true}, "resize()",
     [](P s, P, P d) { return facade().resize(s, d, IP::Fit); },
     [](const LxImage::Roi& r, int& cause) {
         cause = 0;
         // For resize an empty ROI is WRONG_IMAGE_SIZE, not a size error from a primitive. Any
         // other size passes unless its area exceeds 1 << 28 = 268435456. {0,0,INT_MAX,INT_MAX} is
         // over that; {INT_MAX,INT_MAX,10,10}, with an area of 100, is not.
         if (empty(r))
             return int(IP::WRONG_IMAGE_SIZE);
         // A ROI leaving the source is padded in a temporary of its size, when one can be made.
         return qint64(r.width) * r.height > (qint64(1) << 28) ? int(IP::NULL_IMAGE_POINTER) : 0;
     }},
    {"copyTo", {4, 0, 3}, {true, false, true}, "copyTo",
     [](P s, P, P d) { return facade().copyTo(s, d, 1, 1); },
     [](const LxImage::Roi& r, int& cause) {
         // A cause is recorded only for an empty ROI, the one case refused by the primitive
         // itself.
         cause = empty(r) ? int(ippStsSizeErr) : 0;
         return empty(r) ? int(IP::IPP_ERROR) : fromOrigin(r, 7, 5) ? 0 : int(IP::WRONG_IMAGE_SIZE);
     }},
    {"alphaCombine", {4, 4, 3}, {true, true, false}, "alphaCombine()",
     [](P a, P b, P d) { return facade().alphaCombine(a, b, IP::AlphaOver, d); },
     [](const LxImage::Roi& r, int& cause) {
         cause = empty(r) ? int(ippStsSizeErr) : 0;
         return empty(r) ? int(IP::IPP_ERROR) : fromOrigin(r, 7, 5) ? 0 : int(IP::WRONG_IMAGE_SIZE);
     }},
    {"paintGradient", {3, 0, 0}, {true, false, false}, "paintGradient",
     [](P s, P, P) { return facade().paintGradient(s, 10, 250, IP::Both, true, IP::Both); },
     [](const LxImage::Roi& r, int& cause) {
         cause = empty(r) ? int(ippStsSizeErr) : 0;
         // The in-place flip needs two rows and two columns.
         if (!empty(r) && onImage(r, 7, 5) && (r.width < 2 || r.height < 2)) {
             // For example, {6,0,1,5} lies on the image but is one column wide.
             cause = ippStsSizeErr;
             return int(IP::IPP_ERROR);
         }
         // Unlike copyTo, the position matters here, so the check is onImage rather than
         // fromOrigin.
         return empty(r) ? int(IP::IPP_ERROR) : onImage(r, 7, 5) ? 0 : int(IP::WRONG_IMAGE_SIZE);
     }},
    {"paintPolygon", {4, 0, 0}, {true, false, false}, "paintPolygon",
     [](P s, P, P) { return facade().paintPolygon(s, kTriangle, kColour); },
     [](const LxImage::Roi& r, int& cause) {
         // An empty ROI paints nothing and succeeds. Only a non-empty ROI off the image is
         // refused.
         cause = 0;
         return empty(r) || onImage(r, 7, 5) ? 0 : int(IP::WRONG_IMAGE_SIZE);
     }},
};

// The images one call takes, 7 x 5 over guarded caller buffers.
struct Call {
    // Indexed by Slot. A slot stays null when the operation does not take that image, or when it
    // is optional and was not requested.
    Image images[3];

    // Seeds s + 1 give each slot different pixels, so a mix-up between images shows in the
    // results.
    explicit Call(const GeomOp& op, bool withOptional = true) {
        for (int s = 0; s < 3; ++s)
            if (op.channels[s] && (op.required[s] || withOptional))
                images[s] = foreign(7, 5, op.channels[s], s + 1);
    }
    // An empty slot is passed as null, which is how MissingImagesAndBuffers hands the operation a
    // missing image.
    P get(int s) { return images[s] ? images[s]->get() : nullptr; }
    int run(const GeomOp& op) { return op.run(get(Src), get(Second), get(Dst)); }
    // Nothing outside the pixels changed, and with `refused` nothing at all.
    void expectImages(bool refused) {
        for (int s = 0; s < 3; ++s)
            if (images[s]) {
                EXPECT_TRUE(images[s]->intact()) << "slot " << s << ": a byte outside the pixels changed";
                if (refused) {
                    EXPECT_TRUE(images[s]->unchanged()) << "slot " << s << " changed";
                }
            }
    }
};

// The function is compared only on failure. The cause is always compared, so a success must leave
// a cause of 0.
void expectRecord(int got, int code, const std::string& function, int cause = 0) {
    const Record r = record();
    EXPECT_EQ(got, code);
    EXPECT_EQ(r.code, code);
    if (code != 0) {
        EXPECT_EQ(r.function.toStdString(), function);
    }
    EXPECT_EQ(r.cause, cause);
}

std::string roiText(const LxImage::Roi& r) {
    return "ROI " + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x"
         + std::to_string(r.height);
}

} // namespace

// For each image an operation takes: a missing required image gives NULL_IMAGE_POINTER, a missing
// optional one succeeds, and null data gives NULL_IMAGE even in an optional slot.
TEST(HostileGeometry, MissingImagesAndBuffers) {
    for (const GeomOp& op : kOps)
        for (int s = 0; s < 3; ++s) {
            if (!op.channels[s])
                continue;
            SCOPED_TRACE(std::string(op.name) + ", slot " + std::to_string(s));
            if (op.required[s]) {
                Call call(op);
                // Deletes that slot's image and leaves its pointer null.
                call.images[s].reset();
                expectRecord(call.run(op), IP::NULL_IMAGE_POINTER, op.name);
                call.expectImages(true);
            } else {
                Call call(op, false);
                EXPECT_EQ(call.run(op), 0) << "an optional image may be missing";
                call.expectImages(false);
            }
            Call call(op);
            uint8_t* data = call.images[s]->image.data;
            call.images[s]->image.data = nullptr;
            expectRecord(call.run(op), IP::NULL_IMAGE, op.name);
            call.images[s]->image.data = data;
            call.expectImages(true);
        }
}

TEST(HostileGeometry, ChannelCountsTheOperationDoesNotTake) {
    for (const GeomOp& op : kOps)
        for (int s = 0; s < 3; ++s) {
            if (!op.channels[s])
                continue;
            for (int channels : {-1, 0, 2, 5}) {
                // The drawing library fills two-channel images too.
                if (channels == 2 && std::string(op.name) == "paintPolygon")
                    continue;
                SCOPED_TRACE(std::string(op.name) + ", slot " + std::to_string(s) + ", " + std::to_string(channels)
                             + " channels");
                Call call(op);
                // A step of 40 bytes holds a row of 7 pixels at up to 5 channels (35 bytes), so
                // the channel count is the only fault.
                call.images[s].reset(new TestImage(7, 5, channels, 7 * 5 + 5, 3));
                expectRecord(call.run(op), IP::WRONG_CHANNEL, op.name);
                call.expectImages(true);
            }
        }
    // Layouts that are valid alone but not together.
    Call resize(kOps[0]);
    // Each image alone is a valid layout for resize, but a four-channel destination does not match
    // the three-channel source.
    resize.images[Dst] = foreign(7, 5, 4, 3);
    expectRecord(resize.run(kOps[0]), IP::WRONG_CHANNEL, "resize");
    Call combine(kOps[2]);
    combine.images[Src] = foreign(7, 5, 3, 1);
    combine.images[Second] = foreign(7, 5, 3, 2);
    expectRecord(combine.run(kOps[2]), IP::WRONG_CHANNEL, "alphaCombine");
    combine.expectImages(true);
}

TEST(HostileGeometry, RegionsAnywhereInTheIntRange) {
    // Besides the off-image and empty ROIs, {0,0,7,5} is the whole image and {3,2,4,3} ends
    // exactly at its corner (3 + 4 = 7, 2 + 3 = 5). {6,0,1,5} is the last column alone.
    const LxImage::Roi rois[] = {
        {INT_MAX, INT_MAX, 10, 10}, {INT_MIN, 0, 3, 3},     {0, INT_MIN, 3, 3},       {0, 0, INT_MAX, INT_MAX},
        {-1, 0, 3, 3},              {5, 3, 3, 3},           {INT_MAX - 1, 0, 2, 2},   {0, 0, 7, 5},
        {0, 0, 0, 5},               {2, 1, -3, 2},          {INT_MIN, INT_MIN, 0, 0}, {1, 1, INT_MIN, INT_MIN},
        {3, 2, 4, 3},               {6, 0, 1, 5},           {2, 2, 8, 3},
    };
    for (const GeomOp& op : kOps)
        for (const LxImage::Roi& roi : rois) {
            SCOPED_TRACE(std::string(op.name) + ", " + roiText(roi));
            Call call(op);
            call.get(Src)->roi = roi;
            int cause = 0;
            // The expected code and cause come from the operation's own rule before the call runs.
            const int code = op.roiCode(roi, cause);
            const int got = call.run(op);
            expectRecord(got, code, code == IP::IPP_ERROR ? op.report : op.name, cause);
            // A ramp that cannot be flipped (one row or column) is painted all the same.
            const bool painted = std::string(op.name) == "paintGradient" && onImage(roi, 7, 5);
            // Codes ordered after IPP_WARNING count as refusals, and then every image must be
            // unchanged. The exception is a ramp on the image, which is painted even when its flip
            // fails.
            call.expectImages(code > IP::IPP_WARNING && !painted);
        }
    // The destination's ROI is written by resize: it must lie on the destination.
    for (const LxImage::Roi& roi : rois) {
        SCOPED_TRACE("resize into dst " + roiText(roi));
        Call call(kOps[0]);
        call.get(Dst)->roi = roi;
        // Unlike the source, resize's destination ROI must lie on the image, position included.
        const int code = onImage(roi, 7, 5) ? 0 : int(IP::WRONG_IMAGE_SIZE);
        expectRecord(call.run(kOps[0]), code, "resize");
        call.expectImages(code != 0);
    }
    // A three-channel dst of alphaCombine receives its ROI's size from pixel (0, 0).
    for (const LxImage::Roi& roi : rois) {
        SCOPED_TRACE("alphaCombine into dst " + roiText(roi));
        Call call(kOps[2]);
        call.get(Dst)->roi = roi;
        const int code = empty(roi) ? int(IP::IPP_ERROR) : fromOrigin(roi, 7, 5) ? 0 : int(IP::WRONG_IMAGE_SIZE);
        expectRecord(call.run(kOps[2]), code, code == IP::IPP_ERROR ? "alphaCombine()" : "alphaCombine",
                     code == IP::IPP_ERROR ? int(ippStsSizeErr) : 0);
        call.expectImages(code > IP::IPP_WARNING);
    }
}

TEST(HostileGeometry, HeadersThatLieAboutTheirBufferAreRefused) {
    for (const GeomOp& op : kOps)
        for (int s = 0; s < 3; ++s)
            for (const LyingHeader& lie : kLyingHeaders) {
                if (!op.channels[s])
                    continue;
                SCOPED_TRACE(std::string(op.name) + ", slot " + std::to_string(s) + ": " + lie.what);
                Call call(op);
                call.images[s].reset(new TestImage(lie.width, lie.height, op.channels[s], lie.step, 4, 64));
                // Every image gets a 1 x 1 ROI, so the lying header is the only reason to refuse.
                for (int k = 0; k < 3; ++k)
                    if (call.get(k))
                        call.get(k)->roi = {0, 0, 1, 1};
                expectRecord(call.run(op), IP::WRONG_IMAGE_SIZE, op.name);
                call.expectImages(true);
            }
    // The exposures share one header: a lie in it reaches all three.
    for (const LyingHeader& lie : kLyingHeaders) {
        SCOPED_TRACE(std::string("applyToneMapping: ") + lie.what);
        Image images[3];
        for (int k = 0; k < 3; ++k)
            images[k].reset(new TestImage(lie.width, lie.height, 3, lie.step, k + 1, 64));
        // Only the null result is checked; no record is compared for tone mapping.
        EXPECT_EQ(facade().applyToneMapping(images[0]->get(), images[1]->get(), images[2]->get(), 4, 2.2f, 0), nullptr);
        for (Image& image : images)
            EXPECT_TRUE(image->unchanged());
    }
}

// A destination that is its source, or shares its buffer, gives what a separate copy would.
TEST(HostileGeometry, DestinationsSharingASourcesBuffer) {
    struct Case {
        const char* name;
        std::function<int(P a, P b, P dst)> run;
        int channels;
    };
    const Case cases[] = {
        {"resize into itself", [](P a, P, P d) { return facade().resize(a, d, IP::Stretch); }, 3},
        {"copyTo itself", [](P a, P, P d) { return facade().copyTo(a, d, 2, 1); }, 3},
        {"alphaCombine into a", [](P a, P b, P d) { return facade().alphaCombine(a, b, IP::AlphaOver, d); }, 4},
        {"alphaCombine into b", [](P a, P b, P d) { return facade().alphaCombine(b, a, IP::AlphaXor, d); }, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // `b` is always four-channel, as alphaCombine's second input requires. resize and copyTo
        // ignore it.
        Image a = foreign(7, 5, c.channels, 1), b = foreign(7, 5, 4, 2);
        a->get()->roi = {1, 1, 4, 3};
        // `aCopy` has the same seed and ROI as `a`, so its pixels match. Running it into the
        // separate image `separate` gives the result that the in-place call must reproduce.
        Image separate = foreign(7, 5, c.channels, 1);
        separate->get()->roi = a->get()->roi;
        Image aCopy = foreign(7, 5, c.channels, 1);
        aCopy->get()->roi = a->get()->roi;
        ASSERT_EQ(c.run(aCopy->get(), b->get(), separate->get()), 0);
        ASSERT_EQ(c.run(a->get(), b->get(), a->get()), 0);
        EXPECT_EQ(a->pixels(), separate->pixels());
        EXPECT_TRUE(a->intact());
        EXPECT_TRUE(b->unchanged());
    }
}

TEST(HostileGeometry, PositionsPolygonsAndTypesOfAnyValue) {
    {
        const int coords[] = {INT_MIN, INT_MIN + 1, -7, -1, 0, 6, 7, INT_MAX - 1, INT_MAX};
        for (int x : coords)
            for (int y : coords) {
                SCOPED_TRACE("copyTo at " + std::to_string(x) + "," + std::to_string(y));
                Call call(kOps[1]);
                // A 7 x 5 source placed at (x,y) overlaps the 7 x 5 destination only when -7 < x <
                // 7 and -5 < y < 5. For example, x = 6 overlaps one column, while x = 7 misses and
                // gives a size error.
                const bool meets = x > -7 && x < 7 && y > -5 && y < 5;
                expectRecord(facade().copyTo(call.get(Src), call.get(Dst), x, y),
                             meets ? 0 : int(IP::IPP_ERROR), "copyTo", meets ? 0 : int(ippStsSizeErr));
                call.expectImages(!meets);
            }
    }
    {
        // The polygons are a triangle on the int limits, a single point, a near-horizontal line
        // far wider than the image, four equal points, and a square around the whole image.
        const QPolygon polygons[] = {
            QPolygon({QPoint(INT_MIN, INT_MIN), QPoint(INT_MAX, INT_MIN), QPoint(INT_MAX, INT_MAX)}),
            QPolygon({QPoint(INT_MAX, INT_MAX)}),
            QPolygon({QPoint(-100000, 2), QPoint(100000, 3)}),
            QPolygon({QPoint(1, 1), QPoint(1, 1), QPoint(1, 1), QPoint(1, 1)}),
            QPolygon({QPoint(-3, -3), QPoint(30, -3), QPoint(30, 30), QPoint(-3, 30)}),
        };
        for (const QPolygon& polygon : polygons) {
            SCOPED_TRACE("polygon of " + std::to_string(polygon.size()) + " points from "
                         + std::to_string(polygon[0].x()));
            Image image = foreign(7, 5, 3, 1);
            image->get()->roi = {1, 1, 4, 3};
            const int code = facade().paintPolygon(image->get(), polygon, kColour);
            // Either result is accepted; what must hold is that nothing is written outside the
            // ROI.
            EXPECT_TRUE(code == 0 || code == IP::CV_ERROR) << code;
            EXPECT_TRUE(image->intact());
            // Outside the ROI nothing changes.
            const std::vector<uint8_t> pixels = image->pixels();
            // pixels() packs rows of 7 x 3 bytes, so pixel (x,y) starts at (y*7 + x)*3. It is
            // compared with seed 1's value everywhere outside x 1..4 and y 1..3.
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 7; ++x)
                    if (x < 1 || x >= 5 || y < 1 || y >= 4) {
                        for (int c = 0; c < 3; ++c)
                            ASSERT_EQ(pixels[size_t((y * 7 + x) * 3 + c)], sampleAt(x, y, c, 1)) << x << "," << y;
                    }
        }
    }
    {
        // Each of these composition types is refused by the primitive with ippStsAlphaTypeErr, and
        // the record names "alphaCombine()".
        for (int type : {12, 13, 15}) {
            SCOPED_TRACE("alphaCombine type " + std::to_string(type));
            Call call(kOps[2]);
            expectRecord(facade().alphaCombine(call.get(Src), call.get(Second), IP::AlphaCompType(type), call.get(Dst)),
                         IP::IPP_ERROR, "alphaCombine()", ippStsAlphaTypeErr);
            call.expectImages(true);
        }
        for (int direction : {3}) {
            SCOPED_TRACE("gradient direction " + std::to_string(direction));
            Call call(kOps[3]);
            // Direction 3 is accepted and paints, so only the guards and padding are checked
            // afterwards.
            expectRecord(facade().paintGradient(call.get(Src), 0, 255, IP::Direction(direction), true,
                                                IP::Direction(direction)),
                         0, "paintGradient");
            call.expectImages(false);
        }
    }
}

TEST(HostileGeometry, CurvesAndToneMappingWithParametersOfAnyValue) {
    const double nan = kNaN, inf = kInf;
    for (double t : {nan, inf, -inf, 1e300, -1e300}) {
        QPoint points[4] = {QPoint(INT_MIN, INT_MAX), QPoint(INT_MAX, INT_MIN), QPoint(0, INT_MAX),
                            QPoint(INT_MAX, INT_MAX)};
        // The test needs only that the call returns for NaN, infinities and huge t. The point
        // itself is not checked.
        const QPoint p = IP::casteljau(points, t); // defined, whatever it is
        (void)p;
        QPoint line[4] = {QPoint(INT_MIN, INT_MIN), QPoint(INT_MIN, INT_MIN), QPoint(INT_MAX, INT_MAX),
                          QPoint(INT_MAX, INT_MAX)};
        (void)IP::casteljau(line, t);
    }
    QPolygon extreme;
    // i % 2 picks x and i % 3 picks y, so every coordinate sits on an int limit. For example,
    // point 0 is (INT_MIN, INT_MAX) and point 1 is (INT_MAX, INT_MIN).
    for (int i = 0; i < 9; ++i)
        extreme << QPoint(i % 2 ? INT_MAX : INT_MIN, i % 3 ? INT_MIN : INT_MAX);
    for (bool closed : {false, true}) {
        // With 7 the nine points give 15 points open and 21 closed. A parameter of INT_MAX or
        // INT_MIN gives an empty result.
        EXPECT_EQ(IP::divideBezierCurve(extreme, 7, closed).size(), closed ? 21 : 15);
        EXPECT_TRUE(IP::divideBezierCurve(extreme, INT_MAX, closed).isEmpty());
        EXPECT_TRUE(IP::divideBezierCurve(extreme, INT_MIN, closed).isEmpty());
    }

    Image images[3];
    const float params[] = {kNaN, float(kInf), -float(kInf), 0.0f, -1.0f, 1e30f};
    for (float v : params) {
        SCOPED_TRACE("tone mapping with " + std::to_string(v));
        // Images are rebuilt for each value, so every value starts from fresh inputs.
        for (int k = 0; k < 3; ++k)
            images[k] = foreign(7, 5, 3, k + 1);
        for (int which = 0; which < 3; ++which) {
            float p[3] = {4.0f, 2.2f, 0.0f};
            p[which] = v;
            // The result, possibly null, is deleted at once; only the inputs are checked
            // afterwards.
            delete facade().applyToneMapping(images[0]->get(), images[1]->get(), images[2]->get(), p[0], p[1], p[2]);
        }
        for (Image& image : images)
            EXPECT_TRUE(image->unchanged());
    }
}

// Regions shared by every facade group: an empty or negative region is no fault of the
// facade's; it reaches the primitive, whose size status is reported and nothing is written.
#include "pixel_fixture.h"

#include "ImageProcessor/primitives.h"

#include <functional>
#include <string>

using namespace pixtest;

namespace {

// One facade call under test: report is the function name the record must carry after the call,
// channels is the channel count of both images built for it, and run makes the call on src, with
// dst or with nullptr for in place.
struct EmptyCase {
    const char* report;
    int channels;
    // Every case takes the same two parameters, so the computeTreshold cases, which write to otsu
    // and not to an image, ignore the second one.
    std::function<int(LxImage& src, LxImage* dst)> run;
};

// These arguments sit at namespace scope so the captureless lambdas below can reach them; the
// arrays hold three values, except factors, which holds four.
int low[3] = {10, 10, 10}, high[3] = {20, 20, 20};
double gammas[3] = {2, 2, 2};
uint factors[4] = {3, 3, 3, 3};
uchar bounds[3] = {40, 40, 40}, upper[3] = {90, 90, 90};
float twist[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
// computeTreshold writes into otsu; this test never reads it back.
uchar otsu[3];

using I = LxImage&;
using P = LxImage*;

// Names come back with and without "()", and the record must match report exactly. Several
// functions appear twice with different channel counts, such as SwapRB with 4 and then 3, so that
// each layout reaches its primitive.
const EmptyCase kEmptyCases[] = {
    {"invert()", 1, [](I s, P d) { return facade().invert(&s, d); }},
    {"lut", 1, [](I s, P d) { return facade().lut(&s, 2.0, d); }},
    {"lut3", 3, [](I s, P d) { return facade().lut3(&s, gammas, d); }},
    {"contrast()", 4, [](I s, P d) { return facade().contrast(&s, low, high, d); }},
    {"mulC()", 3, [](I s, P d) { return facade().mulC(&s, factors, false, d); }},
    {"add()", 1, [](I s, P d) { LxImage b(s); return facade().add(&s, &b, d); }},
    {"substract()", 3, [](I s, P d) { LxImage b(s); return facade().substract(&s, &b, d); }},
    {"and()", 4, [](I s, P d) { LxImage b(s); return facade().andLgc(&s, &b, d); }},
    {"or()", 1, [](I s, P d) { LxImage b(s); return facade().orLgc(&s, &b, d); }},
    {"mirror()", 3, [](I s, P d) { return facade().mirror(LxImageProcessor::Both, &s, d); }},
    {"threshold", 1, [](I s, P d) { return facade().treshold(&s, bounds, upper, d); }},
    {"threshold", 4, [](I s, P d) { return facade().treshold(&s, bounds, upper, d); }},
    {"computeTreshold", 3, [](I s, P) { return facade().computeTreshold(&s, otsu); }},
    {"computeTreshold", 1, [](I s, P) { return facade().computeTreshold(&s, otsu); }},
    {"RGBtoYUV()", 3, [](I s, P d) { return facade().RGBtoYUV(&s, d); }},
    {"HSVtoRGB()", 4, [](I s, P d) { return facade().HSVtoRGB(&s, d); }},
    {"SwapRB()", 4, [](I s, P d) { return facade().swapRB(&s, d); }},
    {"SwapRB()", 3, [](I s, P d) { return facade().swapRB(&s, d); }},
    {"colorTwist()", 3, [](I s, P d) { return facade().colorTwist(&s, twist, d); }},
};

} // namespace

// Each of the 19 cases runs with each of the 4 regions, in place and then into dst: 152 runs.
TEST(FacadeRegions, EmptyOrNegativeRegionsReachThePrimitive) {
    // Regions are x, y, width, height, and each one has a zero or negative side: zero width, zero
    // height, width -2, and height -1.
    const LxImage::Roi rois[] = {{0, 0, 0, 4}, {1, 1, 3, 0}, {0, 0, -2, 3}, {2, 0, 2, -1}};
    for (const EmptyCase& c : kEmptyCases)
        for (const LxImage::Roi& roi : rois)
            for (bool withDst : {false, true}) {
                // Each run is labelled, for example "lut3 3 channels, roi 0x4 in place".
                SCOPED_TRACE(std::string(c.report) + " " + std::to_string(c.channels) + " channels, roi "
                             + std::to_string(roi.width) + "x" + std::to_string(roi.height)
                             + (withDst ? " into dst" : " in place"));
                // New images for every run, so nothing a failing run wrote could carry over; the
                // last argument to pattern differs between src and dst.
                auto src = pattern(6, 5, c.channels, 1);
                auto dst = pattern(6, 5, c.channels, 2);
                // invert and mirror take the region from dst when there is one.
                src->roi = dst->roi = roi;
                // Both buffers are kept, because neither image may change, even when dst was not
                // passed.
                const auto before = bytes(*src), dstBefore = bytes(*dst);
                // A null dst means the operation runs in place.
                EXPECT_EQ(c.run(*src, withDst ? dst.get() : nullptr), 4);
                const Record r = record();
                EXPECT_EQ(r.function, QString::fromLatin1(c.report));
                // The primitive's size status as the cause shows the call went through the facade
                // and reached the primitive.
                EXPECT_EQ(r.cause, ippStsSizeErr);
                EXPECT_EQ(bytes(*src), before);
                EXPECT_EQ(bytes(*dst), dstBefore);
            }
}

// Copies reach the primitive with the part of the region on the source; beside the source
// that part is empty and dst keeps only its black padding.
TEST(FacadeRegions, CopiesOfRegionsWithoutSourcePixels) {
    // Neither region holds a source pixel: one starts at x 7 in an image 6 wide, and the other
    // ends at y -4 + 2 = -2, above row 0.
    for (const LxImage::Roi roi : {LxImage::Roi{7, 0, 3, 2}, LxImage::Roi{0, -4, 3, 2}}) {
        auto src = pattern(6, 5, 3);
        // dst has the region's size and is filled with 66, so any zero found afterwards was
        // written by the copy.
        auto dst = uniform(3, 2, 3, 66);
        src->roi = roi;
        EXPECT_EQ(facade().copy(src.get(), dst.get()), 4);
        EXPECT_EQ(record().function, QString("copy"));
        EXPECT_EQ(record().cause, ippStsSizeErr);
        // A row of dst holds 9 bytes (3 pixels of 3 channels), and each one must be the black
        // padding.
        for (int y = 0; y < 2; ++y)
            for (int i = 0; i < 9; ++i)
                EXPECT_EQ(dst->data[y * dst->step + i], 0);

        auto plane = uniform(3, 2, 1, 66);
        EXPECT_EQ(facade().copyChannel(src.get(), 1, plane.get(), 0), 4);
        EXPECT_EQ(record().function, QString("copyChannel()"));
        EXPECT_EQ(record().cause, ippStsSizeErr);
        // (2, 1) is the last pixel of the 3x2 plane, so the padding reaches the end of the plane.
        EXPECT_EQ(at(*plane, 2, 1), 0);
    }
    // This region has zero width but lies inside the source, which is a different case from the
    // regions beside it.
    auto src = pattern(6, 5, 1);
    src->roi = {0, 0, 0, 5};
    auto plane = uniform(3, 5, 1, 66);
    const auto before = bytes(*plane);
    EXPECT_EQ(facade().copyChannel(src.get(), 0, plane.get(), 0), 4);
    EXPECT_EQ(record().cause, ippStsSizeErr);
    EXPECT_EQ(bytes(*plane), before) << "an empty region inside the source pads nothing";
}

// Plain dilation and erosion: every member against the brute-force reference in every build,
// in place against not in place, the check order and the allocation failure.
#include "primitives/kit.h"
#include "primitives/morph/morph_reference.h"

namespace {

using namespace iptest;
using morphref::Mask;

// Arguments of every member; the in-place members take dst and dstStep as their image.
struct Args {
    const Ipp8u* src;
    int srcStep;
    Ipp8u* dst;
    int dstStep;
    IppiSize roi;
    const Ipp8u* mask;
    IppiSize maskSize;
    IppiPoint anchor;
};

struct Member {
    const char* name;
    bool dilate;
    int ch; // 4 for AC4
    bool inPlace;
    IppStatus (*call)(const Primitives&, const Args&);
};

#define IP_PLAIN_MEMBER(op, dilate, layout, ch)                                                                   \
    {#op "_" #layout "R", dilate, ch, false, [](const Primitives& ip, const Args& a) {                            \
         return ip.ippi##op##_8u_##layout##R(a.src, a.srcStep, a.dst, a.dstStep, a.roi, a.mask, a.maskSize,      \
                                              a.anchor);                                                          \
     }},                                                                                                          \
    {#op "_" #layout "IR", dilate, ch, true, [](const Primitives& ip, const Args& a) {                            \
         return ip.ippi##op##_8u_##layout##IR(a.dst, a.dstStep, a.roi, a.mask, a.maskSize, a.anchor);             \
     }}

const Member kMembers[] = {
    IP_PLAIN_MEMBER(Dilate, true, C1, 1), IP_PLAIN_MEMBER(Dilate, true, C3, 3), IP_PLAIN_MEMBER(Dilate, true, AC4, 4),
    IP_PLAIN_MEMBER(Erode, false, C1, 1), IP_PLAIN_MEMBER(Erode, false, C3, 3), IP_PLAIN_MEMBER(Erode, false, AC4, 4),
};

// Every class and method: rectangles with the anchor inside, at the corners and outside the set
// cells, rows, columns, discs, holes and several runs per row, set cells away from the mask's edges
// with the anchor on an unset cell, and a staircase of more run lengths than the levels hold.
std::vector<Mask> masks() {
    using morphref::rect;
    using morphref::shape;
    std::vector<Mask> m = {
        rect(1, 1, {0, 0}),
        rect(3, 3, {0, 0}),
        rect(3, 3, {2, 2}),
        rect(5, 1, {3, 0}),
        rect(1, 4, {0, 1}),
        rect(2, 1, {0, 0}),
        rect(7, 6, {3, 2}),
        rect(2, 9, {1, 7}),
        shape("rect off the anchor", {"....", ".##.", ".##."}, {0, 0}),
        morphref::disc(3),
        shape("cross", {".#.", "###", ".#."}, {1, 1}),
        shape("off-centre", {".....", "..##.", ".###.", "....."}, {0, 3}),
        shape("diagonal", {"#...", ".#..", "..#.", "...#"}, {3, 0}),
    };
    Mask stairs{"staircase", 40, 39, std::vector<Ipp8u>(40 * 39, 0), {20, 19}};
    for (int j = 0; j < 39; ++j)
        for (int i = 0; i < j + 2; ++i) stairs.cells[size_t(j) * 40 + i] = 1;
    m.push_back(stairs);
    return m;
}

// Masks run on every shape of the kit; the others on widths that cover the vector tails.
std::vector<Mask> everyShapeMasks() {
    return {morphref::rect(3, 3, {1, 1}), morphref::disc(2),
            morphref::shape("holes", {"#.##.", ".....", "##.#.", "#####"}, {2, 1})};
}
const int kWidths[] = {1, 2, 3, 5, 7, 11, 16, 17, 33};

// Runs a member on a random source framed by the margins the mask needs, inside a guarded buffer,
// and compares with the reference computed before the call. In-place members get the source.
void checkMember(const Primitives& ip, const Member& mem, const Mask& mask, const Shape& s, std::mt19937& rng) {
    const int ch = mem.ch, width = s.width, height = s.height;
    const int left = mask.anchor.x, right = mask.w - 1 - mask.anchor.x;
    const int top = mask.anchor.y, bottom = mask.h - 1 - mask.anchor.y;
    const int fullW = (left + width + right) * ch, fullH = top + height + bottom;
    GuardedImage src = sourceImage(fullW, fullH, s.srcPad, rng);
    GuardedImage dst = destImage(width * ch, height, s.dstPad, rng);
    Ipp8u* roi = src.row(top) + left * ch;

    // Expected: the whole buffer as it was, with the reference in the processed channels.
    GuardedImage& target = mem.inPlace ? src : dst;
    Ipp8u* out = mem.inPlace ? roi : dst.data();
    std::vector<Ipp8u> expected = target.raw();
    Ipp8u* expectedOut = expected.data() + (out - target.raw().data());
    morphref::plain(mem.dilate, roi, src.step(), width, height, ch, ch == 4 ? 3 : ch, mask, expectedOut,
                    target.step());
    const std::vector<Ipp8u> sourceBefore = src.raw();

    const Args a{roi, src.step(), mem.inPlace ? roi : dst.data(), mem.inPlace ? src.step() : dst.step(),
                 {width, height}, mask.cells.data(), mask.size(), mask.anchor};
    const std::string what = std::string(mem.name) + " " + mask.name + " " + describe(s);
    ASSERT_EQ(mem.call(ip, a), ippStsNoErr) << what;
    EXPECT_TRUE(sameBuffer(expected, target, ch)) << what;
    if (!mem.inPlace) {
        EXPECT_TRUE(src.raw() == sourceBefore) << what << ": source changed";
    }
}

class PlainMorph : public BuildTest {};

TEST_P(PlainMorph, EveryMemberMatchesReference) {
    std::mt19937 rng(11);
    for (const Mask& mask : everyShapeMasks())
        for (const Member& mem : kMembers)
            for (const Shape& s : shapes()) checkMember(ip, mem, mask, s, rng);
    for (const Mask& mask : masks())
        for (const Member& mem : kMembers)
            for (int w : kWidths) checkMember(ip, mem, mask, {w, mask.h > 8 ? 3 : 5, 3, 5}, rng);
}

// In place the ring holds anchor.y + 1 rows, or every row when the region is shorter; heights
// around that count, with anchors high and low in a tall mask.
TEST_P(PlainMorph, InPlaceEqualsNotInPlaceForEveryHeight) {
    std::mt19937 rng(12);
    for (int ay : {0, 2, 4})
        for (int h = 1; h <= 7; ++h)
            for (const Member& mem : kMembers)
                if (mem.inPlace) {
                    checkMember(ip, mem, morphref::rect(3, 5, {1, ay}), {19, h, 0, 0}, rng);
                    checkMember(ip, mem, morphref::shape("tall", {"#..", "...", ".#.", "..#", "##."}, {2, ay}),
                                {6, h, 2, 0}, rng);
                }
}

// Extreme values: a lone 255 spreads to the turned mask's shape, a lone 0 likewise under erosion.
TEST_P(PlainMorph, LonePixelTakesTheTurnedMaskShape) {
    const Mask mask = morphref::shape("L", {"#..", "#..", "###"}, {0, 0});
    const int W = 20, H = 9;
    for (bool dilate : {true, false}) {
        std::vector<Ipp8u> src(size_t(W + 2) * (H + 2), dilate ? 0 : 255), dst(size_t(W) * H, 77);
        src[size_t(5) * (W + 2) + 9] = dilate ? 255 : 0; // source pixel (9, 5) of the full image
        const IppStatus st = dilate ? ip.ippiDilate_8u_C1R(src.data(), W + 2, dst.data(), W, {W, H},
                                                           mask.cells.data(), mask.size(), mask.anchor)
                                    : ip.ippiErode_8u_C1R(src.data(), W + 2, dst.data(), W, {W, H},
                                                          mask.cells.data(), mask.size(), mask.anchor);
        ASSERT_EQ(st, ippStsNoErr);
        // Output (x, y) reads source (x + i, y + j): it sees (9, 5) for set cells (9 - x, 5 - y).
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const int i = 9 - x, j = 5 - y;
                const bool hit = i >= 0 && i < 3 && j >= 0 && j < 3 && mask.set(i, j);
                EXPECT_EQ(dst[size_t(y) * W + x], hit == dilate ? 255 : 0) << "pixel " << x << "," << y;
            }
    }
}

IP_INSTANTIATE_BUILDS(Morph, PlainMorph);

// Check order: each case breaks several arguments and expects the first failing check's status;
// nothing is written.
struct OrderCase {
    const char* what;
    IppStatus expected;
    void (*breakArgs)(Args&);
    bool twoImages = false; // breaks the destination's own step: no in-place counterpart
};

const Ipp8u kZeros[9] = {};

// clang-format off
const OrderCase kOrder[] = {
    {"null source before step", ippStsNullPtrErr, [](Args& a) { a.src = nullptr; a.srcStep = 0; }},
    {"null destination before size", ippStsNullPtrErr, [](Args& a) { a.dst = nullptr; a.roi.width = 0; }},
    {"null mask before mask size", ippStsNullPtrErr, [](Args& a) { a.mask = nullptr; a.maskSize.width = 0; }},
    {"source step 0 before size", ippStsStepErr, [](Args& a) { a.srcStep = 0; a.roi.height = 0; }},
    {"negative destination step", ippStsStepErr, [](Args& a) { a.dstStep = -30; a.maskSize.height = -1; }, true},
    {"zero width before mask size", ippStsSizeErr, [](Args& a) { a.roi.width = 0; a.maskSize.width = 0; }},
    {"negative height", ippStsSizeErr, [](Args& a) { a.roi.height = -2; a.anchor.x = 9; }},
    {"mask width 0 before zero mask", ippStsMaskSizeErr, [](Args& a) { a.maskSize.width = 0; a.mask = kZeros; }},
    {"mask height -1", ippStsMaskSizeErr, [](Args& a) { a.maskSize.height = -1; }},
    {"zero mask before anchor", ippStsZeroMaskValuesErr, [](Args& a) { a.mask = kZeros; a.anchor = {5, 5}; }},
    {"anchor x beyond the mask before stride", ippStsAnchorErr, [](Args& a) { a.anchor.x = 3; a.srcStep = 1; }},
    {"negative anchor y", ippStsAnchorErr, [](Args& a) { a.anchor.y = -1; }},
    {"source step one byte short", ippStsStrideErr, [](Args& a) { a.srcStep = (10 + 2) * a.srcStep / 64 - 1; }},
    {"destination step one byte short", ippStsStrideErr, [](Args& a) { a.dstStep = 10 * a.dstStep / 64 - 1; }, true},
};
// clang-format on

class PlainMorphChecks : public BuildTest {};

// Steps of 64 x channels bytes; the stride cases scale them down to one byte short of a row.
TEST_P(PlainMorphChecks, FirstFailingCheckWinsAndNothingIsWritten) {
    std::mt19937 rng(4);
    const Mask mask = morphref::rect(3, 3, {1, 1});
    for (const OrderCase& c : kOrder)
        for (const Member& mem : kMembers) {
            if (mem.inPlace && c.twoImages) continue;
            const int step = 64 * mem.ch;
            GuardedImage src = sourceImage(step, 12, 0, rng), dst = destImage(step, 12, 0, rng);
            GuardedImage& image = mem.inPlace ? src : dst;
            const Snapshot srcBefore(src), dstBefore(dst);
            Args a{src.row(1) + mem.ch, step, image.row(1) + mem.ch, step, {10, 10}, mask.cells.data(),
                   mask.size(), mask.anchor};
            c.breakArgs(a);
            if (mem.inPlace) {
                if (!a.src) a.dst = nullptr;
                a.dstStep = a.srcStep;
            }
            EXPECT_EQ(mem.call(ip, a), c.expected) << mem.name << ": " << c.what;
            EXPECT_TRUE(srcBefore.unchanged() && dstBefore.unchanged()) << mem.name << ": " << c.what;
        }
}

// AC4 counts four bytes per pixel in the stride check.
TEST_P(PlainMorphChecks, StrideCountsFourBytesForAC4) {
    const Mask mask = morphref::rect(3, 1, {1, 0});
    std::vector<Ipp8u> img(4 * 12 * 2, 1), dst(4 * 10 * 2, 0);
    EXPECT_EQ(ip.ippiDilate_8u_AC4R(img.data() + 4, 4 * 12 - 1, dst.data(), 40, {10, 2}, mask.cells.data(),
                                    mask.size(), mask.anchor),
              ippStsStrideErr);
    EXPECT_EQ(ip.ippiErode_8u_AC4IR(img.data() + 4, 4 * 12 - 1, {10, 2}, mask.cells.data(), mask.size(), mask.anchor),
              ippStsStrideErr);
    EXPECT_EQ(ip.ippiErode_8u_AC4IR(img.data() + 4, 4 * 12, {10, 2}, mask.cells.data(), mask.size(), mask.anchor),
              ippStsNoErr);
}

// A ring of anchor.y + 1 rows of a very wide region cannot be allocated: the in-place call
// reports it and writes nothing. The image is never read, so a small buffer stands in for it.
TEST_P(PlainMorphChecks, InPlaceRingThatCannotBeAllocated) {
    const int maskH = 40000;
    std::vector<Ipp8u> mask(maskH, 0);
    mask[maskH - 1] = 1;
    std::vector<Ipp8u> image(256, 3);
    EXPECT_EQ(ip.ippiDilate_8u_C1IR(image.data(), 60000, {60000, maskH}, mask.data(), {1, maskH}, {0, maskH - 1}),
              ippStsMemAllocErr);
    EXPECT_EQ(image, std::vector<Ipp8u>(256, 3));
}

IP_INSTANTIATE_BUILDS(Morph, PlainMorphChecks);

} // namespace

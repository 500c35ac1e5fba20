// Plain dilation and erosion: every member against the brute-force reference in every build,
// in place against not in place, the check order and the allocation failure.
#include "primitives/morph/morph_util.h"

#include <stdexcept>

namespace {

using iptest::GuardedImage;
using morphtest::Mask;

struct Member {
    const char* name;
    bool dilate;
    int ch; // 4 for AC4
    bool inPlace;
    IppStatus (*plain)(const Ipp8u*, int, Ipp8u*, int, IppiSize, const Ipp8u*, IppiSize, IppiPoint);
    IppStatus (*inPlaceCall)(Ipp8u*, int, IppiSize, const Ipp8u*, IppiSize, IppiPoint);
};

const Member kMembers[] = {
    {"Dilate_C1R", true, 1, false, ippiDilate_8u_C1R, nullptr},
    {"Dilate_C3R", true, 3, false, ippiDilate_8u_C3R, nullptr},
    {"Dilate_AC4R", true, 4, false, ippiDilate_8u_AC4R, nullptr},
    {"Erode_C1R", false, 1, false, ippiErode_8u_C1R, nullptr},
    {"Erode_C3R", false, 3, false, ippiErode_8u_C3R, nullptr},
    {"Erode_AC4R", false, 4, false, ippiErode_8u_AC4R, nullptr},
    {"Dilate_C1IR", true, 1, true, nullptr, ippiDilate_8u_C1IR},
    {"Dilate_C3IR", true, 3, true, nullptr, ippiDilate_8u_C3IR},
    {"Dilate_AC4IR", true, 4, true, nullptr, ippiDilate_8u_AC4IR},
    {"Erode_C1IR", false, 1, true, nullptr, ippiErode_8u_C1IR},
    {"Erode_C3IR", false, 3, true, nullptr, ippiErode_8u_C3IR},
    {"Erode_AC4IR", false, 4, true, nullptr, ippiErode_8u_AC4IR},
};

// Every class and method: rectangles with the anchor inside and at the corners, rows, columns,
// discs, holes and several runs per row, set cells away from the mask's edges with the anchor on
// an unset cell, and a staircase of more run lengths than the run-length levels hold.
std::vector<Mask> masks() {
    using morphtest::rect;
    using morphtest::shape;
    std::vector<Mask> m = {
        rect(1, 1, {0, 0}),
        rect(3, 3, {1, 1}),
        rect(3, 3, {0, 0}),
        rect(3, 3, {2, 2}),
        rect(5, 1, {3, 0}),
        rect(1, 4, {0, 1}),
        rect(2, 1, {0, 0}),
        rect(7, 6, {3, 2}),
        rect(2, 9, {1, 7}),
        shape("rect off the anchor", {"....", ".##.", ".##."}, {0, 0}),
        morphtest::disc(2),
        morphtest::disc(3),
        shape("cross", {".#.", "###", ".#."}, {1, 1}),
        shape("holes", {"#.##.", ".....", "##.#.", "#####"}, {2, 1}),
        shape("off-centre", {".....", "..##.", ".###.", "....."}, {0, 3}),
        shape("diagonal", {"#...", ".#..", "..#.", "...#"}, {3, 0}),
    };
    Mask stairs{"staircase", 40, 39, std::vector<Ipp8u>(40 * 39, 0), {20, 19}};
    for (int j = 0; j < 39; ++j)
        for (int i = 0; i < j + 2; ++i) stairs.cells[size_t(j) * 40 + i] = 1;
    m.push_back(stairs);
    return m;
}

// Widths that cover every tail of the 16- and 32-byte loops for 1, 3 and 4 bytes per pixel.
const int kWidths[] = {1, 2, 3, 5, 7, 11, 16, 17, 33};

// Runs `m` on a random source framed by the margins the mask needs, inside a guarded buffer,
// and compares with the reference computed before the call. In-place members get the source.
void checkMember(const Member& mem, const Mask& mask, int width, int height, std::mt19937& rng) {
    const int ch = mem.ch, processed = ch == 4 ? 3 : ch;
    const int left = mask.anchor.x, right = mask.w - 1 - mask.anchor.x;
    const int top = mask.anchor.y, bottom = mask.h - 1 - mask.anchor.y;
    const int fullW = (left + width + right) * ch, fullH = top + height + bottom;
    GuardedImage src(fullW, fullH, 7), dst(width * ch, height, 5);
    src.randomize(rng);
    dst.randomize(rng);
    Ipp8u* roi = src.row(top) + left * ch;
    std::vector<Ipp8u> before(src.raw());
    const size_t origin = size_t(src.data() - src.raw().data());

    // Expected: the destination as it was (alpha kept), the processed channels from the reference.
    std::vector<Ipp8u> expected(size_t(width) * ch * height);
    GuardedImage& target = mem.inPlace ? src : dst;
    Ipp8u* out = mem.inPlace ? roi : dst.data();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * ch; ++x) expected[size_t(y) * width * ch + x] = out[std::ptrdiff_t(y) * target.step() + x];
    morphtest::plainReference(mem.dilate, roi, src.step(), width, height, ch, processed, mask, expected.data(),
                              width * ch);

    const IppiSize size{width, height};
    const IppStatus st = mem.inPlace
                             ? mem.inPlaceCall(roi, src.step(), size, mask.cells.data(), mask.size(), mask.anchor)
                             : mem.plain(roi, src.step(), dst.data(), dst.step(), size, mask.cells.data(), mask.size(),
                                         mask.anchor);
    const std::string what = std::string(mem.name) + " " + mask.name + " " + std::to_string(width) + "x" +
                             std::to_string(height);
    ASSERT_EQ(st, ippStsNoErr) << what;
    EXPECT_TRUE(iptest::sameBytes(expected.data(), width * ch, out, target.step(), width * ch, height)) << what;
    EXPECT_TRUE(src.intact() && dst.intact()) << what;
    if (!mem.inPlace) {
        EXPECT_TRUE(src.raw() == before) << what << ": source changed";
    } else {
        // Nothing outside the region changes: compare the frame around it.
        for (int y = 0; y < fullH; ++y)
            for (int x = 0; x < fullW; ++x) {
                const bool inside = y >= top && y < top + height && x >= left * ch && x < (left + width) * ch;
                if (!inside && src.row(y)[x] != before[origin + size_t(y) * src.step() + x])
                    ADD_FAILURE() << what << ": frame byte " << x << " of row " << y << " changed";
            }
    }
}

class PlainMorph : public iptest::BuildTest {};

TEST_P(PlainMorph, EveryMemberMatchesReference) {
    iptest::ScopedBuild sb(build());
    std::mt19937 rng(11);
    for (const Mask& mask : masks())
        for (const Member& mem : kMembers)
            for (int w : kWidths) checkMember(mem, mask, w, mask.h > 8 ? 3 : 5, rng);
}

// In place the ring holds anchor.y + 1 rows, or every row when the region is shorter; heights
// around that count, with anchors high and low in a tall mask.
TEST_P(PlainMorph, InPlaceEqualsNotInPlaceForEveryHeight) {
    iptest::ScopedBuild sb(build());
    std::mt19937 rng(12);
    for (int ay : {0, 2, 4})
        for (int h = 1; h <= 7; ++h)
            for (const Member& mem : kMembers)
                if (mem.inPlace) {
                    checkMember(mem, morphtest::rect(3, 5, {1, ay}), 19, h, rng);
                    checkMember(mem, morphtest::shape("tall", {"#..", "...", ".#.", "..#", "##."}, {2, ay}), 6, h, rng);
                }
}

// Extreme values: a lone 255 spreads to the mask's shape, a lone 0 likewise under erosion.
TEST_P(PlainMorph, LonePixelTakesTheTurnedMaskShape) {
    iptest::ScopedBuild sb(build());
    const Mask mask = morphtest::shape("L", {"#..", "#..", "###"}, {0, 0});
    const int W = 20, H = 9;
    for (bool dilate : {true, false}) {
        std::vector<Ipp8u> src(size_t(W + 2) * (H + 2), dilate ? 0 : 255), dst(size_t(W) * H, 77);
        src[size_t(5) * (W + 2) + 9] = dilate ? 255 : 0; // source pixel (9, 5) of the full image
        const IppStatus st = dilate ? ippiDilate_8u_C1R(src.data(), W + 2, dst.data(), W, {W, H}, mask.cells.data(),
                                                        mask.size(), mask.anchor)
                                    : ippiErode_8u_C1R(src.data(), W + 2, dst.data(), W, {W, H}, mask.cells.data(),
                                                       mask.size(), mask.anchor);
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

INSTANTIATE_TEST_SUITE_P(Morph, PlainMorph, ::testing::ValuesIn(iptest::allBuilds()), iptest::buildName);

// Check order: each case breaks several arguments and expects the first failing check's status;
// nothing is written.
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
    {"source step one byte short", ippStsStrideErr, [](Args& a) { a.srcStep = (10 + 2) * 3 - 1; }},
    {"destination step one byte short", ippStsStrideErr, [](Args& a) { a.dstStep = 10 * 3 - 1; }, true},
};
// clang-format on

TEST(PlainMorphChecks, OrderOfChecksAndNothingWritten) {
    const Mask mask = morphtest::rect(3, 3, {1, 1});
    std::vector<Ipp8u> src(64 * 12, 9);
    for (const OrderCase& c : kOrder)
        for (const Member& mem : kMembers) {
            if (mem.ch != 3) continue;
            std::vector<Ipp8u> dst(64 * 12, 0xA5), image(src);
            Args a{src.data() + 64 + 3, 64, dst.data(), 64, {10, 10}, mask.cells.data(), mask.size(), mask.anchor};
            if (mem.inPlace && c.twoImages) continue;
            if (mem.inPlace) a.dst = const_cast<Ipp8u*>(a.src = image.data() + 64 + 3);
            c.breakArgs(a);
            if (mem.inPlace && !a.dst) a.src = nullptr;
            const IppStatus st = mem.inPlace ? mem.inPlaceCall(const_cast<Ipp8u*>(a.src), a.srcStep, a.roi, a.mask,
                                                               a.maskSize, a.anchor)
                                             : mem.plain(a.src, a.srcStep, a.dst, a.dstStep, a.roi, a.mask, a.maskSize,
                                                         a.anchor);
            EXPECT_EQ(st, c.expected) << mem.name << ": " << c.what;
            EXPECT_TRUE(dst == std::vector<Ipp8u>(64 * 12, 0xA5) && image == src) << mem.name << ": " << c.what;
        }
}

// AC4 counts four bytes per pixel in the stride check.
TEST(PlainMorphChecks, StrideCountsFourBytesForAC4) {
    const Mask mask = morphtest::rect(3, 1, {1, 0});
    std::vector<Ipp8u> img(4 * 12 * 2, 1), dst(4 * 10 * 2, 0);
    EXPECT_EQ(ippiDilate_8u_AC4R(img.data() + 4, 4 * 12 - 1, dst.data(), 40, {10, 2}, mask.cells.data(), mask.size(),
                                 mask.anchor),
              ippStsStrideErr);
    EXPECT_EQ(ippiErode_8u_AC4IR(img.data() + 4, 4 * 12 - 1, {10, 2}, mask.cells.data(), mask.size(), mask.anchor),
              ippStsStrideErr);
    EXPECT_EQ(ippiErode_8u_AC4IR(img.data() + 4, 4 * 12, {10, 2}, mask.cells.data(), mask.size(), mask.anchor),
              ippStsNoErr);
}

// A ring of anchor.y + 1 rows of a very wide region cannot be allocated: the in-place call
// reports it and writes nothing. The image is never read, so a small buffer stands in for it.
TEST(PlainMorphChecks, InPlaceRingThatCannotBeAllocated) {
    const int maskH = 40000;
    std::vector<Ipp8u> mask(maskH, 0);
    mask[maskH - 1] = 1;
    std::vector<Ipp8u> image(256, 3);
    const IppiSize roi{60000, maskH};
    EXPECT_EQ(ippiDilate_8u_C1IR(image.data(), 60000, roi, mask.data(), {1, maskH}, {0, maskH - 1}),
              ippStsMemAllocErr);
    EXPECT_EQ(image, std::vector<Ipp8u>(256, 3));
}

} // namespace

// Maximum filter: every member against the brute-force maximum over mask shapes and anchors,
// the copy of a 1 x 1 mask, checks and the untouched destination on error.
#include "primitives/filter/filter_test.h"

namespace {

using namespace iptest;
using filtertest::Args;
using filtertest::Framed;
using filtertest::MaskCase;
using filtertest::Member;

// clang-format off
const Member kMembers[] = {
    {"C1R", 1, false, [](const Primitives& ip, const Args& a) { return ip.ippiFilterMax_8u_C1R(a.src, a.srcStep, a.dst, a.dstStep, a.roi, a.mask, a.anchor); }},
    {"C3R", 3, false, [](const Primitives& ip, const Args& a) { return ip.ippiFilterMax_8u_C3R(a.src, a.srcStep, a.dst, a.dstStep, a.roi, a.mask, a.anchor); }},
    {"AC4R", 4, false, [](const Primitives& ip, const Args& a) { return ip.ippiFilterMax_8u_AC4R(a.src, a.srcStep, a.dst, a.dstStep, a.roi, a.mask, a.anchor); }},
};
// clang-format on

// 1x1 (a copy), 1xN, Nx1, even sizes, anchors at the corners, and widths on both sides of the
// doubling windows (4, 5, 8, 9, 16, 23).
const MaskCase kCases[] = {
    {{1, 1}, {0, 0}, {}, 3},  {{1, 4}, {0, 3}, {}, 3},      {{5, 1}, {4, 0}, {}, 2},     {{2, 2}, {0, 0}, {}, 3},
    {{3, 3}, {1, 1}, {}, 4},  {{4, 2}, {3, 1}, {}, 3},      {{5, 5}, {0, 4}, {}, 3},     {{8, 3}, {7, 2}, {}, 2},
    {{9, 1}, {0, 0}, {}, 2},  {{16, 2}, {3, 1}, {1, 17}, 2}, {{23, 4}, {11, 0}, {1, 17, 40}, 3},
    {{2, 11}, {1, 10}, {1, 17}, 3},
};

// Hands filtref::windowMax a reader of the framed source. checkCase frames the region with
// anchor.x columns on the left and mask.width - 1 - anchor.x on the right (likewise for rows), so
// every window position it reads lies in readable bytes.
uint8_t windowMax(Framed& src, const MaskCase& c, int x, int y, int ch) {
    return filtref::windowMax([&](int i, int j, int k) { return src.at(i, j, k); }, c.mask, c.anchor, x, y, ch);
}

class MaxBuilds : public BuildTest {};

// One generator seeded 13 feeds every member, case and width in turn, so each checkCase gets fresh
// but reproducible contents. A case with an empty width list runs the whole filter tail list.
TEST_P(MaxBuilds, EveryMemberMatchesBruteForce) {
    std::mt19937 rng(13);
    for (const Member& m : kMembers)
        for (const MaskCase& c : kCases)
            for (int w : c.widths.empty() ? filtertest::widths() : c.widths)
                filtertest::checkCase(ip, m, c, w, windowMax, rng);
}

// Extreme values: a single 255 spreads over exactly the mask's footprint, mirrored by the anchor.
TEST_P(MaxBuilds, SinglePeakCoversTheMirroredMask) {
    // The source is zero-filled and one mask minus one larger than the region, here 23 x 11. The
    // destination starts at 7, so any pixel the call skips fails the 0 or 255 test below.
    const int w = 20, h = 9, mw = 4, mh = 3, ax = 1, ay = 2;
    std::vector<Ipp8u> src(size_t(w + mw - 1) * (h + mh - 1), 0), dst(size_t(w) * h, 7);
    const int px = 10, py = 5; // peak at region pixel (px, py)
    const int sw = w + mw - 1;
    // The region starts at source (ax, ay), as the pointer passed below shows, so region pixel
    // (10, 5) is source column 11, row 7.
    src[size_t(py + ay) * sw + px + ax] = 255;
    ASSERT_EQ(ip.ippiFilterMax_8u_C1R(src.data() + ay * sw + ax, sw, dst.data(), w, {w, h}, {mw, mh}, {ax, ay}),
              ippStsNoErr);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Output (x, y) reads source columns x .. x + mw - 1 of the region-shifted window, so
            // it holds the peak for px - (mw - 1 - ax) <= x <= px + ax. Here that is columns 8 to
            // 11 and rows 5 to 7: a 4 x 3 block whose anchor side is flipped.
            const bool covered = px - (mw - 1 - ax) <= x && x <= px + ax && py - (mh - 1 - ay) <= y && y <= py + ay;
            ASSERT_EQ(dst[size_t(y) * w + x], covered ? 255 : 0) << "pixel " << x << "," << y;
        }
}

IP_INSTANTIATE_BUILDS(Max, MaxBuilds);

// member is looked up by name with memberNamed, which throws runtime_error for a name missing from
// kMembers. breakArgs spoils an otherwise valid call.
struct OrderCase {
    const char* member;
    const char* what;
    IppStatus expected;
    void (*breakArgs)(Args&);
};

// clang-format off
const OrderCase kOrder[] = {
    {"C1R", "null source before size", ippStsNullPtrErr, [](Args& a) { a.src = nullptr; a.roi.width = 0; }},
    {"C3R", "null destination", ippStsNullPtrErr, [](Args& a) { a.dst = nullptr; }},
    {"C1R", "size before step", ippStsSizeErr, [](Args& a) { a.roi.width = 0; a.srcStep = 0; }},
    {"AC4R", "height", ippStsSizeErr, [](Args& a) { a.roi.height = -1; }},
    {"C1R", "step before mask", ippStsStepErr, [](Args& a) { a.dstStep = 0; a.mask.width = 0; }},
    {"C3R", "source step", ippStsStepErr, [](Args& a) { a.srcStep = -1; }},
    {"C1R", "mask before anchor", ippStsMaskSizeErr, [](Args& a) { a.mask.height = 0; a.anchor.y = 7; }},
    {"AC4R", "anchor at the mask width", ippStsAnchorErr, [](Args& a) { a.anchor.x = a.mask.width; }},
    {"C3R", "negative anchor", ippStsAnchorErr, [](Args& a) { a.anchor.y = -1; }},
    {"C1R", "work buffer beyond the allocator", ippStsMemAllocErr, [](Args& a) { a.mask = {1 << 30, 2}; a.anchor = {0, 0}; }},
};
// clang-format on

class MaxChecks : public BuildTest {};

TEST_P(MaxChecks, FirstFailingCheckWinsAndNothingIsWritten) {
    std::mt19937 rng(3);
    for (const OrderCase& oc : kOrder) {
        const Member& m = filtertest::memberNamed(std::begin(kMembers), std::end(kMembers), oc.member);
        // A one-pixel frame around a 6 x 3 region makes the baseline call below valid: a 3 x 3
        // mask anchored at (1, 1).
        Framed src(m.ch, 6, 3, 1, 1, 1, 1, rng);
        GuardedImage dst(6 * m.ch, 3);
        dst.randomize(rng);
        // Copies every byte of dst, guards included, and keeps a reference to dst, so dst must
        // outlive it.
        const Snapshot before(dst);
        Args a{src.region(), src.step(), dst.data(), dst.step(), {6, 3}, {3, 3}, {1, 1}};
        // Many entries spoil two arguments at once. The expected status then shows which check
        // runs first. For example, a null source with zero width must give ippStsNullPtrErr, not
        // ippStsSizeErr.
        oc.breakArgs(a);
        EXPECT_EQ(m.call(ip, a), oc.expected) << oc.member << ": " << oc.what;
        EXPECT_TRUE(before.unchanged()) << oc.member << ": " << oc.what;
    }
}

IP_INSTANTIATE_BUILDS(Max, MaxChecks);

} // namespace

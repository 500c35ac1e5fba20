// Box filter: every member against a brute-force reference over mask shapes and anchors, the
// multiplier/shift rule over every window sum, the single-precision path, checks and in place.
#include <algorithm>
#include <cfenv>
#include <cstring>
#include <string>

#include "primitives/filter/filter_test.h"

namespace {

using namespace iptest;
using filtertest::Args;
using filtertest::Framed;
using filtertest::MaskCase;
using filtertest::Member;
using filtref::meanOf;
using filtref::scaleFor;

// clang-format off
const Member kMembers[] = {
    {"C1R", 1, false, [](const Primitives& ip, const Args& a) { return ip.ippiFilterBox_8u_C1R(a.src, a.srcStep, a.dst, a.dstStep, a.roi, a.mask, a.anchor); }},
    {"C3R", 3, false, [](const Primitives& ip, const Args& a) { return ip.ippiFilterBox_8u_C3R(a.src, a.srcStep, a.dst, a.dstStep, a.roi, a.mask, a.anchor); }},
    {"AC4R", 4, false, [](const Primitives& ip, const Args& a) { return ip.ippiFilterBox_8u_AC4R(a.src, a.srcStep, a.dst, a.dstStep, a.roi, a.mask, a.anchor); }},
    {"C1IR", 1, true, [](const Primitives& ip, const Args& a) { return ip.ippiFilterBox_8u_C1IR(a.dst, a.dstStep, a.roi, a.mask, a.anchor); }},
    {"C3IR", 3, true, [](const Primitives& ip, const Args& a) { return ip.ippiFilterBox_8u_C3IR(a.dst, a.dstStep, a.roi, a.mask, a.anchor); }},
    {"AC4IR", 4, true, [](const Primitives& ip, const Args& a) { return ip.ippiFilterBox_8u_AC4IR(a.dst, a.dstStep, a.roi, a.mask, a.anchor); }},
};
// clang-format on

// 1x1, 1xN, Nx1, even sizes, anchors at every corner, the last 16-bit sum (257 cells), the first
// 32-bit one, the last integer mask (8100 cells) and the first single-precision one.
const MaskCase kCases[] = {
    {{1, 1}, {0, 0}, {}, 3},        {{1, 5}, {0, 0}, {}, 4},        {{1, 5}, {0, 4}, {}, 4},
    {{7, 1}, {0, 0}, {}, 2},        {{7, 1}, {6, 0}, {}, 2},        {{2, 2}, {1, 1}, {}, 3},
    {{4, 6}, {3, 0}, {}, 5},        {{6, 4}, {0, 3}, {}, 5},        {{3, 3}, {1, 1}, {}, 4},
    {{5, 5}, {0, 0}, {}, 3},        {{5, 5}, {4, 4}, {}, 3},        {{5, 5}, {4, 0}, {}, 3},
    {{5, 5}, {0, 4}, {}, 3},        {{17, 3}, {16, 2}, {1, 17, 33}, 3},
    {{257, 1}, {100, 0}, {1, 17}, 2}, {{1, 258}, {0, 129}, {1, 17}, 3}, {{16, 17}, {8, 8}, {2, 33}, 4},
    {{90, 90}, {45, 45}, {1, 17}, 2}, {{91, 90}, {0, 89}, {1, 17}, 2},
};

// Adapts a Framed image to the accessor the reference takes, with coordinates relative to the
// region's first pixel. checkCase can then compare each output pixel with a window summed from
// scratch.
uint8_t boxMean(Framed& src, const MaskCase& c, int x, int y, int ch) {
    return filtref::boxMean([&](int i, int j, int k) { return src.at(i, j, k); }, c.mask, c.anchor, x, y, ch);
}

class BoxBuilds : public BuildTest {};

// Every member runs over every mask case. Cases without their own widths use the shared list. One
// generator feeds all of them, so a case's data depends on the cases before it.
TEST_P(BoxBuilds, EveryMemberMatchesBruteForce) {
    std::mt19937 rng(11);
    for (const Member& m : kMembers)
        for (const MaskCase& c : kCases)
            for (int w : c.widths.empty() ? filtertest::widths() : c.widths)
                filtertest::checkCase(ip, m, c, w, boxMean, rng);
}

// Every window sum 0 ... 255 N through a 1 x N mask (one column per sum), against the
// multiplier/shift rule; for larger N the sums next to each multiple of N and the largest.
TEST_P(BoxBuilds, EveryWindowSumFollowsTheMultiplier) {
    for (int n : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 25, 49, 100, 257, 258}) {
        std::vector<uint32_t> sums;
        // For N up to 25 every sum is tried; N 25 gives 6376 columns.
        if (n <= 25) {
            for (uint32_t s = 0; s <= 255u * n; ++s) sums.push_back(s);
        } else {
            // For larger N, the four sums k N - 2 ... k N + 1 around each multiple are tried, cut
            // at 255 N. The last multiple gives only three, 1019 sums in all.
            for (uint32_t k = 1; k <= 255; ++k)
                for (uint32_t s = k * n - 2; s <= k * n + 1 && s <= 255u * n; ++s) sums.push_back(s);
        }
        const int w = int(sums.size());
        std::vector<Ipp8u> src(size_t(w) * n), dst(static_cast<size_t>(w));
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < n; ++y) src[size_t(y) * w + x] = Ipp8u(sums[x] / n + (uint32_t(y) < sums[x] % n));
        // A 1-wide, n-tall mask anchored at its top, over a 1-row region: the window of output x
        // is exactly source column x.
        ASSERT_EQ(ip.ippiFilterBox_8u_C1R(src.data(), w, dst.data(), w, {w, 1}, {1, n}, {0, 0}), ippStsNoErr);
        for (int x = 0; x < w; ++x) ASSERT_EQ(dst[x], meanOf(sums[x], n)) << "N " << n << " sum " << sums[x];
    }
}

// One window of `cells` samples in a row (a cells x 1 mask), summing to `sum`.
uint8_t meanOfRow(const Primitives& ip, int cells, uint32_t sum) {
    // Spreads the sum over one row the same way as above, so the samples total exactly `sum`.
    std::vector<Ipp8u> src(static_cast<size_t>(cells));
    for (int i = 0; i < cells; ++i) src[i] = Ipp8u(sum / cells + (uint32_t(i) < sum % cells));
    // The preset 77 reveals an output that was never written, unless the mean is 77.
    Ipp8u out = 77;
    // A 1 x 1 region with anchor (0, 0) makes the single window the whole row.
    EXPECT_EQ(ip.ippiFilterBox_8u_C1R(src.data(), cells, &out, 1, {1, 1}, {cells, 1}, {0, 0}), ippStsNoErr);
    return out;
}

TEST_P(BoxBuilds, WorkedExamples) {
    const Ipp8u nine[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    Ipp8u out = 0;
    // nine + 4 is the centre sample of a 3 x 3 image with step 3. Anchor (1, 1) makes the window
    // the whole image, and 45 / 9 = 5.
    ASSERT_EQ(ip.ippiFilterBox_8u_C1R(nine + 4, 3, &out, 1, {1, 1}, {3, 3}, {1, 1}), ippStsNoErr);
    EXPECT_EQ(out, 5);
    EXPECT_EQ(meanOfRow(ip, 2, 3), 1);    // floor of the mean of two
    EXPECT_EQ(meanOfRow(ip, 9, 17), 1);
    EXPECT_EQ(meanOfRow(ip, 25, 24), 0);
    // For 25 cells the rule uses multiplier 2622 and shift 16. 4949 x 2622 = 12976278 is at least
    // 198 x 65536 = 12976128, so the result is 198.
    EXPECT_EQ(meanOfRow(ip, 25, 4949), 198); // 25 x 198 - 1: one more than the rounded-down mean
    // 8100 cells still take the rounded-up multiplier; 8101 cells the single-precision mean.
    EXPECT_EQ(meanOfRow(ip, 8100, 8099), 1);
    // For 8100 cells, 8099 x 2072 = 16781128 passes 2^24, which gives 1. For 8101 cells, 8100 x
    // (1/8101) is about 0.99988 and stays below 1 even after adding 0.000009, so the result is 0.
    EXPECT_EQ(meanOfRow(ip, 8101, 8100), 0);
    // Exact multiples v x N must give v on both paths, up to 255.
    for (Ipp8u v : {1, 200, 255}) {
        EXPECT_EQ(meanOfRow(ip, 8100, 8100u * v), v);
        EXPECT_EQ(meanOfRow(ip, 8101, 8101u * v), v);
    }
}

// The mask may be as tall as the region or taller: in place still equals the image as it was.
TEST_P(BoxBuilds, InPlaceEqualsNotInPlace) {
    std::mt19937 rng(5);
    // Masks taller than their region (7 over 4 rows, 9 over 3) and shorter ones, with anchors on
    // the first or last mask row.
    const MaskCase cases[] = {{{3, 7}, {1, 6}, {}, 4}, {{2, 9}, {0, 0}, {}, 3}, {{4, 3}, {2, 2}, {}, 9},
                              {{1, 2}, {0, 1}, {}, 6}};
    for (const MaskCase& c : cases)
        for (int ch : {1, 3, 4})
            for (int w : {3, 17}) {
                const IppiSize roi{w, c.height};
                // The frame margins are exactly how far the mask reaches past the region: anchor.x
                // to the left, anchor.y above, and the rest of the mask to the right and below.
                Framed img(ch, w, c.height, c.anchor.x, c.anchor.y, c.mask.width - 1 - c.anchor.x,
                           c.mask.height - 1 - c.anchor.y, rng);
                GuardedImage out(w * ch, c.height);
                // out starts as a copy of the region, so any byte the not-in-place member leaves
                // alone matches what the in-place one leaves alone.
                for (int y = 0; y < c.height; ++y)
                    std::memcpy(out.row(y), img.region() + y * img.step(), size_t(w) * ch);
                // The indices follow kMembers order: 0 to 2 are not in place and 3 to 5 in place,
                // for 1, 3 and 4 channels.
                const Member& r = kMembers[ch == 1 ? 0 : ch == 3 ? 1 : 2];
                const Member& ir = kMembers[ch == 1 ? 3 : ch == 3 ? 4 : 5];
                const Args notInPlace{img.region(), img.step(), out.data(), out.step(), roi, c.mask, c.anchor};
                // This call must come first, because the in-place call overwrites img's region,
                // which is its source.
                ASSERT_EQ(r.call(ip, notInPlace), ippStsNoErr);
                // The in-place lambdas in kMembers pass only dst and dstStep, so src is given as
                // null and 0.
                ASSERT_EQ(ir.call(ip, {nullptr, 0, img.region(), img.step(), roi, c.mask, c.anchor}), ippStsNoErr);
                EXPECT_TRUE(sameBytes(out.data(), out.step(), img.region(), img.step(), w * ch, c.height))
                    << ir.name << " mask " << c.mask.width << "x" << c.mask.height << " width " << w;
            }
}

// The multiplier's derivation and the single-precision path are defined in round-to-nearest:
// a caller's directed rounding mode changes neither, and survives the call.
TEST_P(BoxBuilds, MeansIgnoreTheCallersRoundingMode) {
    std::mt19937 rng(19);
    // Cell counts on both sides of 8100, the last mask on the integer path.
    for (int cells : {3, 7, 11, 25, 49, 255, 333, 1000, 4097, 8100, 8101, 9000}) {
        const int w = 300;
        // w + cells - 1 samples, so the last output's window ends on the last sample.
        std::vector<Ipp8u> src(size_t(w + cells - 1));
        // About a quarter of the samples are forced to 255, which pushes window sums toward their
        // maximum.
        for (Ipp8u& v : src) v = Ipp8u(rng() % 4 == 0 ? 255 : rng());
        std::vector<Ipp8u> expected(static_cast<size_t>(w));
        for (int x = 0; x < w; ++x) {
            uint32_t sum = 0;
            for (int i = 0; i < cells; ++i) sum += src[size_t(x + i)];
            expected[size_t(x)] = meanOf(sum, cells);
        }
        for (int mode : {FE_TOWARDZERO, FE_UPWARD, FE_DOWNWARD}) {
            std::vector<Ipp8u> dst(static_cast<size_t>(w));
            // Zero means the directed mode was actually set.
            ASSERT_EQ(std::fesetround(mode), 0);
            const IppStatus st =
                ip.ippiFilterBox_8u_C1R(src.data(), w + cells, dst.data(), w, {w, 1}, {cells, 1}, {0, 0});
            // The mode is read before it is restored, so a call that changed it is caught below.
            const int after = std::fegetround();
            // Restored before any ASSERT can return, so a failure never leaves a directed mode for
            // later tests.
            std::fesetround(FE_TONEAREST);
            ASSERT_EQ(st, ippStsNoErr);
            EXPECT_EQ(after, mode);
            EXPECT_TRUE(sameBytes(expected.data(), w, dst.data(), w, w, 1)) << cells << " cells, mode " << mode;
        }
    }
}

IP_INSTANTIATE_BUILDS(Box, BoxBuilds);

// The fixed-point rule itself: the worked multipliers, and how often it differs from the floor.
TEST(BoxScale, MultipliersAndRoundingAsDefined) {
    // Expected scaleFor results. For N 2, (1/2) x (2^32 - 1) truncates to 0x7FFFFFFF; one shift
    // sets the top bit (k = 1), and (0xFFFFFFFE >> 20) + 1 = 4096 with shift 12 + 1 = 13.
    const struct {
        int n;
        uint32_t mul;
        int shift;
    } rows[] = {{2, 4096, 13}, {4, 4096, 14}, {9, 3641, 15}, {25, 2622, 16}, {8100, 2072, 24}};
    for (const auto& r : rows) {
        EXPECT_EQ(scaleFor(r.n).mul, r.mul) << "N " << r.n;
        EXPECT_EQ(scaleFor(r.n).shift, r.shift) << "N " << r.n;
    }
    // Counts the sums from 0 to 255 N whose mean under the rule differs from the plain floor.
    auto aboveFloor = [](int n) {
        int count = 0;
        for (uint32_t s = 0; s <= 255u * n; ++s) count += meanOf(s, n) != s / n;
        return count;
    };
    // Over every sum, 9 and 49 match the floor exactly. The rounded-up multiplier for 25 departs
    // from it for 68 sums, 4949 among them.
    EXPECT_EQ(aboveFloor(9), 0);
    EXPECT_EQ(aboveFloor(49), 0);
    EXPECT_EQ(aboveFloor(25), 68);
}

// One ordering case: the member's name, a label, the expected status, and a function that breaks
// otherwise valid arguments.
struct OrderCase {
    const char* member;
    const char* what;
    IppStatus expected;
    void (*breakArgs)(Args&);
};

// clang-format off
const OrderCase kOrder[] = {
    {"C1R", "null source before step", ippStsNullPtrErr, [](Args& a) { a.src = nullptr; a.srcStep = 0; }},
    {"C3R", "null destination before size", ippStsNullPtrErr, [](Args& a) { a.dst = nullptr; a.roi.width = 0; }},
    {"C1R", "step before size", ippStsStepErr, [](Args& a) { a.srcStep = 0; a.roi.width = 0; }},
    {"AC4R", "destination step", ippStsStepErr, [](Args& a) { a.dstStep = -3; }},
    {"C1R", "size before mask", ippStsSizeErr, [](Args& a) { a.roi.height = 0; a.mask.width = 0; }},
    {"C3R", "negative width", ippStsSizeErr, [](Args& a) { a.roi.width = -2; }},
    {"C1R", "mask width before anchor", ippStsMaskSizeErr, [](Args& a) { a.mask.width = 0; a.anchor.x = 5; }},
    {"AC4R", "mask height", ippStsMaskSizeErr, [](Args& a) { a.mask.height = -1; }},
    {"C1R", "anchor at the mask width", ippStsAnchorErr, [](Args& a) { a.anchor.x = a.mask.width; }},
    {"C3R", "anchor above the mask", ippStsAnchorErr, [](Args& a) { a.anchor.y = -1; }},
    {"C1R", "work buffer beyond the allocator", ippStsMemAllocErr, [](Args& a) { a.mask = {1 << 30, 1}; a.anchor = {0, 0}; }},
    {"C1IR", "null image before step", ippStsNullPtrErr, [](Args& a) { a.dst = nullptr; a.dstStep = 0; }},
    {"C3IR", "step before size", ippStsStepErr, [](Args& a) { a.dstStep = 0; a.roi.height = -1; }},
    {"AC4IR", "size before mask", ippStsSizeErr, [](Args& a) { a.roi.width = 0; a.mask.height = 0; }},
    {"C1IR", "mask before anchor", ippStsMaskSizeErr, [](Args& a) { a.mask.height = 0; a.anchor.y = 9; }},
    {"C3IR", "anchor", ippStsAnchorErr, [](Args& a) { a.anchor.x = 3; }},
    {"AC4IR", "work buffer beyond the allocator", ippStsMemAllocErr, [](Args& a) { a.mask = {1 << 30, 1}; a.anchor = {0, 0}; }},
};
// clang-format on

class BoxChecks : public BuildTest {};

// Each case starts from a valid call (a 6 x 3 region and a 3 x 3 mask anchored at its centre) and
// breaks one or two arguments. The status shows which check runs first.
TEST_P(BoxChecks, FirstFailingCheckWinsAndNothingIsWritten) {
    std::mt19937 rng(3);
    for (const OrderCase& oc : kOrder) {
        const Member& m = filtertest::memberNamed(std::begin(kMembers), std::end(kMembers), oc.member);
        // A 1-pixel frame on every side, exactly what the 3 x 3 mask reaches past the region.
        Framed src(m.ch, 6, 3, 1, 1, 1, 1, rng);
        GuardedImage out(6 * m.ch, 3);
        out.randomize(rng);
        // In-place members write into the framed source's own image, so that image is the one
        // snapshotted.
        GuardedImage& dst = m.inPlace ? src.image() : out;
        const Snapshot before(dst);
        // For in-place members, the destination is the source region itself. The src fields stay
        // set but are not passed by those lambdas.
        Args a{src.region(), src.step(), m.inPlace ? src.region() : out.data(), dst.step(), {6, 3}, {3, 3}, {1, 1}};
        oc.breakArgs(a);
        EXPECT_EQ(m.call(ip, a), oc.expected) << oc.member << ": " << oc.what;
        // A failed call must leave the snapshotted image exactly as it was.
        EXPECT_TRUE(before.unchanged()) << oc.member << ": " << oc.what;
    }
}

IP_INSTANTIATE_BUILDS(Box, BoxChecks);

} // namespace

// Sobel filters: both directions and both masks against their defining sums, on random and on
// extreme (0/255) images, the signs of simple edges, checks and the untouched destination.
#include <cstdlib>
#include <cstring>

#include "primitives/filter/filter_test.h"

namespace {

using namespace iptest;
using filtertest::Framed;

using Sobel = IppStatus (*)(const Primitives&, const Ipp8u*, int, Ipp16s*, int, IppiSize, int);

// horizontal chooses the direction the reference computes. call takes the Sobel argument list
// directly, with the mask as a code.
struct Member {
    const char* name;
    bool horizontal;
    Sobel call;
};
// clang-format off
const Member kMembers[] = {
    {"Horiz", true, [](const Primitives& ip, const Ipp8u* s, int ss, Ipp16s* d, int ds, IppiSize r, int m) {
         return ip.ippiFilterSobelHoriz_8u16s_C1R(s, ss, d, ds, r, m); }},
    {"Vert", false, [](const Primitives& ip, const Ipp8u* s, int ss, Ipp16s* d, int ds, IppiSize r, int m) {
         return ip.ippiFilterSobelVert_8u16s_C1R(s, ss, d, ds, r, m); }},
};
// clang-format on

int reference(Framed& s, bool horizontal, int mask, int x, int y) {
    // Only channel 0 exists, since every source here has one byte per pixel.
    return filtref::sobel([&](int i, int j, int c) { return s.at(i, j, c); }, horizontal, mask, x, y);
}

// Copying the two bytes reads a sample whose row start may be odd without a misaligned Ipp16s
// access.
int16_t at16(GuardedImage& img, int x, int y) {
    int16_t v;
    std::memcpy(&v, img.row(y) + 2 * x, 2);
    return v;
}

class SobelBuilds : public BuildTest {};

TEST_P(SobelBuilds, BothDirectionsMatchTheirSums) {
    std::mt19937 rng(17);
    // Holds the largest reference magnitude seen, to prove the extreme images push results near
    // the 16-bit range.
    int largest = 0;
    for (const Member& m : kMembers)
        for (int mask : {33, 55})
            for (bool extreme : {false, true})
                for (int h : {1, 4})
                    for (int w : filtertest::widths()) {
                        // The frame is the mask radius: 1 for code 33, 2 for code 55.
                        const int r = mask == 33 ? 1 : 2;
                        Framed src(1, w, h, r, r, r, r, rng);
                        if (extreme)
                            for (auto& b : src.image().raw()) b = (b & 1) ? 255 : 0;
                        // Each output sample takes two bytes. The 6 bytes of row padding and the
                        // guards keep their fill, and intact() checks this below.
                        GuardedImage dst(2 * w, h, 6);
                        dst.randomize(rng);
                        Ipp16s* d = reinterpret_cast<Ipp16s*>(dst.data());
                        ASSERT_EQ(m.call(ip, src.region(), src.step(), d, dst.step(), {w, h}, mask), ippStsNoErr);
                        for (int y = 0; y < h; ++y)
                            for (int x = 0; x < w; ++x) {
                                const int want = reference(src, m.horizontal, mask, x, y);
                                largest = std::max(largest, std::abs(want));
                                ASSERT_EQ(at16(dst, x, y), want)
                                    << m.name << " mask " << mask << " width " << w << " pixel " << x << "," << y;
                            }
                        EXPECT_TRUE(dst.intact()) << m.name << " mask " << mask << " width " << w;
                    }
    // Random images rarely reach this. A 5 x 5 window of 0s and 255s can.
    EXPECT_GT(largest, 10000); // the extreme images reach the 5 x 5 range
}

// Dark left, bright right: the vertical filter (left minus right) is negative; bright below: the
// horizontal filter is positive.
TEST_P(SobelBuilds, SignsOfSimpleEdges) {
    const int w = 12, h = 12;
    std::vector<Ipp8u> right(size_t(w) * h), below(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            right[size_t(y) * w + x] = x >= w / 2 ? 200 : 10;
            below[size_t(y) * w + x] = y >= h / 2 ? 200 : 10;
        }
    // The region is the image less 2 pixels on each side, so even the 5 x 5 window stays inside
    // the 12 x 12 image.
    const IppiSize roi{w - 4, h - 4};
    std::vector<Ipp16s> v(size_t(roi.width) * roi.height), hz(v.size());
    for (int mask : {33, 55}) {
        ASSERT_EQ(ip.ippiFilterSobelVert_8u16s_C1R(right.data() + 2 * w + 2, w, v.data(), 2 * roi.width, roi, mask),
                  ippStsNoErr);
        ASSERT_EQ(ip.ippiFilterSobelHoriz_8u16s_C1R(below.data() + 2 * w + 2, w, hz.data(), 2 * roi.width, roi, mask),
                  ippStsNoErr);
        // Region column 4 is image column 6 = w / 2. Region column 0 is image column 2, whose
        // window spans image columns 0 to 4 at most, all dark, so its result is 0.
        const int edge = w / 2 - 2; // the first bright column (row) in region coordinates
        for (int i = 0; i < roi.height; ++i) {
            EXPECT_LT(v[size_t(i) * roi.width + edge], 0) << "mask " << mask;
            EXPECT_EQ(v[size_t(i) * roi.width], 0) << "mask " << mask;
            // hz is read down column i at row edge, the first bright row of below.
            EXPECT_GT(hz[size_t(edge) * roi.width + i], 0) << "mask " << mask;
        }
    }
}

// Steps are byte counts: 16-bit rows may start at odd addresses, every tail included.
TEST_P(SobelBuilds, OddDestinationAddressesAndSteps) {
    std::mt19937 rng(29);
    for (int mask : {33, 55})
        for (int w : {1, 3, 8, 9, 17}) {
            // An odd step makes the rows alternate between odd and even addresses. The +1 below
            // makes row 0 odd too. For w = 1 the rows start at buffer offsets 1, 6 and 11.
            const int h = 3, r = mask == 33 ? 1 : 2, step = 2 * w + 3;
            Framed src(1, w, h, r, r, r, r, rng);
            std::vector<uint8_t> buf(size_t(step) * h + 1, 0x5A);
            Ipp16s* dst = reinterpret_cast<Ipp16s*>(buf.data() + 1);
            ASSERT_EQ(ip.ippiFilterSobelVert_8u16s_C1R(src.region(), src.step(), dst, step, {w, h}, mask), ippStsNoErr);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    int16_t v;
                    std::memcpy(&v, buf.data() + 1 + size_t(y) * step + 2 * x, 2);
                    ASSERT_EQ(v, reference(src, false, mask, x, y)) << "mask " << mask << " width " << w;
                }
        }
}

IP_INSTANTIATE_BUILDS(Sobel, SobelBuilds);

// The Sobel call's own argument set, where mask is a code rather than a size.
struct Args {
    const Ipp8u* src;
    int srcStep;
    Ipp16s* dst;
    int dstStep;
    IppiSize roi;
    int mask;
};

// Each entry runs once per member, so both directions must report the same status in the same
// order.
struct OrderCase {
    const char* what;
    IppStatus expected;
    void (*breakArgs)(Args&);
};

// clang-format off
const OrderCase kOrder[] = {
    {"null source before size", ippStsNullPtrErr, [](Args& a) { a.src = nullptr; a.roi.width = 0; }},
    {"null destination before mask", ippStsNullPtrErr, [](Args& a) { a.dst = nullptr; a.mask = 44; }},
    {"size before step", ippStsSizeErr, [](Args& a) { a.roi.height = 0; a.srcStep = 0; }},
    {"step before mask", ippStsStepErr, [](Args& a) { a.dstStep = 0; a.mask = 44; }},
    {"source step", ippStsStepErr, [](Args& a) { a.srcStep = -8; }},
    {"mask code 44", ippStsMaskSizeErr, [](Args& a) { a.mask = 44; }},
    {"mask code 3", ippStsMaskSizeErr, [](Args& a) { a.mask = 3; }},
    {"work buffer beyond the allocator", ippStsMemAllocErr, [](Args& a) { a.roi.width = 1 << 30; }},
};
// clang-format on

class SobelChecks : public BuildTest {};

TEST_P(SobelChecks, FirstFailingCheckWinsAndNothingIsWritten) {
    std::mt19937 rng(3);
    for (const Member& m : kMembers)
        for (const OrderCase& oc : kOrder) {
            // A frame of 2 makes the baseline valid for either mask code, though the baseline uses
            // 33.
            Framed src(1, 6, 3, 2, 2, 2, 2, rng);
            GuardedImage dst(12, 3);
            dst.randomize(rng);
            const Snapshot before(dst);
            Args a{src.region(), src.step(), reinterpret_cast<Ipp16s*>(dst.data()), dst.step(), {6, 3}, 33};
            // Paired spoils fix the order. A null destination together with mask code 44 must
            // report ippStsNullPtrErr before the mask check.
            oc.breakArgs(a);
            EXPECT_EQ(m.call(ip, a.src, a.srcStep, a.dst, a.dstStep, a.roi, a.mask), oc.expected)
                << m.name << ": " << oc.what;
            EXPECT_TRUE(before.unchanged()) << m.name << ": " << oc.what;
        }
}

IP_INSTANTIATE_BUILDS(Sobel, SobelChecks);

} // namespace

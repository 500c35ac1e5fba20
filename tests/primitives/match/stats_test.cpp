// Statistics: every member against a row-major scan over the kit's shapes, the first occurrence
// at the extreme positions, float specials, the checks in order with the outputs untouched.
#include <cmath>
#include <limits>

#include "primitives/kit.h"
#include "primitives/match/match_reference.h"

namespace {

using namespace iptest;

// Samples in a narrow band with rare extremes, so that ties are common and a row may or may not
// hold both 0 and 255 (the early stop).
void fillTies(GuardedImage& img, std::mt19937& rng) {
    // r is 0..63: 0 gives 0, 1 gives 255, and the rest give 100 + r % 4, for example r = 6 gives
    // 102. Each extreme therefore has a chance of 1 in 64 per byte.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.widthBytes(); ++x) {
            const unsigned r = rng() % 64;
            img.row(y)[x] = r == 0 ? 0 : r == 1 ? 255 : uint8_t(100 + r % 4);
        }
}

class StatsBuilds : public BuildTest {};

TEST_P(StatsBuilds, MinMaxMatchesScanEveryChannel) {
    std::mt19937 rng(5);
    // ch is the number of bytes per pixel, and the member writes one result per colour channel.
    struct Member {
        const char* name;
        int ch;
        IppStatus (Primitives::*call)(const Ipp8u*, int, IppiSize, Ipp8u*, Ipp8u*) const;
    };
    const Member members[] = {{"C1R", 1, &Primitives::ippiMinMax_8u_C1R},
                              {"C3R", 3, &Primitives::ippiMinMax_8u_C3R},
                              {"AC4R", 4, &Primitives::ippiMinMax_8u_AC4R}};
    for (const Member& m : members)
        for (const Shape& s : shapes())
            for (bool ties : {false, true}) {
                // The image width is in bytes, s.width * ch.
                GuardedImage src = sourceImage(s.width * m.ch, s.height, s.srcPad, rng);
                if (ties) fillTies(src, rng);
                // Alpha bytes at the extremes the result must not take.
                if (m.ch == 4)
                    for (int y = 0; y < s.height; ++y)
                        for (int x = 0; x < s.width; ++x) src.row(y)[4 * x + 3] = (x + y) % 2 ? 0 : 255;
                // The sentinel 7 shows which outputs the member left alone.
                Ipp8u lo[3] = {7, 7, 7}, hi[3] = {7, 7, 7};
                ASSERT_EQ((ip.*m.call)(src.data(), src.step(), {s.width, s.height}, lo, hi), ippStsNoErr);
                // Only the three colour channels are compared; for AC4R the alpha byte at offset 3
                // must not affect them.
                for (int c = 0; c < (m.ch == 1 ? 1 : 3); ++c) {
                    const auto e = matchref::extremes(src.data(), src.step(), {s.width, s.height}, m.ch, c);
                    ASSERT_EQ(lo[c], e.lo) << m.name << " " << describe(s) << " channel " << c;
                    ASSERT_EQ(hi[c], e.hi) << m.name << " " << describe(s) << " channel " << c;
                }
                if (m.ch == 1) {
                    // Only lo[1] is checked, which shows C1R did not fill a second channel.
                    EXPECT_EQ(lo[1], 7) << "C1R writes one byte";
                }
            }
}

TEST_P(StatsBuilds, MinMaxIndxFindsFirstOccurrence) {
    std::mt19937 rng(6);
    for (const Shape& s : shapes())
        for (int coi = 0; coi <= 3; ++coi) { // 0: the one-channel member
            const int ch = coi == 0 ? 1 : 3;
            GuardedImage src = sourceImage(s.width * ch, s.height, s.srcPad, rng);
            fillTies(src, rng);
            const IppiSize roi{s.width, s.height};
            // -1 can never be a reference value or position, so an output left unwritten fails.
            Ipp32f lo = -1, hi = -1;
            IppiPoint loAt{-1, -1}, hiAt{-1, -1};
            const IppStatus st =
                coi == 0 ? ip.ippiMinMaxIndx_8u_C1R(src.data(), src.step(), roi, &lo, &hi, &loAt, &hiAt)
                         : ip.ippiMinMaxIndx_8u_C3CR(src.data(), src.step(), roi, coi, &lo, &hi, &loAt, &hiAt);
            ASSERT_EQ(st, ippStsNoErr);
            const auto e = matchref::extremes(src.data(), src.step(), roi, ch, coi == 0 ? 0 : coi - 1);
            const std::string where = describe(s) + " coi " + std::to_string(coi);
            // The member reports the byte value as a float, and the comparison is exact.
            ASSERT_EQ(lo, Ipp32f(e.lo)) << where;
            ASSERT_EQ(hi, Ipp32f(e.hi)) << where;
            ASSERT_EQ(loAt.x, e.loAt.x) << where;
            ASSERT_EQ(loAt.y, e.loAt.y) << where;
            ASSERT_EQ(hiAt.x, e.hiAt.x) << where;
            ASSERT_EQ(hiAt.y, e.hiAt.y) << where;
        }
}

// Small images with the extremes placed: the first of equal values in row-major order wins,
// also when a later row holds it further left or the extreme sits in the last pixel.
TEST_P(StatsBuilds, MinMaxIndxPositions) {
    // set lists the pixels that differ from the background, and lo and hi are the positions the
    // member must report.
    struct Case {
        const char* name;
        int width, height;
        std::vector<std::pair<IppiPoint, uint8_t>> set; // on a background of 100
        IppiPoint lo, hi;
    };
    // In "tie in one wide row", 250 at (17,1) comes before (33,1), and 1 at (38,0) wins over (2,1)
    // because row 0 is scanned first. In "constant", neither extreme ever moves from (0,0).
    const Case cases[] = {
        {"min at (5,2) and (1,3)", 8, 5, {{{5, 2}, 3}, {{1, 3}, 3}}, {5, 2}, {0, 0}},
        {"constant", 9, 4, {}, {0, 0}, {0, 0}},
        {"last pixel and first pixel", 40, 3, {{{39, 2}, 0}, {{0, 0}, 255}}, {39, 2}, {0, 0}},
        {"tie in one wide row", 40, 2, {{{33, 1}, 250}, {{17, 1}, 250}, {{38, 0}, 1}, {{2, 1}, 1}}, {38, 0}, {17, 1}},
        {"extremes of 0 and 255 early, later equal ones", 20, 3, {{{3, 0}, 0}, {{4, 0}, 255}, {{0, 2}, 0}, {{1, 1}, 255}},
         {3, 0}, {4, 0}},
    };
    for (const Case& c : cases)
        for (int coi = 0; coi <= 3; ++coi) {
            // off is the byte the member must read within each 1- or 3-byte pixel.
            const int ch = coi == 0 ? 1 : 3, off = coi == 0 ? 0 : coi - 1;
            std::vector<uint8_t> img(size_t(c.width) * c.height * ch, 100);
            // Other channels hold values that would win if they were read.
            for (size_t i = 0; i < img.size(); ++i)
                if (ch == 3 && int(i % 3) != off) img[i] = i % 2 ? 0 : 255;
            for (const auto& px : c.set) img[(size_t(px.first.y) * c.width + px.first.x) * ch + off] = px.second;
            IppiPoint lo{-1, -1}, hi{-1, -1};
            // A tight step with no padding.
            const int step = c.width * ch;
            // The value outputs are null, which shows the member returns positions alone.
            const IppStatus st =
                coi == 0 ? ip.ippiMinMaxIndx_8u_C1R(img.data(), step, {c.width, c.height}, nullptr, nullptr, &lo, &hi)
                         : ip.ippiMinMaxIndx_8u_C3CR(img.data(), step, {c.width, c.height}, coi, nullptr, nullptr, &lo,
                                                     &hi);
            ASSERT_EQ(st, ippStsNoErr) << c.name;
            EXPECT_TRUE(lo.x == c.lo.x && lo.y == c.lo.y && hi.x == c.hi.x && hi.y == c.hi.y)
                << c.name << " coi " << coi << ": min at " << lo.x << "," << lo.y << " max at " << hi.x << "," << hi.y;
        }
}

// Float values from a small set with specials: ties, -0 beside +0, infinities and NaN. The
// scan's rule decides every one of them, the reported value bit for bit.
TEST_P(StatsBuilds, FloatExtremesMatchScanBitForBit) {
    std::mt19937 rng(8);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // 3e-39f is below the smallest normal float, so a subnormal is included. r % 9 picks from the
    // nine values, and r == 0 gives NaN one time in 40.
    const float values[] = {0.0f, -0.0f, 1.0f, -1.0f, 2.5f, -2.5f, inf, -inf, 3e-39f};
    for (const Shape& s : shapes())
        for (int nanAtOrigin = 0; nanAtOrigin < 2; ++nanAtOrigin) {
            // Four bytes per float.
            GuardedImage src(s.width * 4, s.height, s.srcPad, 0xA5, s.srcPad == 0 ? 0 : 64);
            for (int y = 0; y < s.height; ++y)
                for (int x = 0; x < s.width; ++x) {
                    const unsigned r = rng() % 40;
                    at<float>(src, x, y) = r == 0 ? nan : values[r % 9];
                }
            // With NaN at the origin the reference starts from NaN, and every comparison with NaN
            // is false, so it keeps NaN at (0,0). A NaN elsewhere is never taken, and -0 against
            // +0 compares equal, so the first one stays.
            if (nanAtOrigin) at<float>(src, 0, 0) = nan;
            for (bool max : {false, true}) {
                Ipp32f v = 7;
                int x = -1, y = -1;
                const IppiSize roi{s.width, s.height};
                const IppStatus st = max ? ip.ippiMaxIndx_32f_C1R(typed<float>(src), src.step(), roi, &v, &x, &y)
                                         : ip.ippiMinIndx_32f_C1R(typed<float>(src), src.step(), roi, &v, &x, &y);
                ASSERT_EQ(st, ippStsNoErr);
                const auto e = matchref::floatExtreme(typed<float>(src), src.step(), roi, max);
                // The bit patterns are compared because -0 equals +0 as floats and NaN equals
                // nothing.
                uint32_t got, want;
                std::memcpy(&got, &v, 4);
                std::memcpy(&want, &e.value, 4);
                ASSERT_TRUE(got == want && x == e.x && y == e.y)
                    << (max ? "max " : "min ") << describe(s) << ": got " << v << " at " << x << "," << y
                    << ", expected " << e.value << " at " << e.x << "," << e.y;
            }
        }
}

TEST_P(StatsBuilds, MeanIsExact) {
    std::mt19937 rng(9);
    for (const Shape& s : shapes()) {
        GuardedImage src = sourceImage(s.width, s.height, s.srcPad, rng);
        double sum = 0;
        for (int y = 0; y < s.height; ++y) {
            // Each row is summed as an integer before adding to a double, and the member must
            // match this exactly.
            long row = 0;
            for (int x = 0; x < s.width; ++x) row += src.row(y)[x];
            sum += double(row);
        }
        Ipp64f mean = -1;
        ASSERT_EQ(ip.ippiMean_8u_C1R(src.data(), src.step(), {s.width, s.height}, &mean), ippStsNoErr);
        ASSERT_EQ(mean, sum / (double(s.width) * s.height)) << describe(s);
    }
    // 1+2+4 = 7, so the mean must equal the double 7.0 / 3.0.
    const Ipp8u three[] = {1, 2, 4};
    Ipp64f mean = 0;
    ASSERT_EQ(ip.ippiMean_8u_C1R(three, 3, {3, 1}, &mean), ippStsNoErr);
    EXPECT_EQ(mean, 7.0 / 3.0);
    // A full-scale image whose row sums pass 16 bits.
    std::vector<Ipp8u> bright(size_t(300) * 7, 255);
    ASSERT_EQ(ip.ippiMean_8u_C1R(bright.data(), 300, {300, 7}, &mean), ippStsNoErr);
    EXPECT_EQ(mean, 255.0);
}

IP_INSTANTIATE_BUILDS(Stats, StatsBuilds);

// ---- Checks in order: every output keeps its value on an error.

struct Outputs {
    // Each field has a distinct value, so untouched() notices a write to any one of them.
    Ipp8u lo[3] = {1, 2, 3}, hi[3] = {4, 5, 6};
    Ipp32f vLo = 11, vHi = 12;
    IppiPoint pLo{13, 14}, pHi{15, 16};
    int x = 17, y = 18;
    Ipp64f mean = 19;
    bool untouched() const {
        return lo[0] == 1 && lo[1] == 2 && lo[2] == 3 && hi[0] == 4 && hi[1] == 5 && hi[2] == 6 && vLo == 11 &&
               vHi == 12 && pLo.x == 13 && pLo.y == 14 && pHi.x == 15 && pHi.y == 16 && x == 17 && y == 18 &&
               mean == 19;
    }
};

struct Args {
    const Ipp8u* src;
    const Ipp32f* fsrc;
    int step;
    IppiSize roi;
    int coi;
    Outputs* out;
    // Set by a case to null one output that the member requires.
    bool nullOut; // the member's required output pointers null
};

struct OrderCase {
    const char* what;
    IppStatus (*call)(const Primitives&, const Args&);
    IppStatus expected;
    void (*breakArgs)(Args&);
};

// clang-format off
IppStatus minMaxC1(const Primitives& ip, const Args& a) { return ip.ippiMinMax_8u_C1R(a.src, a.step, a.roi, a.nullOut ? nullptr : a.out->lo, a.out->hi); }
// nullOut nulls the minimum for C1R, the maximum for C3R and AC4R, x for MinIndx, y for MaxIndx
// and the mean for Mean. indxC1 and indxC3 ignore it.
IppStatus minMaxC3(const Primitives& ip, const Args& a) { return ip.ippiMinMax_8u_C3R(a.src, a.step, a.roi, a.out->lo, a.nullOut ? nullptr : a.out->hi); }
IppStatus minMaxAC4(const Primitives& ip, const Args& a) { return ip.ippiMinMax_8u_AC4R(a.src, a.step, a.roi, a.out->lo, a.nullOut ? nullptr : a.out->hi); }
IppStatus indxC1(const Primitives& ip, const Args& a) { return ip.ippiMinMaxIndx_8u_C1R(a.src, a.step, a.roi, &a.out->vLo, &a.out->vHi, &a.out->pLo, &a.out->pHi); }
IppStatus indxC3(const Primitives& ip, const Args& a) { return ip.ippiMinMaxIndx_8u_C3CR(a.src, a.step, a.roi, a.coi, &a.out->vLo, &a.out->vHi, &a.out->pLo, &a.out->pHi); }
IppStatus minIndx(const Primitives& ip, const Args& a) { return ip.ippiMinIndx_32f_C1R(a.fsrc, a.step, a.roi, &a.out->vLo, a.nullOut ? nullptr : &a.out->x, &a.out->y); }
IppStatus maxIndx(const Primitives& ip, const Args& a) { return ip.ippiMaxIndx_32f_C1R(a.fsrc, a.step, a.roi, &a.out->vHi, &a.out->x, a.nullOut ? nullptr : &a.out->y); }
IppStatus mean(const Primitives& ip, const Args& a) { return ip.ippiMean_8u_C1R(a.src, a.step, a.roi, a.nullOut ? nullptr : &a.out->mean); }

// Most entries break two things, and the expected status shows which check comes first. "no step
// check" expects success with step 0 and a single row.
const OrderCase kOrder[] = {
    {"MinMax C1R null source before size", minMaxC1, ippStsNullPtrErr, [](Args& a) { a.src = nullptr; a.roi.width = 0; }},
    {"MinMax C1R null output before size", minMaxC1, ippStsNullPtrErr, [](Args& a) { a.nullOut = true; a.roi.height = 0; }},
    {"MinMax C3R null maximum", minMaxC3, ippStsNullPtrErr, [](Args& a) { a.nullOut = true; }},
    {"MinMax AC4R height", minMaxAC4, ippStsSizeErr, [](Args& a) { a.roi.height = -3; }},
    {"MinMax C1R no step check", minMaxC1, ippStsNoErr, [](Args& a) { a.step = 0; a.roi.height = 1; }},
    {"MinMaxIndx C1R null source before size", indxC1, ippStsNullPtrErr, [](Args& a) { a.src = nullptr; a.roi.width = 0; }},
    {"MinMaxIndx C1R size before step", indxC1, ippStsSizeErr, [](Args& a) { a.roi.width = 0; a.step = 0; }},
    {"MinMaxIndx C1R step below the width", indxC1, ippStsStepErr, [](Args& a) { a.step = a.roi.width - 1; }},
    {"MinMaxIndx C3CR step below three widths before the channel", indxC3, ippStsStepErr, [](Args& a) { a.step = 3 * a.roi.width - 1; a.coi = 0; }},
    {"MinMaxIndx C3CR channel 0", indxC3, ippStsCOIErr, [](Args& a) { a.coi = 0; }},
    {"MinMaxIndx C3CR channel 4", indxC3, ippStsCOIErr, [](Args& a) { a.coi = 4; }},
    {"MinIndx null index before size", minIndx, ippStsNullPtrErr, [](Args& a) { a.nullOut = true; a.roi.width = -1; }},
    {"MinIndx null source", minIndx, ippStsNullPtrErr, [](Args& a) { a.fsrc = nullptr; }},
    {"MaxIndx null index", maxIndx, ippStsNullPtrErr, [](Args& a) { a.nullOut = true; }},
    {"MaxIndx width", maxIndx, ippStsSizeErr, [](Args& a) { a.roi.width = 0; }},
    {"Mean null mean", mean, ippStsNullPtrErr, [](Args& a) { a.nullOut = true; }},
    {"Mean null source before size", mean, ippStsNullPtrErr, [](Args& a) { a.src = nullptr; a.roi.height = 0; }},
    {"Mean height", mean, ippStsSizeErr, [](Args& a) { a.roi.height = 0; }},
};
// clang-format on

class StatsChecks : public BuildTest {};

TEST_P(StatsChecks, FirstFailingCheckWinsAndNothingIsWritten) {
    // 96 bytes cover 4 rows at a step of 24, which fits AC4R at 6 pixels of 4 bytes. The 24 floats
    // are 6 per row at the same 24-byte step.
    std::vector<Ipp8u> src(6 * 4 * 4, 9);
    std::vector<Ipp32f> fsrc(6 * 4, 2.0f);
    for (const OrderCase& oc : kOrder) {
        Outputs out;
        // coi 2 is valid, so only what breakArgs changes can fail.
        Args a{src.data(), fsrc.data(), 24, {6, 4}, 2, &out, false};
        oc.breakArgs(a);
        EXPECT_EQ(oc.call(ip, a), oc.expected) << oc.what;
        // Only negative statuses are errors, and the successful step-0 case is allowed to write.
        if (oc.expected < 0) {
            EXPECT_TRUE(out.untouched()) << oc.what;
        }
    }
}

IP_INSTANTIATE_BUILDS(Stats, StatsChecks);

} // namespace

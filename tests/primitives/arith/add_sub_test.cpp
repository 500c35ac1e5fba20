/*
 * Tests the scaled 8u Add and Sub members and the in-place 32f Add for each build selected by ip.
 * A member table holds per-build entry points indexed by ip.index, so one loop checks C1, C3 and
 * AC4, in place and not, against arithref over every shape and a spread of scale factors. Fixed
 * rows pin saturation and rounding of halves to even, the AC4 tests show that byte 3 survives, and
 * a status table fixes which invalid argument is reported first, with no bytes written.
 */
#include <algorithm>

#include "primitives/arith/arith_reference.h"
#include "primitives/kit.h"

namespace {

using namespace iptest;

using BinarySfs = IppStatus (*)(const Ipp8u*, int, const Ipp8u*, int, Ipp8u*, int, IppiSize, int);
using BinarySfsI = IppStatus (*)(const Ipp8u*, int, Ipp8u*, int, IppiSize, int);

struct SfsMember {
    const char* name;
    const BinarySfs* notInPlace; // entry points of the five builds
    const BinarySfsI* inPlace;
    int pixelBytes, processed; // bytes per pixel; leading bytes of each pixel the operation writes
    bool sub;
};

// AC4 members process three of four bytes, so byte 3 of each pixel must be left as it was.
const SfsMember kSfsMembers[] = {
    {"Add_C1", ippiAdd_8u_C1RSfs_arraddr, ippiAdd_8u_C1IRSfs_arraddr, 1, 1, false},
    {"Add_C3", ippiAdd_8u_C3RSfs_arraddr, ippiAdd_8u_C3IRSfs_arraddr, 3, 3, false},
    {"Add_AC4", ippiAdd_8u_AC4RSfs_arraddr, ippiAdd_8u_AC4IRSfs_arraddr, 4, 3, false},
    {"Sub_C1", ippiSub_8u_C1RSfs_arraddr, ippiSub_8u_C1IRSfs_arraddr, 1, 1, true},
    {"Sub_C3", ippiSub_8u_C3RSfs_arraddr, ippiSub_8u_C3IRSfs_arraddr, 3, 3, true},
    {"Sub_AC4", ippiSub_8u_AC4RSfs_arraddr, ippiSub_8u_AC4IRSfs_arraddr, 4, 3, true},
};

class ArithAddSub : public iptest::BuildTest {};

TEST_P(ArithAddSub, MatchesReferenceForEveryScaleFactor) {
    std::mt19937 rng(7);
    const int factors[] = {-40, -8, -7, -3, -1, 0, 1, 2, 5, 8, 9, 10, 31};
    int k = 0;
    for (const SfsMember& m : kSfsMembers)
        for (const Shape& s : shapes())
            for (int sf : factors) {
                if (++k % 2) continue; // every shape meets every factor across the members
                const int wb = s.width * m.pixelBytes;
                GuardedImage a = sourceImage(wb, s.height, s.srcPad, rng);
                GuardedImage b = sourceImage(wb, s.height, s.dstPad, rng);
                GuardedImage dst = destImage(wb, s.height, s.dstPad + 4, rng);
                GuardedImage expected = destImage(wb, s.height, 0, rng);
                // expected starts as the destination's contents, so bytes the member does not
                // process, byte 3 of AC4 pixels, keep the destination's own values; processed
                // bytes are overwritten with the reference.
                copyRegion(expected, dst);
                for (int y = 0; y < s.height; ++y)
                    for (int x = 0; x < wb; ++x)
                        if (x % m.pixelBytes < m.processed)
                            expected.row(y)[x] = Ipp8u(arithref::addSubSfs(m.sub, a.row(y)[x], b.row(y)[x], sf));
                SCOPED_TRACE(std::string(m.name) + " " + describe(s) + " sf " + std::to_string(sf));
                IppiSize roi = {s.width, s.height};
                ASSERT_EQ(ippStsNoErr, m.notInPlace[ip.index](a.data(), a.step(), b.data(), b.step(), dst.data(), dst.step(), roi, sf));
                ASSERT_TRUE(sameImage(expected, dst));
                // In place: the source-destination is the second operand; its untouched bytes stay.
                GuardedImage srcDst = destImage(wb, s.height, s.dstPad, rng);
                // srcDst starts as b, the second operand, and its unprocessed bytes are then
                // copied into expected in place of the destination's.
                copyRegion(srcDst, b);
                for (int y = 0; y < s.height; ++y)
                    for (int x = 0; x < wb; ++x)
                        if (x % m.pixelBytes >= m.processed) expected.row(y)[x] = b.row(y)[x];
                ASSERT_EQ(ippStsNoErr, m.inPlace[ip.index](a.data(), a.step(), srcDst.data(), srcDst.step(), roi, sf));
                ASSERT_TRUE(sameImage(expected, srcDst));
            }
}

TEST_P(ArithAddSub, PublishedValues) {
    struct Row {
        bool sub;
        Ipp8u a, b;
        int sf;
        Ipp8u expected;
    };
    // Sub subtracts the first operand from the second and saturates: 3, 10 gives 7, sf 1 makes
    // that 3.5, rounded to 4, sf -5 multiplies it by 32 to 224, and 10, 3 clamps to 0. For Add,
    // 510 scaled by 2^-9 is 0.996, which becomes 1, and by 2^-10 is 0.498, which becomes 0; 1 + 0
    // with sf -7 is 128, and 1 + 1 saturates at 255.
    const Row rows[] = {
        {false, 255, 255, 0, 255}, {false, 255, 255, 1, 255}, {false, 255, 255, 9, 1}, {false, 255, 255, 10, 0},
        {false, 255, 255, -1, 255}, {false, 255, 255, -8, 255}, {false, 0, 0, -8, 0},
        {false, 1, 2, 1, 2},  // 3 / 2 = 1.5 rounds to 2
        {false, 2, 3, 1, 2},  // 2.5 rounds to 2
        {false, 3, 4, 1, 4},  // 3.5 rounds to 4
        {false, 3, 3, 2, 2},  // 1.5 rounds to 2
        {false, 5, 5, 2, 2},  // 2.5 rounds to 2
        {false, 1, 1, -7, 255}, {false, 1, 0, -7, 128},
        {true, 10, 3, 0, 0}, {true, 10, 3, 1, 0}, {true, 10, 3, -8, 0}, {true, 10, 3, -3, 0},
        {true, 3, 10, 1, 4}, {true, 3, 10, 9, 0}, {true, 3, 10, 0, 7}, {true, 3, 10, -8, 255}, {true, 3, 10, -5, 224},
        {true, 0, 255, 8, 1}, {true, 0, 255, -1, 255},
    };
    for (const Row& r : rows) {
        // Sixteen copies so that the vector body, not only the scalar tail, computes them.
        Ipp8u a[17], b[17], d[17];
        std::fill(a, a + 17, r.a);
        std::fill(b, b + 17, r.b);
        for (int w : {1, 17}) {
            // The destination is refilled with 0x5A before each width, so results left by the
            // previous width cannot pass.
            std::fill(d, d + 17, 0x5A);
            IppiSize roi = {w, 1};
            IppStatus st = r.sub ? ip.ippiSub_8u_C1RSfs(a, 17, b, 17, d, 17, roi, r.sf) : ip.ippiAdd_8u_C1RSfs(a, 17, b, 17, d, 17, roi, r.sf);
            ASSERT_EQ(ippStsNoErr, st);
            for (int x = 0; x < w; ++x)
                EXPECT_EQ(r.expected, d[x]) << (r.sub ? "sub " : "add ") << int(r.a) << ", " << int(r.b) << " sf " << r.sf;
        }
    }
}

TEST_P(ArithAddSub, ZeroFillKeepsAlpha) {
    Ipp8u a[40], b[40], d[40];
    // Add with sf 10 turns 200 + 200 = 400 into 400 / 1024, about 0.39, which becomes 0, so every
    // colour byte goes to zero while each byte 3 keeps i + 1; in-place Sub with sf 9 also gives 0,
    // as the destination minus 200 saturates at 0.
    for (int i = 0; i < 40; ++i) a[i] = b[i] = 200, d[i] = Ipp8u(i + 1);
    IppiSize roi = {5, 2};
    ASSERT_EQ(ippStsNoErr, ip.ippiAdd_8u_AC4RSfs(a, 20, b, 20, d, 20, roi, 10));
    for (int i = 0; i < 40; ++i) EXPECT_EQ(i % 4 == 3 ? i + 1 : 0, d[i]) << i;
    for (int i = 0; i < 40; ++i) d[i] = Ipp8u(i + 1);
    ASSERT_EQ(ippStsNoErr, ip.ippiSub_8u_AC4IRSfs(a, 20, d, 20, roi, 9));
    for (int i = 0; i < 40; ++i) EXPECT_EQ(i % 4 == 3 ? i + 1 : 0, d[i]) << i;
}

TEST_P(ArithAddSub, Add32fInPlace) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> any(-1e6f, 1e6f);
    for (int channels : {1, 3})
        for (const Shape& s : shapes()) {
            const int wb = s.width * channels * 4;
            GuardedImage src(wb, s.height, s.srcPad, 0xA5, s.srcPad ? 64 : 0);
            GuardedImage sd(wb, s.height, s.dstPad);
            GuardedImage expected(wb, s.height);
            for (int y = 0; y < s.height; ++y)
                for (int x = 0; x < s.width * channels; ++x) {
                    // Columns where x % 9 == 4 put infinity in the destination, and infinity plus
                    // any finite source stays infinity.
                    float u = any(rng), v = (x % 9 == 4) ? std::numeric_limits<float>::infinity() : any(rng);
                    at<float>(src, x, y) = u;
                    at<float>(sd, x, y) = v;
                    at<float>(expected, x, y) = v + u;
                }
            IppiSize roi = {s.width, s.height};
            SCOPED_TRACE(describe(s) + " C" + std::to_string(channels));
            const float* ps = typed<float>(src);
            float* psd = typed<float>(sd);
            ASSERT_EQ(ippStsNoErr, channels == 1 ? ip.ippiAdd_32f_C1IR(ps, src.step(), psd, sd.step(), roi)
                                                 : ip.ippiAdd_32f_C3IR(ps, src.step(), psd, sd.step(), roi));
            ASSERT_TRUE(sameImage(expected, sd));
        }
}

// The status of the first failing check wins and nothing is written.
TEST_P(ArithAddSub, CheckOrder) {
    // Every call runs while the table is built. Only the valid no-step-check case writes: its 2 by
    // 1 ROI puts 0 + 0 into d[0] and d[1], so the write check starts at byte 2.
    Ipp8u a[64] = {}, b[64] = {};
    Ipp8u d[64];
    std::fill(d, d + 64, 0x77);
    const IppiSize ok = {2, 2}, noWidth = {0, 2}, noHeight = {2, 0};
    const StatusCase cases[] = {
        {"C1 null before size", ip.ippiAdd_8u_C1RSfs(nullptr, 8, b, 8, d, 8, noWidth, 0), ippStsNullPtrErr},
        {"C1 null dst", ip.ippiSub_8u_C1RSfs(a, 8, b, 8, nullptr, 8, ok, 0), ippStsNullPtrErr},
        {"C1 size", ip.ippiAdd_8u_C1RSfs(a, 8, b, 8, d, 8, noHeight, 0), ippStsSizeErr},
        {"C1 no step check", ip.ippiAdd_8u_C1RSfs(a, 0, b, -8, d, 8, {2, 1}, 0), ippStsNoErr},
        {"C3 width before null", ip.ippiAdd_8u_C3RSfs(nullptr, 8, b, 8, d, 8, noWidth, 0), ippStsSizeErr},
        {"C3 null before height", ip.ippiSub_8u_C3RSfs(a, 8, nullptr, 8, d, 8, noHeight, 0), ippStsNullPtrErr},
        {"C3I width before null", ip.ippiAdd_8u_C3IRSfs(nullptr, 8, d, 8, noWidth, 0), ippStsSizeErr},
        {"C3I null before height", ip.ippiSub_8u_C3IRSfs(a, 8, nullptr, 8, noHeight, 0), ippStsNullPtrErr},
        {"AC4 null before size", ip.ippiAdd_8u_AC4RSfs(a, 8, nullptr, 8, d, 8, noWidth, 0), ippStsNullPtrErr},
        {"AC4I size", ip.ippiSub_8u_AC4IRSfs(a, 8, d, 8, noHeight, 0), ippStsSizeErr},
        {"32f null before size", ip.ippiAdd_32f_C1IR(nullptr, 8, reinterpret_cast<Ipp32f*>(d), 8, noWidth), ippStsNullPtrErr},
        {"32f size", ip.ippiAdd_32f_C3IR(reinterpret_cast<Ipp32f*>(a), 8, reinterpret_cast<Ipp32f*>(d), 8, noHeight), ippStsSizeErr},
    };
    for (const StatusCase& c : cases) EXPECT_EQ(c.expected, c.got) << c.what;
    for (int i = 2; i < 64; ++i) EXPECT_EQ(0x77, d[i]) << "byte " << i << " written on error";
}

IP_INSTANTIATE_BUILDS(Arith, ArithAddSub);

} // namespace

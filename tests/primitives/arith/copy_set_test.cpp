/*
 * Checks the 8-bit copy and set primitives of each build against expected images built from byte
 * moves. Copy members come from a table that gives each member its entry points, pixel sizes,
 * channel-offset flags and the source-to-destination byte pairs of one pixel. The reference test
 * applies those pairs to a copy of a randomized destination, so any byte a member must leave alone
 * has to keep its random value. The build's entry is picked by indexing each member's array with
 * ip.index. Separate tests fix the null, size and zero-step behaviour and require that failing
 * calls write nothing.
 */
#include <algorithm>
#include <functional>

#include "primitives/kit.h"

namespace {

using namespace iptest;

using CopyFn = IppStatus (*)(const Ipp8u*, int, Ipp8u*, int, IppiSize);

// One copy member: pixel sizes, whether a channel offset applies to the source and/or destination
// pointer, and the byte moves of one pixel for channel c: (source byte, destination byte).
struct CopyMember {
    const char* name;
    // Indexed by ip.index to pick the current build's entry.
    const CopyFn* fn; // entry points of the five builds
    int srcPixel, dstPixel;
    bool srcChannel, dstChannel;
    // Pairs are byte offsets inside one pixel, counted from the pixel's start and not from the
    // offset pointer; whole-pixel members ignore c.
    std::function<std::vector<std::pair<int, int>>(int c)> moves;
};

// Identity pairs for the first n bytes; with n = 3 on 4-byte pixels the fourth byte is never a
// target.
std::vector<std::pair<int, int>> same(int n) {
    std::vector<std::pair<int, int>> m;
    for (int k = 0; k < n; ++k) m.push_back({k, k});
    return m;
}

const std::vector<CopyMember>& copyMembers() {
    static const std::vector<CopyMember> members = {
        {"C1R", ippiCopy_8u_C1R_arraddr, 1, 1, false, false, [](int) { return same(1); }},
        {"C3R", ippiCopy_8u_C3R_arraddr, 3, 3, false, false, [](int) { return same(3); }},
        {"C4R", ippiCopy_8u_C4R_arraddr, 4, 4, false, false, [](int) { return same(4); }},
        {"AC4R", ippiCopy_8u_AC4R_arraddr, 4, 4, false, false, [](int) { return same(3); }},
        {"C3CR", ippiCopy_8u_C3CR_arraddr, 3, 3, true, true, [](int c) { return std::vector<std::pair<int, int>>{{c, c}}; }},
        {"C4CR", ippiCopy_8u_C4CR_arraddr, 4, 4, true, true, [](int c) { return std::vector<std::pair<int, int>>{{c, c}}; }},
        {"C1C3R", ippiCopy_8u_C1C3R_arraddr, 1, 3, false, true, [](int c) { return std::vector<std::pair<int, int>>{{0, c}}; }},
        {"C3C1R", ippiCopy_8u_C3C1R_arraddr, 3, 1, true, false, [](int c) { return std::vector<std::pair<int, int>>{{c, 0}}; }},
        {"C1C4R", ippiCopy_8u_C1C4R_arraddr, 1, 4, false, true, [](int c) { return std::vector<std::pair<int, int>>{{0, c}}; }},
        {"C4C1R", ippiCopy_8u_C4C1R_arraddr, 4, 1, true, false, [](int c) { return std::vector<std::pair<int, int>>{{c, 0}}; }},
        {"AC4C3R", ippiCopy_8u_AC4C3R_arraddr, 4, 3, false, false, [](int) { return same(3); }},
        {"C3AC4R", ippiCopy_8u_C3AC4R_arraddr, 3, 4, false, false, [](int) { return same(3); }},
    };
    return members;
}

class ArithCopySet : public iptest::BuildTest {};

// Every member against its byte moves; the bytes it must leave (alpha, other channels) keep their
// random values, and the channel members only touch the bytes from the channel's pointer on.
TEST_P(ArithCopySet, CopyMatchesReference) {
    std::mt19937 rng(17);
    for (const CopyMember& m : copyMembers()) {
        // Channels to sweep: the pixel size of whichever side takes a channel offset, else 1;
        // C1C4R gives 4 and C4R gives 1.
        const int channels = std::max(m.srcChannel ? m.srcPixel : 1, m.dstChannel ? m.dstPixel : 1);
        for (int c = 0; c < channels; ++c)
            for (const Shape& s : shapes()) {
                GuardedImage src = sourceImage(s.width * m.srcPixel, s.height, s.srcPad, rng);
                GuardedImage dst = destImage(s.width * m.dstPixel, s.height, s.dstPad, rng);
                GuardedImage expected(s.width * m.dstPixel, s.height);
                copyRegion(expected, dst);
                // Pointers move by c bytes only on the sides flagged for a channel offset, which
                // is how the primitive learns the channel.
                const int so = m.srcChannel ? c : 0, dOff = m.dstChannel ? c : 0;
                for (int y = 0; y < s.height; ++y)
                    for (int x = 0; x < s.width; ++x)
                        for (auto mv : m.moves(c))
                            expected.row(y)[x * m.dstPixel + mv.second] = src.row(y)[x * m.srcPixel + mv.first];
                SCOPED_TRACE(std::string(m.name) + " channel " + std::to_string(c) + " " + describe(s));
                ASSERT_EQ(ippStsNoErr, m.fn[ip.index](src.data() + so, src.step(), dst.data() + dOff, dst.step(), {s.width, s.height}));
                ASSERT_TRUE(sameImage(expected, dst));
            }
    }
}

TEST_P(ArithCopySet, CopyChecks) {
    Ipp8u a[64] = {};
    Ipp8u d[64];
    std::fill(d, d + 64, 0x77);
    for (const CopyMember& m : copyMembers()) {
        // A null source with a 0x0 size must give the null status, so the null check comes before
        // the size check.
        EXPECT_EQ(ippStsNullPtrErr, m.fn[ip.index](nullptr, 16, d, 16, {0, 0})) << m.name;
        EXPECT_EQ(ippStsNullPtrErr, m.fn[ip.index](a, 16, nullptr, 16, {2, 2})) << m.name;
        EXPECT_EQ(ippStsSizeErr, m.fn[ip.index](a, 16, d, 16, {0, 2})) << m.name;
        EXPECT_EQ(ippStsSizeErr, m.fn[ip.index](a, 16, d, 16, {2, -1})) << m.name;
        // No step check: a zero step copies the same row again.
        EXPECT_EQ(ippStsNoErr, m.fn[ip.index](a, 0, d + 32, 16, {1, 2})) << m.name;
    }
    // Only the first 32 bytes are checked, since the zero-step calls wrote from d + 32 on.
    for (int i = 0; i < 32; ++i) ASSERT_EQ(0x77, d[i]) << "byte " << i << " written on error";
}

TEST_P(ArithCopySet, SetMatchesReference) {
    std::mt19937 rng(19);
    using SetFn = IppStatus (*)(Ipp8u, Ipp8u*, int, IppiSize);
    struct Member {
        const char* name;
        const SetFn* fn;
        int pixel;
    };
    const Member members[] = {{"C1R", ippiSet_8u_C1R_arraddr, 1}, {"C3CR", ippiSet_8u_C3CR_arraddr, 3}, {"C4CR", ippiSet_8u_C4CR_arraddr, 4}};
    for (const Member& m : members)
        for (int c = 0; c < m.pixel; ++c)
            for (const Shape& s : shapes()) {
                // A new random value for each case, so a value left from an earlier case would not
                // pass.
                const Ipp8u value = Ipp8u(rng());
                GuardedImage dst = destImage(s.width * m.pixel, s.height, s.dstPad, rng);
                GuardedImage expected(s.width * m.pixel, s.height);
                copyRegion(expected, dst);
                for (int y = 0; y < s.height; ++y)
                    for (int x = 0; x < s.width; ++x) expected.row(y)[x * m.pixel + c] = value;
                SCOPED_TRACE(std::string(m.name) + " channel " + std::to_string(c) + " " + describe(s));
                // As with copy, the channel is chosen by offsetting the pointer by c; C1R is only
                // run with c = 0.
                ASSERT_EQ(ippStsNoErr, m.fn[ip.index](value, dst.data() + c, dst.step(), {s.width, s.height}));
                ASSERT_TRUE(sameImage(expected, dst));
            }
    Ipp8u d[16];
    std::fill(d, d + 16, 0x77);
    // Null with a 0x0 size must report the null status, so the null check comes first here as
    // well.
    EXPECT_EQ(ippStsNullPtrErr, ip.ippiSet_8u_C1R(1, nullptr, 4, {0, 0}));
    EXPECT_EQ(ippStsSizeErr, ip.ippiSet_8u_C3CR(1, d, 4, {1, 0}));
    EXPECT_EQ(ippStsSizeErr, ip.ippiSet_8u_C4CR(1, d, 4, {-1, 1}));
    // The failing set calls wrote nothing into d.
    for (Ipp8u v : d) ASSERT_EQ(0x77, v);
}

IP_INSTANTIATE_BUILDS(Arith, ArithCopySet);

} // namespace

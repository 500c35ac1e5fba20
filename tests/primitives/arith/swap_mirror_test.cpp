/*
 * Tests channel reordering and mirroring of 8-bit images for the build under test. SwapChannels
 * runs for all 27 three-index orders over a rotating third of the shapes. It runs not in place
 * and, for three channels, in place, and the fourth AC4 byte is expected to keep the destination's
 * value. Mirror is compared with a reference that reads each destination pixel from its mirrored
 * source position, for each flip and two heights per shape; sizes too small for the flip must be
 * refused without writing. The check cases fix which argument error each member reports first.
 */
#include <algorithm>

#include "primitives/kit.h"

namespace {

using namespace iptest;

class ArithSwapMirror : public iptest::BuildTest {};

// Every order, repeated indices included; the in-place result equals the not-in-place one.
TEST_P(ArithSwapMirror, SwapChannelsEveryOrder) {
    std::mt19937 rng(23);
    int k = 0;
    // o is read as three base-3 digits, lowest first: o = 5 gives {2, 1, 0} and o = 13 gives {1,
    // 1, 1}.
    for (int o = 0; o < 27; ++o) {
        const int order[3] = {o % 3, o / 3 % 3, o / 9};
        for (const Shape& s : shapes()) {
            if (++k % 3) continue; // each order meets a third of the shapes, each shape every order class
            for (int pixel : {3, 4}) {
                const int wb = s.width * pixel;
                GuardedImage src = sourceImage(wb, s.height, s.srcPad, rng);
                GuardedImage dst = destImage(wb, s.height, s.dstPad, rng);
                GuardedImage expected(wb, s.height);
                // expected starts as dst, so for pixel 4 byte 3 of each pixel is expected to keep
                // dst's value.
                copyRegion(expected, dst);
                for (int y = 0; y < s.height; ++y)
                    for (int x = 0; x < s.width; ++x)
                        for (int c = 0; c < 3; ++c) expected.row(y)[x * pixel + c] = src.row(y)[x * pixel + order[c]];
                SCOPED_TRACE(describe(s) + " C" + std::to_string(pixel) + " order " + std::to_string(order[0]) +
                             std::to_string(order[1]) + std::to_string(order[2]));
                const IppiSize roi = {s.width, s.height};
                if (pixel == 3) {
                    ASSERT_EQ(ippStsNoErr, ip.ippiSwapChannels_8u_C3R(src.data(), src.step(), dst.data(), dst.step(), roi, order));
                    ASSERT_TRUE(sameImage(expected, dst));
                    // Runs after the not-in-place call, which needs the original src. It is
                    // compared with the same expected image, so in place must give the
                    // not-in-place bytes.
                    ASSERT_EQ(ippStsNoErr, ip.ippiSwapChannels_8u_C3IR(src.data(), src.step(), roi, order));
                    ASSERT_TRUE(sameImage(expected, src));
                } else {
                    ASSERT_EQ(ippStsNoErr, ip.ippiSwapChannels_8u_AC4R(src.data(), src.step(), dst.data(), dst.step(), roi, order));
                    ASSERT_TRUE(sameImage(expected, dst));
                }
            }
        }
    }
}

TEST_P(ArithSwapMirror, SwapChannelsChecks) {
    Ipp8u src[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, d[12];
    const int bgr[3] = {2, 1, 0}, bad[3] = {0, 1, 3}, negative[3] = {-1, 1, 2};
    ASSERT_EQ(ippStsNoErr, ip.ippiSwapChannels_8u_C3R(src, 12, d, 12, {4, 1}, bgr));
    EXPECT_EQ(3, d[0]);
    EXPECT_EQ(2, d[1]);
    EXPECT_EQ(1, d[2]);
    // Refills d after the successful call so the error cases below can be checked for writes.
    std::fill(d, d + 12, 0x77);
    // bad holds index 3, outside 0 to 2. The step cases pass bad too, so a step error shows the
    // step is checked before the order.
    const StatusCase cases[] = {
        {"order out of range", ip.ippiSwapChannels_8u_C3R(src, 12, d, 12, {4, 1}, bad), ippStsChannelOrderErr},
        {"negative order", ip.ippiSwapChannels_8u_AC4R(src, 12, d, 12, {3, 1}, negative), ippStsChannelOrderErr},
        {"null order", ip.ippiSwapChannels_8u_C3R(src, 12, d, 12, {4, 1}, nullptr), ippStsNullPtrErr},
        {"null before size", ip.ippiSwapChannels_8u_C3IR(nullptr, 12, {0, 1}, bgr), ippStsNullPtrErr},
        {"size before step", ip.ippiSwapChannels_8u_C3R(src, 0, d, 12, {0, 1}, bgr), ippStsSizeErr},
        {"step before order", ip.ippiSwapChannels_8u_C3IR(d, 0, {4, 1}, bad), ippStsStepErr},
        {"dst step", ip.ippiSwapChannels_8u_AC4R(src, 12, d, -12, {3, 1}, bad), ippStsStepErr},
    };
    for (const StatusCase& c : cases) EXPECT_EQ(c.expected, c.got) << c.what;
    for (Ipp8u v : d) ASSERT_EQ(0x77, v);
}

using MirrorFn = IppStatus (*)(const Ipp8u*, int, Ipp8u*, int, IppiSize, IppiAxis);
using MirrorIFn = IppStatus (*)(Ipp8u*, int, IppiSize, IppiAxis);

// dst(x, y) = src(mx, my); AC4 moves bytes 0-2 and every destination pixel keeps its own byte 3,
// in place too. A width of 1 (flips 1, 2) or a height of 1 (flips 0, 2) is refused untouched.
TEST_P(ArithSwapMirror, MirrorMatchesReference) {
    std::mt19937 rng(29);
    struct Member {
        const char* name;
        const MirrorFn* fn; // entry points of the five builds
        const MirrorIFn* fnI;
        int pixel, moved;
    };
    const Member members[] = {{"C1", ippiMirror_8u_C1R_arraddr, ippiMirror_8u_C1IR_arraddr, 1, 1},
                              {"C3", ippiMirror_8u_C3R_arraddr, ippiMirror_8u_C3IR_arraddr, 3, 3},
                              {"AC4", ippiMirror_8u_AC4R_arraddr, ippiMirror_8u_AC4IR_arraddr, 4, 3}};
    for (const Member& m : members)
        for (int flip = 0; flip < 3; ++flip)
            for (const Shape& s : shapes())
                for (int height : {s.height, s.height + 2}) {
                    const int wb = s.width * m.pixel, w = s.width, h = height;
                    GuardedImage src = sourceImage(wb, h, s.srcPad, rng);
                    GuardedImage dst = destImage(wb, h, s.dstPad, rng);
                    // io is a separate in-place image filled from src, so src stays the unchanged
                    // source for the reference and for the not-in-place call.
                    GuardedImage io = destImage(wb, h, s.dstPad, rng);
                    copyRegion(io, src);
                    GuardedImage expected(wb, h), expectedI(wb, h);
                    copyRegion(expected, dst);
                    // expectedI starts from src's bytes, matching io's starting content, so the
                    // AC4 fourth byte is expected to stay as in the source.
                    copyRegion(expectedI, src);
                    for (int y = 0; y < h; ++y)
                        for (int x = 0; x < w; ++x) {
                            // Flip 0 keeps the column and reverses rows, flip 1 reverses columns
                            // and keeps rows, and flip 2 reverses both; e.g. with w = 4, flip 1
                            // maps x = 0 to mx = 3.
                            const int mx = flip == 0 ? x : w - 1 - x, my = flip == 1 ? y : h - 1 - y;
                            for (int c = 0; c < m.moved; ++c)
                                expected.row(y)[x * m.pixel + c] = expectedI.row(y)[x * m.pixel + c] =
                                    src.row(my)[mx * m.pixel + c];
                        }
                    SCOPED_TRACE(std::string(m.name) + " flip " + std::to_string(flip) + " " + std::to_string(w) + "x" +
                                 std::to_string(h) + " pads " + std::to_string(s.srcPad) + "/" + std::to_string(s.dstPad));
                    const IppiAxis axis = IppiAxis(flip);
                    // Example: w = 1, h = 3 is accepted for flip 0 but refused for flips 1 and 2.
                    const bool refused = (flip != 1 && h < 2) || (flip != 0 && w < 2);
                    if (refused) {
                        const Snapshot dstBefore(dst), ioBefore(io);
                        EXPECT_EQ(ippStsSizeErr, m.fn[ip.index](src.data(), src.step(), dst.data(), dst.step(), {w, h}, axis));
                        EXPECT_TRUE(dstBefore.unchanged());
                        EXPECT_EQ(ippStsSizeErr, m.fnI[ip.index](io.data(), io.step(), {w, h}, axis));
                        EXPECT_TRUE(ioBefore.unchanged());
                        continue;
                    }
                    ASSERT_EQ(ippStsNoErr, m.fn[ip.index](src.data(), src.step(), dst.data(), dst.step(), {w, h}, axis));
                    ASSERT_TRUE(sameImage(expected, dst));
                    ASSERT_EQ(ippStsNoErr, m.fnI[ip.index](io.data(), io.step(), {w, h}, axis));
                    ASSERT_TRUE(sameImage(expectedI, io));
                }
}

// The in-place 180-degree turn reverses the middle row of an odd height too.
TEST_P(ArithSwapMirror, InPlaceTurnReversesMiddleRow) {
    // A 3 x 3 one-byte image with step 3; the middle row 4 5 6 must become 6 5 4.
    Ipp8u img[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    ASSERT_EQ(ippStsNoErr, ip.ippiMirror_8u_C1IR(img, 3, {3, 3}, ippAxsBoth));
    const Ipp8u turned[9] = {9, 8, 7, 6, 5, 4, 3, 2, 1};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(turned[i], img[i]) << i;
}

TEST_P(ArithSwapMirror, MirrorChecks) {
    Ipp8u a[16] = {}, d[16];
    std::fill(d, d + 16, 0x77);
    // Invalid flips 3, -1 and 7 are caught before the one-row and one-column checks, but a zero
    // width comes before the flip check and a null pointer before the size check.
    const StatusCase cases[] = {
        {"one row, flip 0", ip.ippiMirror_8u_C1R(a, 4, d, 4, {4, 1}, ippAxsHorizontal), ippStsSizeErr},
        {"flip 3", ip.ippiMirror_8u_C1R(a, 4, d, 4, {4, 4}, IppiAxis(3)), ippStsMirrorFlipErr},
        {"flip -1", ip.ippiMirror_8u_AC4IR(d, 4, {1, 4}, IppiAxis(-1)), ippStsMirrorFlipErr},
        {"one column, flip 1", ip.ippiMirror_8u_C1R(a, 4, d, 4, {1, 4}, ippAxsVertical), ippStsSizeErr},
        {"one column, flip 2", ip.ippiMirror_8u_C3IR(d, 4, {1, 4}, ippAxsBoth), ippStsSizeErr},
        {"flip before one row", ip.ippiMirror_8u_C3R(a, 4, d, 4, {4, 1}, IppiAxis(7)), ippStsMirrorFlipErr},
        {"size before flip", ip.ippiMirror_8u_C1R(a, 4, d, 4, {0, 4}, IppiAxis(7)), ippStsSizeErr},
        {"null before size", ip.ippiMirror_8u_AC4R(nullptr, 4, d, 4, {0, 0}, ippAxsBoth), ippStsNullPtrErr},
        {"null in place", ip.ippiMirror_8u_C1IR(nullptr, 4, {4, 4}, ippAxsBoth), ippStsNullPtrErr},
    };
    for (const StatusCase& c : cases) EXPECT_EQ(c.expected, c.got) << c.what;
    // d was filled with 0x77; any other byte means a refused call wrote.
    for (Ipp8u v : d) ASSERT_EQ(0x77, v);
}

IP_INSTANTIATE_BUILDS(Arith, ArithSwapMirror);

} // namespace

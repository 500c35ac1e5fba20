/*
 * Checks the 8-bit And and Or image members of the build under test against a byte-by-byte
 * reference, and checks the order in which they report argument errors. The member table pairs
 * each operation's not-in-place and in-place entry tables with its pixel layout. The reference
 * loop uses that layout to decide which bytes change. Both forms then run on the same inputs, and
 * their outputs are compared with the expected images.
 */
#include <algorithm>

#include "primitives/kit.h"

namespace {

using namespace iptest;

using Binary = IppStatus (*)(const Ipp8u*, int, const Ipp8u*, int, Ipp8u*, int, IppiSize);
using BinaryI = IppStatus (*)(const Ipp8u*, int, Ipp8u*, int, IppiSize);

// One operation and layout. The in-place table takes the second operand as its destination, so its
// result lands in the b image.
struct LogicMember {
    const char* name;
    const Binary* notInPlace; // entry points of the five builds
    const BinaryI* inPlace;
    // pixelBytes is the byte size of a pixel and processed is how many of its leading bytes the
    // operation writes. AC4 is 4 and 3, so every fourth byte is left alone.
    int pixelBytes, processed;
    bool isOr;
};

const LogicMember kMembers[] = {
    {"And_C1", ippiAnd_8u_C1R_arraddr, ippiAnd_8u_C1IR_arraddr, 1, 1, false}, {"And_C3", ippiAnd_8u_C3R_arraddr, ippiAnd_8u_C3IR_arraddr, 3, 3, false},
    {"And_AC4", ippiAnd_8u_AC4R_arraddr, ippiAnd_8u_AC4IR_arraddr, 4, 3, false}, {"Or_C1", ippiOr_8u_C1R_arraddr, ippiOr_8u_C1IR_arraddr, 1, 1, true},
    {"Or_C3", ippiOr_8u_C3R_arraddr, ippiOr_8u_C3IR_arraddr, 3, 3, true},       {"Or_AC4", ippiOr_8u_AC4R_arraddr, ippiOr_8u_AC4IR_arraddr, 4, 3, true},
};

class ArithLogic : public iptest::BuildTest {};

TEST_P(ArithLogic, MatchesReference) {
    // A fixed seed keeps the inputs the same from run to run.
    std::mt19937 rng(3);
    for (const LogicMember& m : kMembers)
        for (const Shape& s : shapes()) {
            const int wb = s.width * m.pixelBytes;
            GuardedImage a = sourceImage(wb, s.height, s.srcPad, rng);
            GuardedImage b = sourceImage(wb, s.height, s.dstPad, rng);
            // The extra 3 bytes of padding give the destination a step different from b's.
            GuardedImage dst = destImage(wb, s.height, s.dstPad + 3, rng);
            GuardedImage expected = destImage(wb, s.height, 0, rng), expectedI = destImage(wb, s.height, 0, rng);
            // expected starts as dst's content, so bytes the member must not touch, such as the
            // AC4 fourth byte, are expected to keep dst's values. expectedI does the same from b
            // for the in-place run.
            copyRegion(expected, dst);
            copyRegion(expectedI, b);
            for (int y = 0; y < s.height; ++y)
                for (int x = 0; x < wb; ++x)
                    if (x % m.pixelBytes < m.processed) {
                        Ipp8u u = a.row(y)[x], v = b.row(y)[x];
                        expected.row(y)[x] = expectedI.row(y)[x] = Ipp8u(m.isOr ? u | v : u & v);
                    }
            SCOPED_TRACE(std::string(m.name) + " " + describe(s));
            IppiSize roi = {s.width, s.height};
            ASSERT_EQ(ippStsNoErr, m.notInPlace[ip.index](a.data(), a.step(), b.data(), b.step(), dst.data(), dst.step(), roi));
            ASSERT_TRUE(sameImage(expected, dst));
            // The in-place form writes into b, so it must run after the not-in-place call, which
            // reads b as its second operand.
            ASSERT_EQ(ippStsNoErr, m.inPlace[ip.index](a.data(), a.step(), b.data(), b.step(), roi));
            ASSERT_TRUE(sameImage(expectedI, b));
        }
}

// Steps before size; the three-channel members check the width before anything else.
TEST_P(ArithLogic, CheckOrder) {
    Ipp8u a[64] = {}, b[64] = {};
    Ipp8u d[64];
    std::fill(d, d + 64, 0x77);
    const IppiSize ok = {2, 2}, noWidth = {0, 2}, noHeight = {2, 0};
    // Every call is made while the array is built, before any expectation. Each case pairs two
    // wrong arguments, and the expected status shows which check comes first; e.g. a null second
    // source with a zero first step must give the null-pointer error.
    const StatusCase cases[] = {
        {"null before step", ip.ippiAnd_8u_C1R(a, 0, nullptr, 8, d, 8, ok), ippStsNullPtrErr},
        {"step before size", ip.ippiAnd_8u_C1R(a, 8, b, 0, d, 8, noWidth), ippStsStepErr},
        {"dst step", ip.ippiOr_8u_C1R(a, 8, b, 8, d, -1, ok), ippStsStepErr},
        {"size", ip.ippiOr_8u_AC4R(a, 8, b, 8, d, 8, noHeight), ippStsSizeErr},
        {"AC4 step before size", ip.ippiAnd_8u_AC4IR(a, 0, d, 8, noHeight), ippStsStepErr},
        {"C3 width before null", ip.ippiAnd_8u_C3R(nullptr, 8, b, 8, d, 8, noWidth), ippStsSizeErr},
        {"C3 width before step", ip.ippiOr_8u_C3IR(a, 0, d, 8, noWidth), ippStsSizeErr},
        {"C3 null before step", ip.ippiOr_8u_C3R(a, 0, b, 8, nullptr, 8, ok), ippStsNullPtrErr},
        {"C3 step before height", ip.ippiAnd_8u_C3IR(a, 8, d, 0, noHeight), ippStsStepErr},
        {"C1I null", ip.ippiOr_8u_C1IR(a, 8, nullptr, 8, ok), ippStsNullPtrErr},
    };
    for (const StatusCase& c : cases) EXPECT_EQ(c.expected, c.got) << c.what;
    // d was filled with 0x77, so any other byte means a failing call wrote output.
    for (int i = 0; i < 64; ++i) ASSERT_EQ(0x77, d[i]) << "byte " << i << " written on error";
}

IP_INSTANTIATE_BUILDS(Arith, ArithLogic);

} // namespace

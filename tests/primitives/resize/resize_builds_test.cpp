// Resize: the single-precision modes (cubic kernels, Lanczos) and supersampling against the
// reference, and every build byte for byte against the generic one over row widths that end
// each vector block at every position, with and without edge frames.
#include "primitives/resize/resize_test.h"

namespace {

using namespace iptest;
using resizeref::Call;
using resizetest::Outcome;
using resizetest::runCase;

// clang-format off
const Call kUpDown[] = {
    {{7, 6}, {0, 0, 7, 6}, {0, 0, 14, 12}, 2, 2, 0, 0, 0},
    {{23, 17}, {0, 0, 23, 17}, {0, 0, 12, 9}, 0.5, 0.5, 0, 0, 0},
    {{11, 8}, {0, 0, 11, 8}, {1, 2, 17, 6}, 1.5, 0.75, 0.25, -0.5, 0},
    {{30, 9}, {0, 0, 30, 9}, {0, 0, 9, 34}, 0.3, 3.7, 0, 0, 0},
    {{20, 14}, {3, 2, 9, 7}, {0, 0, 16, 8}, 1.6, 0.9, -3, 1, 0},
    {{12, 10}, {0, 0, 12, 10}, {3, 4, 9, 7}, 1.7, 1.3, 0, 0, 0},
    {{8, 8}, {0, 0, 8, 8}, {0, 0, 40, 3}, 4.9, 0.37, -0.6, 0.2, 0},
};

// Whole ratios (block pairs, the general routine, a shift of whole destination pixels, the
// edge replicated past the image) and fractional ones.
struct SuperCase {
    const char* name;
    Call call;
    bool whole;
};
const SuperCase kSuper[] = {
    {"2x2", {{16, 10}, {0, 0, 16, 10}, {0, 0, 8, 5}, 0.5, 0.5, 0, 0, 8}, true},
    {"2x2 half a pixel past both edges", {{40, 10}, {0, 0, 40, 10}, {0, 0, 30, 8}, 0.5, 0.5, 0.5, 0.5, 8}, true},
    {"4x2 shifted", {{37, 13}, {0, 0, 37, 13}, {0, 0, 12, 9}, 0.25, 0.5, 1, 2, 8}, true},
    {"8x16", {{70, 40}, {3, 1, 60, 39}, {0, 0, 9, 4}, 0.125, 0.0625, 0, 0, 8}, true},
    {"16x4 past the edge", {{35, 9}, {0, 0, 35, 9}, {0, 0, 5, 5}, 0.0625, 0.25, 0, 0, 8}, true},
    {"3x5 general", {{40, 26}, {0, 0, 40, 26}, {0, 0, 14, 6}, 1.0 / 3, 0.2, 0, 0, 8}, true},
    {"2x3 inner roi", {{40, 30}, {5, 4, 21, 19}, {0, 0, 20, 20}, 0.5, 1.0 / 3, -1, 0, 8}, true},
    {"0.4 x 0.7", {{31, 17}, {0, 0, 31, 17}, {0, 0, 13, 12}, 0.4, 0.7, 0, 0, 8}, false},
    {"0.37 shifted", {{29, 23}, {2, 1, 25, 20}, {1, 1, 12, 12}, 0.37, 0.61, 0.3, -0.45, 8}, false},
    {"0.9 x 0.26", {{50, 30}, {0, 0, 50, 30}, {0, 0, 46, 8}, 0.9, 0.26, 0, 0, 8}, false},
    {"0.02 on a narrow roi (spans wider than the work buffer)", {{200, 9}, {90, 2, 4, 5}, {0, 0, 3, 3}, 0.02, 0.3, 0.65, 0, 8}, false},
    {"0.15 wide (several strips)", {{1000, 6}, {0, 0, 1000, 6}, {0, 0, 150, 3}, 0.15, 0.45, 0, 0, 8}, false},
};
// clang-format on

class ResizeFloat : public BuildTest {};

TEST_P(ResizeFloat, CubicAndLanczosWithinOneOfReference) {
    std::mt19937 rng(31);
    for (const Call& base : kUpDown)
        for (int mode : {4, 5, 6, 7, 16})
            for (int ch : {1, 3, 4}) {
                Call k = base;
                k.interpolation = mode;
                const Outcome r = runCase(ip, ch, k, rng);
                SCOPED_TRACE(resizetest::describe(k, ch));
                ASSERT_EQ(r.got, r.want);
                EXPECT_TRUE(resizetest::closeBuffer(r, ch, 1));
                EXPECT_TRUE(r.bufferIntact);
            }
}

TEST_P(ResizeFloat, SupersamplingMatchesReference) {
    std::mt19937 rng(37);
    for (const SuperCase& c : kSuper)
        for (int ch : {1, 3, 4}) {
            const Outcome r = runCase(ip, ch, c.call, rng, c.whole);
            SCOPED_TRACE(std::string(c.name) + " " + resizetest::describe(c.call, ch));
            ASSERT_EQ(r.got, r.want);
            EXPECT_TRUE(resizetest::closeBuffer(r, ch, c.whole ? 0 : 1));
            EXPECT_TRUE(r.bufferIntact);
        }
}

IP_INSTANTIATE_BUILDS(Resize, ResizeFloat);

// The same call in this build and in the generic one, on the same bytes.
::testing::AssertionResult sameAsGeneric(const Primitives& ip, int ch, const Call& k, unsigned seed) {
    std::mt19937 a(seed), b(seed);
    const Outcome mine = runCase(ip, ch, k, a, false, false);
    const Outcome generic = runCase(Primitives{0}, ch, k, b, false, false);
    if (mine.got != generic.got)
        return ::testing::AssertionFailure() << "status " << mine.got << ", generic " << generic.got;
    if (!mine.bufferIntact) return ::testing::AssertionFailure() << "wrote past the work buffer";
    return sameBuffer(generic.dst.raw(), mine.dst, ch);
}

class ResizeBuilds : public BuildTest {
protected:
    void SetUp() override {
        BuildTest::SetUp();
        if (build().index == 0) GTEST_SKIP() << "the generic build is the reference";
    }
};

// Destination widths 1 ... 40 up and down (every tail of 4, 8 and 16 lanes, rows shorter
// than a vector) in every mode, taps reaching past both ends of the source row.
TEST_P(ResizeBuilds, EveryModeAndWidthSameAsGeneric) {
    unsigned seed = 1;
    for (int mode : {1, 2, 4, 5, 6, 7, 16})
        for (int ch : {1, 3, 4})
            for (int srcW : {6, 13, 29})
                for (int dw = 1; dw <= 40; ++dw) {
                    const double f = double(dw) / srcW;
                    const Call k{{srcW, 7}, {0, 0, srcW, 7}, {0, 0, dw, 11}, f, 11.0 / 7, 0, 0, mode};
                    ASSERT_TRUE(sameAsGeneric(ip, ch, k, ++seed)) << resizetest::describe(k, ch);
                }
}

TEST_P(ResizeBuilds, SupersamplingSameAsGeneric) {
    unsigned seed = 100;
    for (const SuperCase& c : kSuper)
        for (int ch : {1, 3, 4}) ASSERT_TRUE(sameAsGeneric(ip, ch, c.call, ++seed)) << c.name << " C" << ch;
    // Every width of the block routines, their sums at the largest values.
    for (int kx : {2, 4, 8, 16})
        for (int ky : {2, 16})
            for (int ch : {1, 3, 4})
                for (int dw = 1; dw <= 20; ++dw) {
                    const int sw = dw * kx + 1;
                    const Call k{{sw, 2 * ky + 3}, {0, 0, sw, 2 * ky + 3}, {0, 0, dw, 3}, 1.0 / kx, 1.0 / ky, 0, 0, 8};
                    ASSERT_TRUE(sameAsGeneric(ip, ch, k, ++seed)) << resizetest::describe(k, ch);
                }
}

TEST_P(ResizeBuilds, GeometriesAndEdgeFramesSameAsGeneric) {
    unsigned seed = 1000;
    for (const Call& base : kUpDown)
        for (int mode : {1, 2, 4, 5, 6, 7, 16})
            for (int flag : {0, int(IPPI_SMOOTH_EDGE), int(IPPI_SUBPIXEL_EDGE)})
                for (int ch : {1, 3, 4}) {
                    Call k = base;
                    k.interpolation = mode | flag;
                    ASSERT_TRUE(sameAsGeneric(ip, ch, k, ++seed)) << resizetest::describe(k, ch);
                }
}

IP_INSTANTIATE_BUILDS(Resize, ResizeBuilds);

} // namespace

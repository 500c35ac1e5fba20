// Resize: nearest and linear bit-exact against the reference over dyadic and non-dyadic factors,
// shifts and ROIs; the worked examples; the small-source fallbacks; the edge frames; the check
// order with the destination untouched; the work-buffer sizes and that a buffer of exactly that
// size suffices.
#include <cmath>
#include <limits>

#include "primitives/resize/resize_test.h"

namespace {

using namespace iptest;
using resizeref::Call;
using resizetest::Outcome;
using resizetest::runCase;

// A named geometry; its interpolation is 0 in the table, a mode the primitive rejects, so each
// test sets the mode on a copy.
struct Geometry {
    const char* name;
    Call call; // interpolation filled in by the test
};

// clang-format off
const Geometry kGeometry[] = {
    {"up2", {{7, 5}, {0, 0, 7, 5}, {0, 0, 14, 10}, 2, 2, 0, 0, 0}},
    {"down2", {{16, 9}, {0, 0, 16, 9}, {0, 0, 8, 5}, 0.5, 0.5, 0, 0, 0}},
    {"up4 down4", {{5, 23}, {0, 0, 5, 23}, {0, 0, 20, 6}, 4, 0.25, 0, 0, 0}},
    {"x1.5 y0.75 shifted", {{11, 8}, {0, 0, 11, 8}, {1, 2, 17, 6}, 1.5, 0.75, 0.25, -0.5, 0}},
    {"3.7 x 0.3", {{9, 20}, {0, 0, 9, 20}, {0, 0, 34, 6}, 3.7, 0.3, 0, 0, 0}},
    {"one third", {{31, 7}, {0, 0, 31, 7}, {0, 0, 11, 3}, 1.0 / 3, 1.0 / 3, 0, 0, 0}},
    {"shift into a dst roi", {{8, 8}, {0, 0, 8, 8}, {2, 1, 12, 12}, 1.25, 1.25, 3.3, -1.7, 0}},
    {"inner roi reads its neighbours", {{20, 14}, {3, 2, 9, 7}, {0, 0, 16, 8}, 1.6, 0.9, -3, 1, 0}},
    {"roi past the image", {{10, 6}, {4, 1, 20, 20}, {0, 0, 40, 30}, 2, 2.5, 0, 0, 0}},
    {"clipped by the dst roi", {{12, 10}, {0, 0, 12, 10}, {3, 4, 9, 7}, 1.7, 1.3, 0, 0, 0}},
    {"one row", {{13, 1}, {0, 0, 13, 1}, {0, 0, 33, 3}, 2.5, 2.2, 0, 0, 0}},
    {"one column", {{1, 9}, {0, 0, 1, 9}, {0, 0, 3, 14}, 2.3, 1.5, 0, 0, 0}},
    {"factor 1", {{9, 6}, {0, 0, 9, 6}, {0, 0, 9, 6}, 1, 1, 0, 0, 0}},
    {"wide rows, every tail", {{40, 3}, {0, 0, 40, 3}, {0, 0, 67, 4}, 1.68, 1.4, 0.1, 0, 0}},
};
// clang-format on

class ResizeExact : public BuildTest {};

TEST_P(ResizeExact, NearestAndLinearMatchReference) {
    // One generator seeded 7 feeds every case in loop order, so the data repeat from run to run,
    // but adding or reordering a row changes the random pixels of every later case.
    std::mt19937 rng(7);
    for (const Geometry& g : kGeometry)
        for (int mode : {IPPI_INTER_NN, IPPI_INTER_LINEAR})
            for (int ch : {1, 3, 4}) {
                Call k = g.call;
                k.interpolation = mode;
                const Outcome r = runCase(ip, ch, k, rng);
                SCOPED_TRACE(std::string(g.name) + " " + resizetest::describe(k, ch));
                // The status is asserted first, so pixels are compared only when call and
                // reference agree, and a mismatch stops the test.
                ASSERT_EQ(r.got, r.want);
                // Byte for byte, with no tolerance, because nearest and linear follow integer
                // rules.
                EXPECT_TRUE(sameBuffer(r.expected, r.dst, ch));
                EXPECT_TRUE(r.bufferIntact);
            }
}

// A partially covered frame around the mapped ROI on every side, one side clipped by the
// destination ROI (no frame there), and an area touching the destination ROI's corner.
TEST_P(ResizeExact, EdgeFramesMatchReference) {
    std::mt19937 rng(13);
    // First call: x runs from 0.35 to 10.55 and y from 0.6 to 12.1, a partial frame on all four
    // sides. Third: the destination ROI starts at x 2 while the map starts at 0.5, and ys -0.4 is
    // cut at 0, so left and top have whole bounds and no frame. Fourth: x ends at 6.4 and y at 4.8
    // inside a 7 x 5 ROI, so the corner frame pixel is (6, 4), the ROI's own corner.
    const Call calls[] = {
        {{6, 5}, {0, 0, 6, 5}, {0, 0, 14, 16}, 1.7, 2.3, 0.35, 0.6, 0},
        {{9, 4}, {1, 1, 7, 3}, {0, 0, 12, 12}, 1.45, 2.9, 1.2, 0.3, 0},
        {{6, 6}, {0, 0, 6, 6}, {2, 0, 9, 20}, 1.3, 1.1, 0.5, -0.4, 0},
        {{10, 10}, {0, 0, 10, 10}, {0, 0, 7, 5}, 0.62, 0.45, 0.2, 0.3, 0},
    };
    for (const Call& base : calls)
        for (int mode : {IPPI_INTER_NN, IPPI_INTER_LINEAR})
            for (int flag : {IPPI_SMOOTH_EDGE, IPPI_SUBPIXEL_EDGE})
                for (int ch : {1, 3, 4}) {
                    Call k = base;
                    // The flag also switches the area to whole pixels, so both the computed block
                    // and the frame are checked.
                    k.interpolation = mode | flag;
                    const Outcome r = runCase(ip, ch, k, rng);
                    SCOPED_TRACE(resizetest::describe(k, ch));
                    ASSERT_EQ(r.got, r.want);
                    EXPECT_TRUE(sameBuffer(r.expected, r.dst, ch));
                }
}

// Linear at xFactor 2 on the row 0, 100: positions -0.25 ... 1.25, weights 4096 and 12288,
// clamped at both ends.
TEST_P(ResizeExact, WorkedExamples) {
    // Traced through the reference: one row makes every pixel vertically clamped; x 0 at -0.25 and
    // x 3 at 1.25 are horizontally clamped and copy 0 and 100; x 1 at 0.25 gives (4096 * 100 +
    // 8192) >> 14 = 25, and x 2 gives 75.
    const Ipp8u row[2] = {0, 100};
    // Filled with 9 so an unwritten pixel shows; the 4096-byte buffer is passed without a size
    // query.
    Ipp8u out[4] = {9, 9, 9, 9};
    std::vector<Ipp8u> buf(4096);
    ASSERT_EQ(ip.ippiResizeSqrPixel_8u_C1R(row, {2, 1}, 2, {0, 0, 2, 1}, out, 4, {0, 0, 4, 1}, 2, 1, 0, 0,
                                           IPPI_INTER_LINEAR, buf.data()),
              ippStsNoErr);
    EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{0, 25, 75, 100}));

    // Nearest at factor 2: 2 x 2 blocks; at 0.5 the left (upper) pixel of each pair.
    const Ipp8u src[4] = {1, 2, 3, 4};
    // Upward, (d + 0.5) / 2 is 0.25 and 0.75 for d 0 and 1, both source 0, then 1.25 and 1.75,
    // source 1. Downward, d 0 and 1 map to 1 and 3, which the 1e-10 drops to indices 0 and 2, so
    // row 0 gives 10 and 12.
    Ipp8u up[16] = {}, down[2] = {};
    ASSERT_EQ(ip.ippiResizeSqrPixel_8u_C1R(src, {2, 2}, 2, {0, 0, 2, 2}, up, 4, {0, 0, 4, 4}, 2, 2, 0, 0,
                                           IPPI_INTER_NN, buf.data()),
              ippStsNoErr);
    EXPECT_EQ(std::vector<int>(up, up + 16), (std::vector<int>{1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}));
    const Ipp8u wide[8] = {10, 11, 12, 13, 20, 21, 22, 23};
    ASSERT_EQ(ip.ippiResizeSqrPixel_8u_C1R(wide, {4, 2}, 4, {0, 0, 4, 2}, down, 2, {0, 0, 2, 1}, 0.5, 0.5, 0, 0,
                                           IPPI_INTER_NN, buf.data()),
              ippStsNoErr);
    EXPECT_EQ(std::vector<int>(down, down + 2), (std::vector<int>{10, 12}));
}

// Factor 1 and no shift: the area is the intersection of the ROIs and every computed pixel is
// its source pixel, in every mode but the smoothing B-spline (5) and Mitchell (7) kernels, which
// are kept as defined and must change a random image. A constant image stays constant in every
// mode.
TEST_P(ResizeExact, FactorOneAndConstantImages) {
    std::mt19937 rng(21);
    const IppiSize size{12, 9};
    // Factor 1 from a 12 x 9 source into the destination ROI {2, 1, 12, 10}: the area is columns 2
    // ... 11 and rows 1 ... 8, and each position maps onto itself.
    GuardedImage src(12 * 3, 9, 2);
    src.randomize(rng);
    std::vector<Ipp8u> buf(1 << 16);
    for (int mode : {1, 2, 4, 5, 6, 7, 16}) {
        GuardedImage dst(14 * 3, 11, 0);
        ASSERT_EQ(ip.ippiResizeSqrPixel_8u_C3R(src.data(), size, src.step(), {0, 0, 12, 9}, dst.data(), dst.step(),
                                               {2, 1, 12, 10}, 1, 1, 0, 0, mode, buf.data()),
                  ippStsNoErr);
        bool same = true;
        // Byte columns 6 ... 35 are pixels 2 ... 11 of three channels.
        for (int y = 1; y < 9; ++y)
            for (int x = 2 * 3; x < 12 * 3; ++x) same = same && dst.row(y)[x] == src.row(y)[x];
        // At fraction 0, modes 4 and 6 weight only the centre tap and Lanczos is 0 at whole
        // distances, so they copy; 5 and 7 put weight on the neighbours.
        EXPECT_EQ(same, mode != 5 && mode != 7) << "mode " << mode;
        // Row 0 and pixel 1 of row 1 lie outside the area and must still hold 0xA5.
        EXPECT_EQ(dst.row(0)[3 * 3], 0xA5) << "mode " << mode << ": written above the area";
        EXPECT_EQ(dst.row(1)[1 * 3], 0xA5) << "mode " << mode << ": written left of the area";
    }
    // Constant images at 0, 1, 254, 255 and a middle value, where a rounding or clamp error in any
    // mode would show.
    for (int mode : {1, 2, 4, 5, 6, 7, 8, 16})
        for (Ipp8u v : {Ipp8u(0), Ipp8u(1), Ipp8u(128), Ipp8u(254), Ipp8u(255)}) {
            std::vector<Ipp8u> flat(size_t(15) * 11, v), out(size_t(40) * 30, 7);
            // Supersampling rejects factors of 1 or more, so it uses 0.4 and 0.36; the other modes
            // enlarge by 2.6 and 2.34.
            const double f = mode == 8 ? 0.4 : 2.6;
            ASSERT_EQ(ip.ippiResizeSqrPixel_8u_C1R(flat.data(), {15, 11}, 15, {0, 0, 15, 11}, out.data(), 40,
                                                   {0, 0, 40, 30}, f, f * 0.9, 0.3, -0.2, mode, buf.data()),
                      ippStsNoErr);
            // The count of destination pixels whose centres lie in the mapped source, from 0 since
            // the map starts at 0.3 and at -0.2 cut to 0. At 2.6: floor(39 + 0.3 + 0.5) = 39 wide
            // and floor(25.74 - 0.2 + 0.5) = 26 tall; at 0.4, 6 and 4.
            const int w = int(std::floor(15 * f + 0.3 + 0.5)), h = int(std::floor(11 * f * 0.9 - 0.2 + 0.5));
            for (int y = 0; y < std::min(h, 30); ++y)
                for (int x = 0; x < std::min(w, 40); ++x)
                    ASSERT_EQ(out[size_t(y) * 40 + x], v) << "mode " << mode << " at " << x << "," << y;
        }
}

// Lanczos falls back to cubic below 6 pixels, the cubics (and a fallen-back Lanczos) to linear
// below 4; values with an edge flag keep their mode.
TEST_P(ResizeExact, SmallSourcesFallBack) {
    // Each case runs the same call twice, once with interpolation and once with sameAs, and
    // expects equal outputs exactly when same is true.
    struct Case {
        IppiSize size;
        int interpolation, sameAs;
        bool same;
    };
    // 5 x 5 and 9 x 5 are below 6 for Lanczos; 3 x 8 has width 3; 3 x 3 with 16 falls twice, to 2.
    // 6 x 6 and 4 x 4 sit on the thresholds and keep their modes, and each flagged value differs
    // from the mode it would fall back to.
    const Case cases[] = {
        {{5, 5}, 16, 4, true},   {{9, 5}, 16, 4, true},   {{3, 3}, 6, 2, true},
        {{3, 8}, 5, 2, true},    {{3, 3}, 16, 2, true},   {{6, 6}, 16, 4, false},
        {{4, 4}, 6, 2, false},   {{3, 3}, 16 | IPPI_SMOOTH_EDGE, 2 | IPPI_SMOOTH_EDGE, false},
        {{3, 3}, 16 | IPPI_SMOOTH_EDGE, 4 | IPPI_SMOOTH_EDGE, false},
        {{3, 3}, 7 | IPPI_SUBPIXEL_EDGE, 2 | IPPI_SUBPIXEL_EDGE, false},
    };
    std::mt19937 rng(3);
    std::vector<Ipp8u> buf(1 << 16);
    for (const Case& c : cases) {
        GuardedImage src(c.size.width, c.size.height, 1);
        src.randomize(rng);
        std::vector<Ipp8u> a(size_t(30) * 30, 0), b(size_t(30) * 30, 0);
        const IppiRect roi{0, 0, c.size.width, c.size.height}, droi{0, 0, 30, 30};
        // Factors 2.35 and 2.65 with shifts 0.4 and 0.7 map even a 3 x 3 source onto 7 x 8 pixels,
        // room enough for the modes to differ.
        ASSERT_EQ(ip.ippiResizeSqrPixel_8u_C1R(src.data(), c.size, src.step(), roi, a.data(), 30, droi, 2.35, 2.65, 0.4,
                                               0.7, c.interpolation, buf.data()),
                  ippStsNoErr);
        ASSERT_EQ(ip.ippiResizeSqrPixel_8u_C1R(src.data(), c.size, src.step(), roi, b.data(), 30, droi, 2.35, 2.65, 0.4,
                                               0.7, c.sameAs, buf.data()),
                  ippStsNoErr);
        // The mode prints as its low byte and the flags as the top two bits.
        EXPECT_EQ(a == b, c.same) << c.size.width << "x" << c.size.height << " mode " << (c.interpolation & 0xFF)
                                  << " flags " << (unsigned(c.interpolation) >> 30) << " against " << (c.sameAs & 0xFF);
    }
}

IP_INSTANTIATE_BUILDS(Resize, ResizeExact);

// breakArgs turns a valid call into a failing one; many cases also break an argument checked
// later, so the expected status fixes which check runs first, e.g. a null source together with a
// zero width must report the null pointer.
struct CheckCase {
    const char* what;
    IppStatus expected;
    void (*breakArgs)(Call&, const Ipp8u*&, Ipp8u*&, Ipp8u*&);
};

// NaN fails every ordered comparison, so a NaN factor is a case of its own beside zero and
// negative ones.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// clang-format off
const CheckCase kChecks[] = {
    {"null source before size", ippStsNullPtrErr, [](Call& k, const Ipp8u*& s, Ipp8u*&, Ipp8u*&) { s = nullptr; k.srcSize.width = 0; }},
    {"null destination", ippStsNullPtrErr, [](Call&, const Ipp8u*&, Ipp8u*& d, Ipp8u*&) { d = nullptr; }},
    {"null buffer before factor", ippStsNullPtrErr, [](Call& k, const Ipp8u*&, Ipp8u*&, Ipp8u*& b) { b = nullptr; k.xf = 0; }},
    {"image height", ippStsSizeErr, [](Call& k, const Ipp8u*&, Ipp8u*&, Ipp8u*&) { k.srcSize.height = 0; }},
    {"source roi x", ippStsSizeErr, [](Call& k, const Ipp8u*&, Ipp8u*&, Ipp8u*&) { k.srcRoi.x = -1; }},
    {"source roi width before factor", ippStsSizeErr, [](Call& k, const Ipp8u*&, Ipp8u*&, Ipp8u*&) { k.srcRoi.width = 0; k.xf = -1; }},
    {"destination roi y", ippStsSizeErr, [](Call& k, const Ipp8u*&, Ipp8u*&, Ipp8u*&) { k.dstRoi.y = -2; }},
    {"destination roi height", ippStsSizeErr, [](Call& k, const Ipp8u*&, Ipp8u*&, Ipp8u*&) { k.dstRoi.height = -1; }},
    {"x factor 0 before mode", ippStsResizeFactorErr, [](Call& k, const Ipp8u*&, Ipp8u*&, Ipp8u*&) { k.xf = 0; k.interpolation = 3; }},
    {"negative y factor", ippStsResizeFactorErr, [](Call& k, const Ipp8u*&, Ipp8u*&, Ipp8u*&) { k.yf = -0.5; }},
    {"NaN factor", ippStsResizeFactorErr, [](Call& k, const Ipp8u*&, Ipp8u*&, Ipp8u*&) { k.xf = kNaN; }},
    {"mode 3", ippStsInterpolationErr, [](Call& k, const Ipp8u*&, Ipp8u*&, Ipp8u*&) { k.interpolation = 3; }},
    {"mode 0", ippStsInterpolationErr, [](Call& k, const Ipp8u*&, Ipp8u*&, Ipp8u*&) { k.interpolation = 0; }},
    {"mode 32", ippStsInterpolationErr, [](Call& k, const Ipp8u*&, Ipp8u*&, Ipp8u*&) { k.interpolation = 32; }},
    {"both edge flags before the area factor", ippStsInterpolationErr, [](Call& k, const Ipp8u*&, Ipp8u*&, Ipp8u*&) { k.interpolation = 8 | IPPI_SMOOTH_EDGE | IPPI_SUBPIXEL_EDGE; }},
    {"area with factor 1", ippStsResizeFactorErr, [](Call& k, const Ipp8u*&, Ipp8u*&, Ipp8u*&) { k.interpolation = 8; k.xf = 1.0; k.yf = 0.5; }},
    {"area with y factor 1.5 before roi", ippStsResizeFactorErr, [](Call& k, const Ipp8u*&, Ipp8u*&, Ipp8u*&) { k.interpolation = 8; k.xf = 0.5; k.yf = 1.5; k.srcRoi.x = 50; }},
    {"roi x at the image width", ippStsWrongIntersectROI, [](Call& k, const Ipp8u*&, Ipp8u*&, Ipp8u*&) { k.srcRoi.x = k.srcSize.width; }},
    {"roi y beyond the image", ippStsWrongIntersectROI, [](Call& k, const Ipp8u*&, Ipp8u*&, Ipp8u*&) { k.srcRoi.y = 99; k.xs = 1e9; }},
    {"shifted past the destination roi", ippStsNoOperation, [](Call& k, const Ipp8u*&, Ipp8u*&, Ipp8u*&) { k.xs = 40; }},
    {"shifted above the destination roi", ippStsNoOperation, [](Call& k, const Ipp8u*&, Ipp8u*&, Ipp8u*&) { k.ys = -30; k.interpolation = 16 | IPPI_SMOOTH_EDGE; }},
    {"no pixel centre inside", ippStsNoOperation, [](Call& k, const Ipp8u*&, Ipp8u*&, Ipp8u*&) { k.xf = 0.01; k.xs = 0.1; }},
    {"no whole pixel inside (edge)", ippStsNoOperation, [](Call& k, const Ipp8u*&, Ipp8u*&, Ipp8u*&) { k.xf = 0.15; k.xs = 0.1; k.interpolation = 2 | IPPI_SUBPIXEL_EDGE; }},
};
// clang-format on

class ResizeChecks : public BuildTest {};

TEST_P(ResizeChecks, FirstFailingCheckWinsAndNothingIsWritten) {
    std::mt19937 rng(5);
    for (const CheckCase& c : kChecks)
        for (int ch : {1, 3, 4}) {
            // Destination and work buffer are filled before the call and must come back unchanged
            // for every status, ippStsNoOperation included.
            GuardedImage src(6 * ch, 5, 2), dst(20 * ch, 20, 3);
            src.randomize(rng);
            dst.randomize(rng);
            std::vector<Ipp8u> buf(1 << 14, 0x33);
            const std::vector<Ipp8u> bufBefore = buf;
            const Snapshot before(dst);
            // Valid base: the 6 x 5 source at 1.5 maps to 9 x 7.5 inside the destination ROI. With
            // xf 0.01 and xs 0.1 the map spans x 0.1 ... 0.16, which the ROI's start at 1 cuts to
            // nothing.
            Call k{{6, 5}, {0, 0, 6, 5}, {1, 1, 18, 18}, 1.5, 1.5, 0, 0, IPPI_INTER_LINEAR};
            const Ipp8u* s = src.data();
            Ipp8u* d = dst.data();
            Ipp8u* b = buf.data();
            c.breakArgs(k, s, d, b);
            EXPECT_EQ(resizetest::callMember(ip, ch, s, src.step(), d, dst.step(), k, b), c.expected)
                << c.what << " C" << ch;
            EXPECT_TRUE(before.unchanged()) << c.what << " C" << ch;
            EXPECT_TRUE(buf == bufBefore) << c.what << ": work buffer written";
        }
}

IP_INSTANTIATE_BUILDS(Resize, ResizeChecks);

class ResizeBufSize : public BuildTest {};

// Destination ROI 10 x 7, three channels, source ROI 25 wide; the flags do not count.
TEST_P(ResizeBufSize, SizesByTheTable) {
    // Equal sizes for 2 with and without a flag, and for 4 and 7 with a flag, show that flags do
    // not count and that these cubic modes share a size.
    const struct {
        int interpolation, channels, bytes;
    } rows[] = {
        {1, 3, 144},  {2, 3, 2192}, {2 | IPPI_SMOOTH_EDGE, 3, 2192}, {4, 3, 4624}, {7 | IPPI_SUBPIXEL_EDGE, 3, 4624},
        {16, 3, 4880}, {8, 3, 784}, {8, 1, 272},  {2, 1, 1168},   {16, 4, 5776},
    };
    for (const auto& r : rows) {
        int size = -1;
        // Arguments: source ROI, destination ROI, channels, interpolation, and where to store the
        // size.
        ASSERT_EQ(ip.ippiResizeGetBufSize({3, 4, 25, 9}, {1, 2, 10, 7}, r.channels, r.interpolation, &size), ippStsNoErr);
        EXPECT_EQ(size, r.bytes) << "mode " << (r.interpolation & 0xFF) << " C" << r.channels;
    }
}

TEST_P(ResizeBufSize, CheckOrder) {
    const IppiRect good{0, 0, 5, 5};
    // Each row breaks one argument, some also a later-checked one, so the row fixes which check
    // comes first; the preset 12345 must survive every failure.
    const struct {
        const char* what;
        IppiRect src, dst;
        int channels, interpolation;
        bool nullSize;
        IppStatus expected;
    } rows[] = {
        {"null before size", {0, 0, 0, 5}, good, 3, 2, true, ippStsNullPtrErr},
        {"source x", {-1, 0, 5, 5}, good, 3, 2, false, ippStsSizeErr},
        {"destination width before channels", good, {0, 0, 0, 5}, 2, 2, false, ippStsSizeErr},
        {"channels before mode", good, good, 2, 3, false, ippStsNumChannelsErr},
        {"mode", good, good, 4, 9, false, ippStsInterpolationErr},
        {"both flags", good, good, 1, 2 | IPPI_SMOOTH_EDGE | IPPI_SUBPIXEL_EDGE, false, ippStsInterpolationErr},
        {"beyond the allocator", good, {0, 0, 1 << 30, 5}, 4, 16, false, ippStsSizeErr},
    };
    for (const auto& r : rows) {
        int size = 12345;
        EXPECT_EQ(ip.ippiResizeGetBufSize(r.src, r.dst, r.channels, r.interpolation, r.nullSize ? nullptr : &size),
                  r.expected)
            << r.what;
        EXPECT_EQ(size, 12345) << r.what;
    }
}

// A buffer of exactly the queried size, at an odd address, suffices for every mode, for the
// modes small sources fall back to, and for the largest areas a destination ROI allows.
TEST_P(ResizeBufSize, ExactBufferSuffices) {
    std::mt19937 rng(17);
    // 1 x 1 and 3 x 3 drive cubic and Lanczos into linear, 5 x 5 drives Lanczos into cubic, and
    // the thin and wide shapes stretch one side.
    const IppiSize sizes[] = {{1, 1}, {3, 3}, {5, 5}, {5, 40}, {37, 4}, {64, 17}};
    for (const IppiSize& s : sizes)
        for (int mode : {1, 2, 4, 5, 6, 7, 8, 16})
            for (int ch : {1, 3, 4})
                for (int dw : {1, 16, 33, 70}) {
                    const bool area = mode == 8;
                    // Supersampling only shrinks, so it is skipped when dw reaches the width, and
                    // when the height is below 2, where dh would be 0.
                    if (area && (dw >= s.width || s.height < 2)) continue;
                    const int dh = area ? s.height / 2 : 9;
                    // The factors dw / width and dh / height map the whole source onto exactly dw
                    // x dh.
                    Call k{s, {0, 0, s.width, s.height}, {0, 0, dw, dh}, double(dw) / s.width, double(dh) / s.height, 0,
                           0, mode};
                    const Outcome r = runCase(ip, ch, k, rng, false, false);
                    // NoErr is required, so every geometry here must give a nonempty area.
                    ASSERT_EQ(r.got, ippStsNoErr) << resizetest::describe(k, ch);
                    ASSERT_TRUE(r.bufferIntact) << resizetest::describe(k, ch);
                }
}

IP_INSTANTIATE_BUILDS(Resize, ResizeBufSize);

} // namespace

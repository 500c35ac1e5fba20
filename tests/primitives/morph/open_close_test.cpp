// The advanced state and the bordered opening and closing: against the clamped-coordinate
// definition in every build, the edge cases that show the border and the turned mask, the state's
// record, and the checks of creation and use.
#include "primitives/kit.h"
#include "primitives/morph/morph_reference.h"

#include <memory>

namespace {

using namespace iptest;
using morphref::Mask;

using OpenClose = IppStatus (Primitives::*)(const Ipp8u*, int, Ipp8u*, int, IppiSize, int, IppiMorphAdvState*) const;
using InitAlloc = IppStatus (Primitives::*)(IppiMorphAdvState**, IppiSize, const Ipp8u*, IppiSize, IppiPoint) const;

InitAlloc initFor(int ch) {
    return ch == 1 ? &Primitives::ippiMorphAdvInitAlloc_8u_C1R : &Primitives::ippiMorphAdvInitAlloc_8u_C3R;
}
OpenClose openFor(int ch) {
    return ch == 1 ? &Primitives::ippiMorphOpenBorder_8u_C1R
                   : ch == 3 ? &Primitives::ippiMorphOpenBorder_8u_C3R : &Primitives::ippiMorphOpenBorder_8u_C4R;
}
OpenClose closeFor(int ch) {
    return ch == 1 ? &Primitives::ippiMorphCloseBorder_8u_C1R
                   : ch == 3 ? &Primitives::ippiMorphCloseBorder_8u_C3R : &Primitives::ippiMorphCloseBorder_8u_C4R;
}

struct StateDeleter {
    void operator()(IppiMorphAdvState* s) const { ippiMorphAdvFree(s); }
};
using State = std::unique_ptr<IppiMorphAdvState, StateDeleter>;

State makeState(const Primitives& ip, int ch, IppiSize roi, const Mask& m) {
    IppiMorphAdvState* s = nullptr;
    EXPECT_EQ((ip.*initFor(ch))(&s, roi, m.cells.data(), m.size(), m.anchor), ippStsNoErr) << m.name;
    return State(s);
}

// Runs opening or closing of `src` (packed) through `state` into a guarded destination and returns
// its region; the guards of both images are checked.
std::vector<Ipp8u> run(const Primitives& ip, bool open, int ch, const std::vector<Ipp8u>& src, int width, int height,
                       IppiMorphAdvState* state, int srcPad = 0) {
    GuardedImage in(width * ch, height, srcPad, 0xA5, srcPad ? 64 : 0), out(width * ch, height, 3);
    for (int y = 0; y < height; ++y) std::memcpy(in.row(y), &src[size_t(y) * width * ch], size_t(width) * ch);
    const IppStatus st =
        (ip.*(open ? openFor(ch) : closeFor(ch)))(in.data(), in.step(), out.data(), out.step(), {width, height}, 1, state);
    EXPECT_EQ(st, ippStsNoErr);
    EXPECT_TRUE(in.intact() && out.intact());
    return out.region();
}

::testing::AssertionResult same(const std::vector<Ipp8u>& expected, const std::vector<Ipp8u>& actual, int rowBytes) {
    return sameBytes(expected.data(), rowBytes, actual.data(), rowBytes, rowBytes,
                     int(expected.size() / size_t(rowBytes)));
}

std::vector<Ipp8u> randomBytes(size_t n, std::mt19937& rng) {
    std::vector<Ipp8u> v(n);
    for (Ipp8u& b : v) b = Ipp8u(rng());
    return v;
}

// Squares, discs, bars, masks with the anchor outside the set cells or on an unset cell, several
// runs per row, the all-zero mask, and a staircase of more run lengths than the levels hold.
std::vector<Mask> masks() {
    using morphref::rect;
    using morphref::shape;
    std::vector<Mask> m = {
        rect(1, 1, {0, 0}),
        rect(3, 3, {1, 1}),
        rect(5, 5, {2, 2}),
        rect(2, 1, {0, 0}),
        rect(4, 3, {3, 0}),
        morphref::disc(1),
        morphref::disc(2),
        morphref::disc(4),
        shape("right of anchor", {"...##", "...##"}, {0, 1}),
        shape("below anchor", {"..", "..", "##", "#."}, {1, 0}),
        shape("holes", {"#.##.", ".....", "##.#.", "#####"}, {2, 1}),
        shape("slanted runs", {"##...", ".##..", "..##."}, {2, 1}),
        shape("empty", {"...", "..."}, {1, 1}),
    };
    Mask stairs{"staircase", 36, 35, std::vector<Ipp8u>(36 * 35, 0), {3, 30}};
    for (int j = 0; j < 35; ++j)
        for (int i = 0; i < j + 2; ++i) stairs.cells[size_t(j) * 36 + i] = 1;
    m.push_back(stairs);
    return m;
}

const IppiSize kRegions[] = {{1, 1}, {1, 6}, {7, 1}, {5, 4}, {17, 3}, {33, 7}};

class OpenCloseBuilds : public BuildTest {};

TEST_P(OpenCloseBuilds, MatchTheClampedDefinition) {
    std::mt19937 rng(21);
    for (const Mask& m : masks())
        for (int ch : {1, 3})
            for (IppiSize r : kRegions) {
                // Built for a larger region: narrower and shorter calls are accepted.
                State state = makeState(ip, ch, {r.width + 3, r.height + 2}, m);
                const std::vector<Ipp8u> src = randomBytes(size_t(r.width) * r.height * ch, rng);
                for (bool open : {true, false}) {
                    const std::vector<Ipp8u> expected = morphref::openClose(open, src.data(), r.width * ch, r.width, r.height, ch, m);
                    EXPECT_TRUE(same(expected, run(ip, open, ch, src, r.width, r.height, state.get(), 5), r.width * ch))
                        << (open ? "open " : "close ") << m.name << " C" << ch << " " << r.width << "x" << r.height;
                }
            }
}

// One state serves several calls; the source may be the destination.
TEST_P(OpenCloseBuilds, StateReusedAndSourceAsDestination) {
    std::mt19937 rng(22);
    const Mask m = morphref::disc(3);
    const int W = 40, H = 9;
    State state = makeState(ip, 3, {W, H}, m);
    for (int k = 0; k < 3; ++k) {
        std::vector<Ipp8u> img = randomBytes(size_t(W) * H * 3, rng);
        const std::vector<Ipp8u> expected = morphref::openClose(k != 1, img.data(), W * 3, W, H, 3, m);
        ASSERT_EQ((ip.*(k != 1 ? openFor(3) : closeFor(3)))(img.data(), W * 3, img.data(), W * 3, {W, H}, 1,
                                                            state.get()),
                  ippStsNoErr);
        EXPECT_TRUE(same(expected, img, W * 3)) << "call " << k;
    }
}

// A single bright pixel goes under opening and a single dark one under closing, in a corner as
// anywhere else; a bright 3x3 block in a corner comes through opening unchanged.
TEST_P(OpenCloseBuilds, LonePixelsAndCornerBlock) {
    const int W = 8, H = 6;
    State state = makeState(ip, 1, {W, H}, morphref::rect(3, 3, {1, 1}));
    for (IppiPoint p : {IppiPoint{0, 0}, IppiPoint{7, 5}, IppiPoint{3, 2}, IppiPoint{7, 0}}) {
        std::vector<Ipp8u> dark(W * H, 20), bright(W * H, 200);
        dark[size_t(p.y) * W + p.x] = 250;
        bright[size_t(p.y) * W + p.x] = 5;
        EXPECT_EQ(run(ip, true, 1, dark, W, H, state.get()), std::vector<Ipp8u>(W * H, 20)) << p.x << "," << p.y;
        EXPECT_EQ(run(ip, false, 1, bright, W, H, state.get()), std::vector<Ipp8u>(W * H, 200)) << p.x << "," << p.y;
    }
    std::vector<Ipp8u> block(W * H, 10);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) block[size_t(y) * W + x] = 240;
    EXPECT_EQ(run(ip, true, 1, block, W, H, state.get()), block);
}

// The 1x2 mask (1, 1) anchored at (0, 0): the second pass uses the turned mask anchored at (1, 0),
// so opening restores a bar two pixels wide exactly and removes one a pixel wide.
TEST_P(OpenCloseBuilds, TwoPixelBarSurvivesOpeningOnePixelBarGoes) {
    const int W = 9, H = 3;
    State state = makeState(ip, 1, {W, H}, morphref::rect(2, 1, {0, 0}));
    std::vector<Ipp8u> wide(W * H, 0), thin(W * H, 0);
    for (int y = 0; y < H; ++y) {
        wide[size_t(y) * W + 4] = wide[size_t(y) * W + 5] = 255;
        thin[size_t(y) * W + 4] = 255;
    }
    EXPECT_EQ(run(ip, true, 1, wide, W, H, state.get()), wide);
    EXPECT_EQ(run(ip, true, 1, thin, W, H, state.get()), std::vector<Ipp8u>(W * H, 0));
    // At the right edge too: the replicated column keeps a bar of the last two columns.
    std::vector<Ipp8u> edge(W * H, 0);
    for (int y = 0; y < H; ++y) edge[size_t(y) * W + 7] = edge[size_t(y) * W + 8] = 255;
    EXPECT_EQ(run(ip, true, 1, edge, W, H, state.get()), edge);
}

// An all-zero mask is accepted by the state; its opening and closing copy the source.
TEST_P(OpenCloseBuilds, ZeroMaskCopies) {
    std::mt19937 rng(23);
    const std::vector<Ipp8u> zeros(12, 0);
    IppiMorphAdvState* raw = nullptr;
    ASSERT_EQ(ip.ippiMorphAdvInitAlloc_8u_C3R(&raw, {6, 4}, zeros.data(), {4, 3}, {3, 2}), ippStsNoErr);
    State state(raw);
    const std::vector<Ipp8u> src = randomBytes(6 * 4 * 3, rng);
    EXPECT_EQ(run(ip, true, 3, src, 6, 4, state.get()), src);
    EXPECT_EQ(run(ip, false, 3, src, 6, 4, state.get()), src);
}

// A state built by one build serves every other: dispatch may change between creation and use.
TEST_P(OpenCloseBuilds, StateFromAnotherBuild) {
    std::mt19937 rng(24);
    const Mask m = morphref::shape("holes", {"#.##.", ".....", "##.#.", "#####"}, {2, 1});
    const int W = 21, H = 6;
    const std::vector<Ipp8u> src = randomBytes(size_t(W) * H, rng);
    for (const Build& other : runnableBuilds()) {
        State state = makeState(Primitives{other.index}, 1, {W, H}, m);
        for (bool open : {true, false})
            EXPECT_TRUE(same(morphref::openClose(open, src.data(), W, W, H, 1, m), run(ip, open, 1, src, W, H, state.get()), W))
                << "state from " << other.name << (open ? ", open" : ", close");
    }
}

IP_INSTANTIATE_BUILDS(Morph, OpenCloseBuilds);

class MorphAdvState : public BuildTest {};

// The record: two pass states, the intermediate image, its size and a zero word, in that order.
TEST_P(MorphAdvState, RecordHoldsPassesImageAndSize) {
    struct Record {
        void* first;
        void* second;
        Ipp8u* image;
        Ipp32s size;
        Ipp32s zero;
    };
    const Mask m = morphref::disc(2);
    for (int ch : {1, 3}) {
        State state = makeState(ip, ch, {13, 5}, m);
        const Record* r = reinterpret_cast<const Record*>(state.get());
        EXPECT_TRUE(r->first && r->second && r->first != r->second);
        EXPECT_TRUE(r->image);
        EXPECT_EQ(r->size, (13 * ch + 31) / 32 * 32 * 5) << "C" << ch;
        EXPECT_EQ(r->zero, 0);
    }
}

TEST_P(MorphAdvState, CreationChecks) {
    const Mask m = morphref::rect(3, 3, {1, 1});
    IppiMorphAdvState* const sentinel = reinterpret_cast<IppiMorphAdvState*>(uintptr_t(0x1234));
    struct Case {
        const char* what;
        bool nullResult;
        const Ipp8u* mask;
        IppiSize roi, maskSize;
        IppiPoint anchor;
        IppStatus expected;
    };
    const Case cases[] = {
        {"null result before null mask", true, nullptr, {4, 4}, {3, 3}, {1, 1}, ippStsNullPtrErr},
        {"null mask before sizes", false, nullptr, {0, 4}, {3, 3}, {1, 1}, ippStsNullPtrErr},
        {"region width 0 before anchor", false, m.cells.data(), {0, 4}, {3, 3}, {5, 1}, ippStsSizeErr},
        {"mask width 0", false, m.cells.data(), {4, 4}, {0, 3}, {0, 0}, ippStsSizeErr},
        {"mask height -1", false, m.cells.data(), {4, 4}, {3, -1}, {0, 0}, ippStsSizeErr},
        {"anchor x = mask width", false, m.cells.data(), {4, 4}, {3, 3}, {3, 1}, ippStsAnchorErr},
        {"negative anchor y", false, m.cells.data(), {4, 4}, {3, 3}, {1, -1}, ippStsAnchorErr},
        // The intermediate image's allocation fails for an empty height, so that is an allocation error.
        {"region height 0", false, m.cells.data(), {4, 0}, {3, 3}, {1, 1}, ippStsMemAllocErr},
        {"region height -3", false, m.cells.data(), {4, -3}, {3, 3}, {1, 1}, ippStsMemAllocErr},
        {"intermediate image beyond the allocator", false, m.cells.data(), {1 << 20, 1 << 12}, {3, 3}, {1, 1},
         ippStsMemAllocErr},
        {"pass buffers beyond the allocator", false, m.cells.data(), {0x7FFFFFF0, 1}, {3, 3}, {1, 1},
         ippStsMemAllocErr},
    };
    for (const Case& c : cases)
        for (int ch : {1, 3}) {
            IppiMorphAdvState* s = sentinel;
            EXPECT_EQ((ip.*initFor(ch))(c.nullResult ? nullptr : &s, c.roi, c.mask, c.maskSize, c.anchor), c.expected)
                << c.what << " C" << ch;
            EXPECT_EQ(s, sentinel) << c.what << ": a state was returned";
        }
    EXPECT_EQ(ip.ippiMorphAdvFree(nullptr), ippStsNullPtrErr);
}

// Use checks in order; nothing is written on failure. A state refuses a call of another channel
// count: its pass buffers hold rows of its own pixel size.
TEST_P(MorphAdvState, UseChecksInOrder) {
    const Mask m = morphref::rect(3, 3, {1, 1});
    // Intermediate images of 64 x 5 and 32 x 5 bytes.
    State s1 = makeState(ip, 1, {40, 5}, m), s3 = makeState(ip, 3, {8, 5}, m);
    std::vector<Ipp8u> src(4 * 40 * 10, 50);
    struct Args {
        const Ipp8u* src;
        int srcStep;
        int dstStep;
        bool nullDst;
        IppiSize roi;
        int border;
        IppiMorphAdvState* state;
    };
    struct Case {
        const char* what;
        int ch;
        IppStatus expected;
        void (*breakArgs)(Args&);
    };
    static IppiMorphAdvState* c1;
    c1 = s1.get();
    // clang-format off
    const Case cases[] = {
        {"null source before size", 1, ippStsNullPtrErr, [](Args& a) { a.src = nullptr; a.roi.width = 0; }},
        {"null destination", 3, ippStsNullPtrErr, [](Args& a) { a.nullDst = true; a.border = 0; }},
        {"null state", 4, ippStsNullPtrErr, [](Args& a) { a.state = nullptr; a.srcStep = 0; }},
        {"width 0 before step", 1, ippStsSizeErr, [](Args& a) { a.roi.width = 0; a.srcStep = 0; }},
        {"negative height", 3, ippStsSizeErr, [](Args& a) { a.roi.height = -1; a.border = 0; }},
        {"source step below a row before border", 3, ippStsStepErr, [](Args& a) { a.srcStep = 8 * 3 - 1; a.border = 2; }},
        {"destination step below a row", 1, ippStsStepErr, [](Args& a) { a.dstStep = 7; }},
        {"border 0", 1, ippStsBadArgErr, [](Args& a) { a.border = 0; a.roi.width = 9; }},
        {"border 2", 3, ippStsBadArgErr, [](Args& a) { a.border = 2; }},
        {"C4 on a 3-channel state, before width", 4, ippStsContextMatchErr, [](Args& a) { a.roi.width = 9; }},
        {"C4 on a 1-channel state", 4, ippStsContextMatchErr, [](Args& a) { a.state = c1; }},
        {"C3 on a 1-channel state", 3, ippStsContextMatchErr, [](Args& a) { a.state = c1; a.roi = {2, 1}; }},
        {"one pixel wider than built", 3, ippStsSizeErr, [](Args& a) { a.roi.width = 9; }},
        {"one pixel wider than built, C1", 1, ippStsSizeErr, [](Args& a) { a.roi.width = 41; }},
        {"taller than the intermediate image", 1, ippStsSizeErr, [](Args& a) { a.roi = {40, 6}; }},
        {"taller than built but within the image", 1, ippStsNoErr, [](Args& a) { a.roi = {8, 10}; }},
    };
    // clang-format on
    for (const Case& c : cases)
        for (bool open : {true, false}) {
            std::vector<Ipp8u> dst(4 * 40 * 10, 0xA5);
            Args a{src.data(), 41 * c.ch, 41 * c.ch, false, {8, 5}, 1, c.ch == 1 ? s1.get() : s3.get()};
            c.breakArgs(a);
            const IppStatus st = (ip.*(open ? openFor(c.ch) : closeFor(c.ch)))(
                a.src, a.srcStep, a.nullDst ? nullptr : dst.data(), a.dstStep, a.roi, a.border, a.state);
            EXPECT_EQ(st, c.expected) << c.what << (open ? " open" : " close");
            if (c.expected != ippStsNoErr) {
                EXPECT_EQ(dst, std::vector<Ipp8u>(4 * 40 * 10, 0xA5)) << c.what << ": destination written";
            }
        }
}

IP_INSTANTIATE_BUILDS(Morph, MorphAdvState);

} // namespace

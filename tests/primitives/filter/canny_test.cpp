// Canny: the exact algorithm (magnitudes, classes, suppression with its tie rules, hysteresis as
// 8-connected reach from the seeds) on structured and random derivatives, the buffer size, checks,
// and nothing written outside the region.
#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "primitives/filter/filter_test.h"

namespace {

using namespace iptest;

// Derivative planes and thresholds of one call; dx = d/dx, dy = d/dy.
struct Planes {
    int w, h;
    std::vector<int16_t> dx, dy;
    Planes(int width, int height) : w(width), h(height), dx(size_t(width) * height), dy(dx.size()) {}
};

std::vector<uint8_t> reference(const Planes& p, float low, float high) {
    return filtref::canny([&](int x, int y) { return p.dx[size_t(y) * p.w + x]; },
                          [&](int x, int y) { return p.dy[size_t(y) * p.w + x]; }, p.w, p.h, low, high);
}

// The planes in images with padded rows starting at odd addresses (steps are even), a destination
// region narrower and shorter than its buffer, and a work buffer of exactly the reported size
// starting at `offset` from an allocation.
struct CannyRun {
    GuardedImage dst;
    IppStatus status;
    CannyRun(const Primitives& ip, const Planes& p, float low, float high, int offset = 0) : dst(p.w, p.h, 7) {
        std::mt19937 rng(p.w * 31 + p.h);
        dst.randomize(rng);
        const int step = 2 * p.w + 6;
        std::vector<uint8_t> dxBuf(size_t(step) * p.h + 1), dyBuf(dxBuf.size());
        uint8_t* dx = dxBuf.data() + 1;
        uint8_t* dy = dyBuf.data() + 1;
        for (int y = 0; y < p.h; ++y) {
            std::memcpy(dx + size_t(y) * step, p.dx.data() + size_t(y) * p.w, 2 * size_t(p.w));
            std::memcpy(dy + size_t(y) * step, p.dy.data() + size_t(y) * p.w, 2 * size_t(p.w));
        }
        int size = 0;
        EXPECT_EQ(ip.ippiCannyGetSize({p.w, p.h}, &size), ippStsNoErr);
        std::vector<uint8_t> buffer(size_t(size) + offset);
        status = ip.ippiCanny_16s8u_C1R(reinterpret_cast<const Ipp16s*>(dx), step, reinterpret_cast<const Ipp16s*>(dy),
                                        step, dst.data(), dst.step(), {p.w, p.h}, low, high, buffer.data() + offset);
    }
};

::testing::AssertionResult matchesReference(const Primitives& ip, const Planes& p, float low, float high,
                                            int offset = 0) {
    CannyRun run(ip, p, low, high, offset);
    if (run.status != ippStsNoErr) return ::testing::AssertionFailure() << "status " << run.status;
    const std::vector<uint8_t> want = reference(p, low, high);
    ::testing::AssertionResult same = sameBytes(want.data(), p.w, run.dst.data(), run.dst.step(), p.w, p.h);
    if (!same) return same << " (" << p.w << "x" << p.h << ", thresholds " << low << "/" << high << ")";
    if (!run.dst.intact()) return ::testing::AssertionFailure() << "bytes outside the region written";
    return ::testing::AssertionSuccess();
}

// A bright rectangle on a dark ground and its Sobel derivatives (with a frame of 1 around the region).
Planes rectangle(int w, int h, int x0, int y0, int x1, int y1) {
    auto img = [&](int x, int y) { return x >= x0 && x < x1 && y >= y0 && y < y1 ? 200 : 20; };
    Planes p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto dX = [&](int j) { return img(x + 1, j) - img(x - 1, j); };
            auto dY = [&](int i) { return img(i, y + 1) - img(i, y - 1); };
            p.dx[size_t(y) * w + x] = int16_t(dX(y - 1) + 2 * dX(y) + dX(y + 1));
            p.dy[size_t(y) * w + x] = int16_t(dY(x - 1) + 2 * dY(x) + dY(x + 1));
        }
    return p;
}

class CannyBuilds : public BuildTest {};

// With dx = d/dx and dy = d/dy every side is one pixel wide: the tie rule keeps the first of the
// two equal responses of a step edge.
TEST_P(CannyBuilds, RectangleSidesAreThinEdges) {
    const int w = 40, h = 30, x0 = 10, y0 = 8, x1 = 30, y1 = 22;
    const Planes p = rectangle(w, h, x0, y0, x1, y1);
    EXPECT_TRUE(matchesReference(ip, p, 100.0f, 400.0f));
    CannyRun run(ip, p, 100.0f, 400.0f);
    ASSERT_EQ(run.status, ippStsNoErr);
    auto edge = [&](int x, int y) { return run.dst.row(y)[x] == 255; };
    for (int y = y0 + 2; y < y1 - 2; ++y) {
        int left = 0, right = 0, inside = 0;
        for (int x = 0; x < w; ++x) {
            if (!edge(x, y)) continue;
            if (x == x0 - 1) ++left;
            else if (x == x1 - 1) ++right;
            else ++inside;
        }
        EXPECT_EQ(left, 1) << "row " << y;
        EXPECT_EQ(right, 1) << "row " << y;
        EXPECT_EQ(inside, 0) << "row " << y;
    }
    for (int x = x0 + 2; x < x1 - 2; ++x) {
        int top = 0, bottom = 0, inside = 0;
        for (int y = 0; y < h; ++y) {
            if (!edge(x, y)) continue;
            if (y == y0 - 1) ++top;
            else if (y == y1 - 1) ++bottom;
            else ++inside;
        }
        EXPECT_EQ(top, 1) << "column " << x;
        EXPECT_EQ(bottom, 1) << "column " << x;
        EXPECT_EQ(inside, 0) << "column " << x;
    }
}

const std::pair<float, float> kSmoothThresholds[] = {{0.0f, 0.0f}, {150.0f, 150.0f}, {100.0f, 700.0f}, {300.5f, 1e9f}};
const std::pair<float, float> kRawThresholds[] = {{0.0f, 40000.0f}, {30000.0f, 60000.0f}, {65535.0f, 65535.0f}};

// Smoothed random images through Sobel, and raw random planes reaching -32768 and the
// magnitude 65536, over every tail width, with thresholds low, equal and high.
TEST_P(CannyBuilds, RandomPlanesMatchTheAlgorithm) {
    std::mt19937 rng(23);
    for (int h : {1, 2, 9})
        for (int w : filtertest::widths()) {
            Planes smooth(w, h), raw(w, h);
            std::vector<int> img(size_t(w + 4) * (h + 4));
            for (int& v : img) v = int(rng() % 4) * 60;
            auto px = [&](int x, int y) { return img[size_t(y + 2) * (w + 4) + x + 2]; };
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const size_t i = size_t(y) * w + x;
                    smooth.dx[i] = int16_t(px(x + 1, y - 1) + 2 * px(x + 1, y) + px(x + 1, y + 1) - px(x - 1, y - 1) -
                                           2 * px(x - 1, y) - px(x - 1, y + 1));
                    smooth.dy[i] = int16_t(px(x - 1, y + 1) + 2 * px(x, y + 1) + px(x + 1, y + 1) - px(x - 1, y - 1) -
                                           2 * px(x, y - 1) - px(x + 1, y - 1));
                    raw.dx[i] = int16_t(rng() % 4 == 0 ? -32768 : int(rng() % 65536) - 32768);
                    raw.dy[i] = int16_t(rng() % 4 == 0 ? -32768 : int(rng() % 65536) - 32768);
                }
            for (auto [low, high] : kSmoothThresholds)
                EXPECT_TRUE(matchesReference(ip, smooth, low, high, w % 4)) << "smooth";
            for (auto [low, high] : kRawThresholds) EXPECT_TRUE(matchesReference(ip, raw, low, high)) << "raw";
        }
}

// The tie rules, on planes set pixel by pixel (21 x 6, all other derivatives zero), near the
// left end and inside the last, overlapping vector block of a row.
TEST_P(CannyBuilds, TiesAlongAxesAndDiagonals) {
    struct Tie {
        const char* what;
        int x[2], y[2], dx, dy;
        uint8_t expect[2];
    };
    const Tie ties[] = {
        {"horizontal pair: the left one", {1, 2}, {2, 2}, 100, 0, {255, 0}},
        {"vertical pair: the upper one", {2, 2}, {1, 2}, 0, -100, {255, 0}},
        {"falling diagonal pair: neither", {1, 2}, {1, 2}, 100, 100, {0, 0}},
        {"rising diagonal pair: neither", {2, 1}, {1, 2}, 100, -100, {0, 0}},
    };
    for (const Tie& t : ties)
        for (int shift : {0, 16}) {
            Planes p(21, 6);
            for (int k = 0; k < 2; ++k) {
                p.dx[size_t(t.y[k]) * 21 + t.x[k] + shift] = int16_t(t.dx);
                p.dy[size_t(t.y[k]) * 21 + t.x[k] + shift] = int16_t(t.dy);
            }
            EXPECT_TRUE(matchesReference(ip, p, 10.0f, 50.0f)) << t.what;
            CannyRun run(ip, p, 10.0f, 50.0f);
            for (int k = 0; k < 2; ++k)
                EXPECT_EQ(run.dst.row(t.y[k])[t.x[k] + shift], t.expect[k])
                    << t.what << " pixel " << k << " shift " << shift;
        }
    // A weak candidate joins through a chain of candidates; zero derivatives give an all-zero region.
    Planes chain(8, 3);
    const int16_t line[8] = {0, 300, 60, 60, 60, 60, 0, 60};
    for (int x = 0; x < 8; ++x) chain.dy[8 + x] = line[x];
    CannyRun joined(ip, chain, 50.0f, 200.0f);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(joined.dst.row(1)[x], x >= 1 && x <= 5 ? 255 : 0) << "chain pixel " << x;
    CannyRun zero(ip, Planes(9, 4), 0.0f, 0.0f);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 9; ++x) EXPECT_EQ(zero.dst.row(y)[x], 0);
}

// A gradient whose class product rounds up to exactly |dy| in round-to-nearest: the pixel is
// diagonal there (and an edge), vertical if the product were rounded down (and then suppressed by
// the stronger pixel above it). A caller's directed mode must not change that.
TEST_P(CannyBuilds, ClassesIgnoreTheCallersRoundingMode) {
    int ax = 1;
    for (; ax < 32768; ++ax) {
        const double p = double(ax) * 2.414213562373095;
        if (float(p) == std::ceil(p) && p < std::ceil(p)) break;
    }
    ASSERT_LT(ax, 32768);
    const int ay = int(std::ceil(double(ax) * 2.414213562373095));
    Planes p(3, 3);
    p.dx[4] = int16_t(ax), p.dy[4] = int16_t(ay); // pixel (1, 1)
    p.dy[1] = 32000;                              // a stronger pixel above it
    const std::vector<uint8_t> want = reference(p, 10.0f, 50.0f);
    ASSERT_EQ(want[4], 255);
    for (int mode : {FE_TOWARDZERO, FE_UPWARD, FE_DOWNWARD}) {
        ASSERT_EQ(std::fesetround(mode), 0);
        CannyRun run(ip, p, 10.0f, 50.0f);
        const int after = std::fegetround();
        std::fesetround(FE_TONEAREST);
        ASSERT_EQ(run.status, ippStsNoErr);
        EXPECT_EQ(after, mode);
        EXPECT_TRUE(sameBytes(want.data(), 3, run.dst.data(), run.dst.step(), 3, 3)) << "mode " << mode;
    }
}

// Regions of 65533 columns or more keep 32-bit stack entries.
TEST_P(CannyBuilds, WideRegionUsesWideStackEntries) {
    Planes p(65533, 2);
    for (int x = 0; x < p.w; x += 7) p.dy[size_t(x)] = int16_t(100 + x % 300), p.dx[size_t(p.w + x)] = 90;
    EXPECT_TRUE(matchesReference(ip, p, 50.0f, 250.0f));
}

IP_INSTANTIATE_BUILDS(Canny, CannyBuilds);

class CannyGetSize : public BuildTest {};

TEST_P(CannyGetSize, SizesAndErrors) {
    const struct {
        IppiSize roi;
        int64_t bytes; // -1: size error
    } rows[] = {
        {{100, 100}, 53780},
        {{65532, 1}, (5 * 65532LL + 10) * 3 + 16 * 65532 + 160},
        {{65533, 1}, (9 * 65533LL + 18) * 3 + 16 * 65533 + 160},
        {{1, 65533}, (9 * 1LL + 18) * 65535 + 16 + 160},
        {{20000, 20000}, (5 * 20000LL + 10) * 20002 + 16 * 20000 + 160},
        {{30000, 30000}, -1},
        {{46341, 46341}, -1},
        {{0x7FFFFFFF, 1}, -1},
    };
    for (const auto& r : rows) {
        int size = -77;
        const IppStatus st = ip.ippiCannyGetSize(r.roi, &size);
        if (r.bytes < 0) {
            EXPECT_EQ(st, ippStsSizeErr) << r.roi.width << "x" << r.roi.height;
            EXPECT_EQ(size, -77);
        } else {
            EXPECT_EQ(st, ippStsNoErr) << r.roi.width << "x" << r.roi.height;
            EXPECT_EQ(size, r.bytes) << r.roi.width << "x" << r.roi.height;
        }
    }
    int size = 0;
    EXPECT_EQ(ip.ippiCannyGetSize({0, 5}, nullptr), ippStsNullPtrErr);
    EXPECT_EQ(ip.ippiCannyGetSize({0, 5}, &size), ippStsSizeErr);
    EXPECT_EQ(ip.ippiCannyGetSize({5, -1}, &size), ippStsSizeErr);
}

IP_INSTANTIATE_BUILDS(Canny, CannyGetSize);

struct Args {
    const Ipp16s* dx;
    int dxStep;
    const Ipp16s* dy;
    int dyStep;
    Ipp8u* dst;
    int dstStep;
    IppiSize roi;
    float low, high;
    Ipp8u* buffer;
};

struct OrderCase {
    const char* what;
    IppStatus expected;
    void (*breakArgs)(Args&);
};

// clang-format off
const OrderCase kOrder[] = {
    {"null dx before size", ippStsNullPtrErr, [](Args& a) { a.dx = nullptr; a.roi.width = 0; }},
    {"null dy", ippStsNullPtrErr, [](Args& a) { a.dy = nullptr; }},
    {"null destination before thresholds", ippStsNullPtrErr, [](Args& a) { a.dst = nullptr; a.low = -1; }},
    {"null buffer before step", ippStsNullPtrErr, [](Args& a) { a.buffer = nullptr; a.dxStep = 1; }},
    {"size before step", ippStsSizeErr, [](Args& a) { a.roi.height = 0; a.dstStep = 0; }},
    {"dx step below two bytes a pixel, before odd", ippStsStepErr, [](Args& a) { a.dxStep = 2 * a.roi.width - 1; }},
    {"dy step below two bytes a pixel", ippStsStepErr, [](Args& a) { a.dyStep = 2 * a.roi.width - 2; }},
    {"destination step below the width", ippStsStepErr, [](Args& a) { a.dstStep = a.roi.width - 1; a.low = -1; }},
    {"odd dx step before thresholds", ippStsNotEvenStepErr, [](Args& a) { a.dxStep += 1; a.low = -1; }},
    {"odd dy step", ippStsNotEvenStepErr, [](Args& a) { a.dyStep += 3; }},
    {"negative low threshold", ippStsBadArgErr, [](Args& a) { a.low = -0.5f; }},
    {"low above high", ippStsBadArgErr, [](Args& a) { a.low = 101.0f; a.high = 100.0f; }},
};
// clang-format on

class CannyChecks : public BuildTest {};

TEST_P(CannyChecks, FirstFailingCheckWinsAndNothingIsWritten) {
    std::mt19937 rng(3);
    const int w = 9, h = 4;
    std::vector<Ipp16s> dx(size_t(w + 2) * h, 300), dy(dx.size(), -200);
    int size = 0;
    ASSERT_EQ(ip.ippiCannyGetSize({w, h}, &size), ippStsNoErr);
    std::vector<Ipp8u> buffer(static_cast<size_t>(size));
    for (const OrderCase& oc : kOrder) {
        GuardedImage dst(w, h, 2);
        dst.randomize(rng);
        const Snapshot before(dst);
        Args a{dx.data(), 2 * (w + 2), dy.data(), 2 * (w + 2), dst.data(), dst.step(), {w, h}, 10.0f, 100.0f,
               buffer.data()};
        oc.breakArgs(a);
        const IppStatus st =
            ip.ippiCanny_16s8u_C1R(a.dx, a.dxStep, a.dy, a.dyStep, a.dst, a.dstStep, a.roi, a.low, a.high, a.buffer);
        EXPECT_EQ(st, oc.expected) << oc.what;
        EXPECT_TRUE(before.unchanged()) << oc.what;
    }
}

IP_INSTANTIATE_BUILDS(Canny, CannyChecks);

} // namespace

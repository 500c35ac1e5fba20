// The Lucas-Kanade component: derivatives, window systems (sliding sums against a plain
// per-pixel sum), singular systems, translations and the 8-bit velocity encoding.
#include "ImageProcessor/optical_flow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using namespace lx_flow;

namespace {

// An 8-bit plane whose rows lie step bytes apart; the bytes past width in each row hold 0xEE
// rather than pattern values.
struct Plane {
    int width, height, step;
    std::vector<uint8_t> bytes;

    // Each sample is clamped to 0..255 before the cast, so value functions may go outside the byte
    // range.
    Plane(int w, int h, const std::function<int(int, int)>& value, int padding = 3)
        : width(w), height(h), step(w + padding), bytes(size_t(step) * h, 0xEE) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                bytes[size_t(y) * step + x] = uint8_t(std::min(std::max(value(x, y), 0), 255));
    }
    // The frame points into bytes, so it is usable only while this Plane lives and bytes is not
    // resized.
    Frame frame() const { return {bytes.data(), step}; }
};

// Position-dependent values in 0..250 (the remainder by 251), different for each seed, with no
// smooth structure.
int hashed(int x, int y, int seed) { return int((uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u ^ uint32_t(seed) * 97u) % 251u); }

// A smooth texture, so that small shifts stay within what a linear model explains.
double texture(double x, double y) {
    // The three terms add at most 45 + 35 + 20 = 100 around 128, so values stay within 28..228 and
    // the clamp in Plane never cuts them.
    return 128 + 45 * std::sin(0.31 * x + 0.12 * y) + 35 * std::cos(0.23 * y - 0.17 * x) + 20 * std::sin(0.05 * x * y / 7);
}

Plane shifted(int w, int h, double dx, double dy) {
    // Pixel (x, y) takes the texture at (x - dx, y - dy), so the pattern moves dx to the right and
    // dy down, rounded to whole grey levels.
    return Plane(w, h, [dx, dy](int x, int y) { return int(std::lround(texture(x - dx, y - dy))); });
}

// The window's system summed plainly from the derivative planes.
System plainSystem(const Gradients& g, int x, int y, int ww, int wh) {
    // Sums over a window centred at (x, y) and clipped to the image, read straight from the packed
    // width-by-height derivative planes.
    System s;
    // For an even size, size / 2 puts the extra row before the centre: wh = 4 at y = 5 covers rows
    // 3 to 6. The loops then clip to the image.
    const int64_t top = int64_t(y) - wh / 2, left = int64_t(x) - ww / 2;
    for (int64_t row = std::max<int64_t>(top, 0); row < std::min<int64_t>(top + wh, g.height); ++row)
        for (int64_t column = std::max<int64_t>(left, 0); column < std::min<int64_t>(left + ww, g.width); ++column) {
            const size_t i = size_t(row) * g.width + size_t(column);
            // Products and sums are kept in 64 bits, since a window can span the whole image.
            s.xx += int64_t(g.gx[i]) * g.gx[i];
            s.xy += int64_t(g.gx[i]) * g.gy[i];
            s.yy += int64_t(g.gy[i]) * g.gy[i];
            s.xt += int64_t(g.gx[i]) * g.gt[i];
            s.yt += int64_t(g.gy[i]) * g.gt[i];
        }
    return s;
}

} // namespace

TEST(OpticalFlowGradients, RampsSlopesAndFrameDifference) {
    const struct {
        const char* what;
        int w, h;
        std::function<int(int, int)> previous, current;
        int gx, gy; // everywhere, edges included (four times the slope)
    } cases[] = {
        {"ramp across", 9, 4, [](int x, int) { return 10 + 7 * x; }, [](int x, int) { return 10 + 7 * x; }, 28, 0},
        {"ramp down", 5, 8, [](int, int y) { return 200 - 9 * y; }, [](int, int y) { return 200 - 9 * y; }, 0, -36},
        {"both ramps, frames apart", 6, 6, [](int x, int y) { return 3 * x + 5 * y; },
         [](int x, int y) { return 3 * x + 5 * y + 40; }, 12, 20},
        {"one column", 1, 5, [](int, int y) { return 4 * y; }, [](int, int y) { return 4 * y; }, 0, 16},
        {"one row", 5, 1, [](int x, int) { return 4 * x; }, [](int x, int) { return 4 * x + 1; }, 16, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Plane p(c.w, c.h, c.previous), q(c.w, c.h, c.current);
        Gradients g;
        ASSERT_TRUE(computeGradients(p.frame(), q.frame(), c.w, c.h, g));
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const size_t i = size_t(y) * c.w + x;
                // Gradients are four times the per-pixel slope everywhere. A ramp of 7 gives 28
                // and a fall of 9 per row gives -36. A 1-wide or 1-high plane has no neighbour
                // across it, so that derivative is 0.
                ASSERT_EQ(g.gx[i], c.gx) << x << "," << y;
                ASSERT_EQ(g.gy[i], c.gy) << x << "," << y;
                // gt is the plain frame difference with no factor: 40 in the third case and 1 in
                // the last.
                ASSERT_EQ(g.gt[i], c.current(x, y) - c.previous(x, y)) << x << "," << y;
            }
    }
}

TEST(OpticalFlowGradients, CentralInsideOneSidedAtTheEdges) {
    // 0 0 10 30 30: central differences of both frames, doubled one-sided ones at the ends.
    const int row[5] = {0, 0, 10, 30, 30};
    const Plane p(5, 1, [&](int x, int) { return row[x]; });
    Gradients g;
    ASSERT_TRUE(computeGradients(p.frame(), p.frame(), 5, 1, g));
    // Inside, central differences are doubled: x = 1 gives (10 - 0) * 2 = 20, and x = 3 gives (30
    // - 10) * 2 = 40. The flat ends give 0.
    const int expected[5] = {2 * 2 * 0, 2 * 10, 2 * 30, 2 * 20, 2 * 2 * 0};
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(g.gx[x], expected[x]) << x;
}

TEST(OpticalFlowSystems, SlidingWindowSumsEqualPlainSums) {
    const struct {
        // Cases cover a single pixel, one-row and one-column images, even and odd window sizes,
        // and windows wider than the image up to 1000000, which clip to the whole image.
        int w, h, ww, wh;
    } cases[] = {{1, 1, 1, 1}, {1, 7, 3, 3}, {9, 1, 5, 5}, {13, 11, 5, 5}, {13, 11, 4, 2},
                 {13, 11, 1, 7}, {17, 6, 30, 2}, {8, 9, 1000000, 1000000}, {12, 10, 6, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " window " + std::to_string(c.ww) + "x"
                     + std::to_string(c.wh));
        const Plane p(c.w, c.h, [](int x, int y) { return hashed(x, y, 1); });
        const Plane q(c.w, c.h, [](int x, int y) { return hashed(x, y, 2); });
        Gradients g;
        ASSERT_TRUE(computeGradients(p.frame(), q.frame(), c.w, c.h, g));
        std::vector<float> vx, vy;
        // The whole-image run gets its window sums its own way; the checks below demand bit-equal
        // floats against solving each plainly summed window, so its sums must be exact integer
        // sums.
        ASSERT_TRUE(lucasKanade(p.frame(), q.frame(), c.w, c.h, c.ww, c.wh, vx, vy));
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const Velocity plain = solveSystem(plainSystem(g, x, y, c.ww, c.wh));
                // velocityAt solves one pixel alone and must agree exactly as well.
                const Velocity one = velocityAt(p.frame(), q.frame(), c.w, c.h, c.ww, c.wh, x, y);
                const size_t i = size_t(y) * c.w + x;
                ASSERT_EQ(vx[i], plain.x) << x << "," << y;
                ASSERT_EQ(vy[i], plain.y) << x << "," << y;
                ASSERT_EQ(one.x, plain.x) << x << "," << y;
                ASSERT_EQ(one.y, plain.y) << x << "," << y;
            }
    }
}

TEST(OpticalFlowSystems, RegularAndSingularSolutions) {
    const struct {
        const char* what;
        // System fields in order: xx, xy, yy, xt, yt.
        System s;
        float vx, vy;
    } cases[] = {
        {"no gradient", {0, 0, 0, 0, 0}, 0, 0},
        // Ix = 1 (gx = 4), It = -1: one pixel to the right.
        {"regular", {16, 0, 16, -4, 8}, 1, -2},
        {"regular, coupled", {32, 16, 32, -16, -16}, 1.3333333f, 1.3333333f},
        // Stripes: only the motion across them is seen.
        {"vertical stripes", {16, 0, 0, -8, 0}, 2, 0},
        {"horizontal stripes", {0, 0, 64, 0, 16}, 0, -1},
        // A diagonal edge: the motion along its normal...
        {"diagonal edge", {16, 16, 16, -8, -8}, 1, 1},
        // ... and nearly singular: still the least-squares answer of least length.
        {"nearly one direction", {1000000, 999, 1, -250000, 0}, 1, 0.000999f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // As the regular cases show, v solves [xx xy; xy yy] v = -4 (xt, yt), where the 4 undoes
        // the gradients' scale: {16, 0, 16, -4, 8} gives 16 / 16 = 1 and -32 / 16 = -2.
        const Velocity v = solveSystem(c.s);
        EXPECT_NEAR(v.x, c.vx, 1e-5);
        EXPECT_NEAR(v.y, c.vy, 1e-5);
        // No case may give infinity or NaN, singular ones included; for the diagonal edge the
        // shortest solution t (1, 1) needs 16 * 2t = 32, so t = 1.
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
    }
}

TEST(OpticalFlowTranslations, TexturedFramesGiveTheMotionWithItsSign) {
    const struct {
        double dx, dy;
    } motions[] = {{0.5, 0.25}, {-0.3, 0.6}, {1, 0}, {0, -1}, {-1, 1}, {0.1, -0.15}, {0, 0}};
    const int w = 48, h = 40;
    const Plane previous = shifted(w, h, 0, 0);
    for (const auto& m : motions) {
        SCOPED_TRACE(std::to_string(m.dx) + ", " + std::to_string(m.dy));
        const Plane current = shifted(w, h, m.dx, m.dy);
        std::vector<float> vx, vy;
        ASSERT_TRUE(lucasKanade(previous.frame(), current.frame(), w, h, 5, 5, vx, vy));
        double sx = 0, sy = 0;
        int n = 0;
        // A 4-pixel margin keeps the averaged windows and derivatives off the border, where they
        // are clipped or one-sided.
        for (int y = 4; y < h - 4; ++y)
            for (int x = 4; x < w - 4; ++x) {
                sx += vx[size_t(y) * w + x];
                sy += vy[size_t(y) * w + x];
                ++n;
            }
        // The interior mean must lie within 0.08 plus a tenth of the motion, so shifts as small as
        // 0.1 must come out with their sign.
        EXPECT_NEAR(sx / n, m.dx, 0.08 + 0.1 * std::fabs(m.dx));
        EXPECT_NEAR(sy / n, m.dy, 0.08 + 0.1 * std::fabs(m.dy));
        // One pixel in the middle, with the window of the pattern search.
        const Velocity centre = velocityAt(previous.frame(), current.frame(), w, h, 5, 5, w / 2, h / 2);
        EXPECT_NEAR(centre.x, m.dx, 0.15 + 0.15 * std::fabs(m.dx));
        EXPECT_NEAR(centre.y, m.dy, 0.15 + 0.15 * std::fabs(m.dy));
    }
}

TEST(OpticalFlowTranslations, StillAndFlatFramesHaveNoMotion) {
    const Plane textured = shifted(20, 15, 0, 0);
    const Plane flat(20, 15, [](int, int) { return 90; });
    const Plane brighter(20, 15, [](int, int) { return 140; });
    const struct {
        const char* what;
        // References are enough: the planes above outlive the loop.
        const Plane &previous, &current;
    } cases[] = {{"still texture", textured, textured}, {"flat frames, brightness change", flat, brighter}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> vx, vy;
        // Still texture has gt = 0, and flat frames have gx = gy = 0, so every window's right-hand
        // side is zero and every velocity must be exactly 0.
        ASSERT_TRUE(lucasKanade(c.previous.frame(), c.current.frame(), 20, 15, 5, 5, vx, vy));
        for (size_t i = 0; i < vx.size(); ++i) {
            ASSERT_EQ(vx[i], 0.f) << i;
            ASSERT_EQ(vy[i], 0.f) << i;
        }
    }
}

TEST(OpticalFlowTranslations, RefusesEmptyFramesAndWindows) {
    const Plane p(4, 4, [](int x, int y) { return x + y; });
    std::vector<float> vx, vy;
    // A zero or negative width, height, window width or window height is refused with false.
    EXPECT_FALSE(lucasKanade(p.frame(), p.frame(), 0, 4, 5, 5, vx, vy));
    EXPECT_FALSE(lucasKanade(p.frame(), p.frame(), 4, -1, 5, 5, vx, vy));
    EXPECT_FALSE(lucasKanade(p.frame(), p.frame(), 4, 4, 0, 5, vx, vy));
    EXPECT_FALSE(lucasKanade(p.frame(), p.frame(), 4, 4, 5, -3, vx, vy));
    // x = 4 is one past the last column of the 4-wide plane; such a pixel gets zero velocity.
    const Velocity outside = velocityAt(p.frame(), p.frame(), 4, 4, 5, 5, 4, 0);
    EXPECT_EQ(outside.x, 0.f);
    EXPECT_EQ(outside.y, 0.f);
}

TEST(OpticalFlowEncoding, PlaneValuesAndWholePixelDisplacements) {
    const struct {
        float v;
        int plane;
        int pixels;
    } cases[] = {
        {0, 128, 0},          {1, 144, 1},        {-1, 112, -1},       {0.03125f, 129, 0}, {-0.03125f, 128, 0},
        {0.5f, 136, 1},       {-0.5f, 120, -1},   {1.49f, 152, 1},     {-8, 0, -8},        {-9.5f, 0, -10},
        {7.9375f, 255, 8},    {8, 255, 8},        {1e30f, 255, 1000000}, {-1e30f, 0, -1000000},
        {std::nanf(""), 128, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v);
        // The plane value is 128 + 16 v, with halves rounded upward and the result clamped to
        // 0..255: 1/32 gives 128.5, so 129; -1/32 gives 127.5, so 128; 8 gives 256, so 255; NaN
        // gives 128.
        EXPECT_EQ(encodeVelocity(c.v), c.plane);
        // Whole pixels round halves away from zero (0.5 to 1, -9.5 to -10), are clamped to
        // ±1000000, and give 0 for NaN.
        EXPECT_EQ(displacement(c.v), c.pixels);
    }
    EXPECT_EQ(decodeVelocity(144), 1.0);
    EXPECT_EQ(decodeVelocity(128), 0.0);
    EXPECT_EQ(decodeVelocity(0), -8.0);
    // Decoding computes (p - 128) / 16 and accepts fractions: (100.5 - 128) / 16 = -1.71875.
    EXPECT_EQ(decodeVelocity(100.5), -1.71875);
}

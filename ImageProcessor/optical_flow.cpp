/*
 * Computes dense and single-pixel Lucas-Kanade flow from two 8-bit frames. computeGradients turns
 * both frames into integer derivative planes through pixelDerivatives. lucasKanade then sums the
 * planes' products over each window and hands every window's System to solveSystem; it keeps
 * column sums while the window moves down and a prefix sum along each row. velocityAt builds one
 * window's System straight from the frames with the same per-pixel derivatives. The last three
 * functions turn a velocity component into a plane byte, back into a velocity, or into whole
 * pixels.
 */
#include "optical_flow.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>

namespace lx_flow {

namespace {

// One pixel's derivatives. gx and gy are four times the spatial derivative of the frames' mean, at
// most 4 x 255 in size. gt is the plain frame difference, -255 ... 255. All three fit the int16
// planes.
struct Derivatives {
    int gx, gy, gt;
};

// Four times the frames' mean difference across sample `at` of a line of `count` samples:
// central inside, twice the one-sided difference at an end (same scale), none across a
// frame one pixel thick.
template <typename Sample>
inline int difference4(Sample previous, Sample current, int at, int count) {
    if (count < 2)
        return 0;
    const int lo = std::max(at - 1, 0);
    const int hi = std::min(at + 1, count - 1);
    // Example: at = 0 with count = 5 gives lo 0, hi 1 and scale 2. at = 2 gives lo 1, hi 3 and
    // scale 1.
    const int scale = hi - lo == 2 ? 1 : 2;
    return scale * ((previous(hi) - previous(lo)) + (current(hi) - current(lo)));
}

// Each lambda builds a sample accessor for difference4: along row y for gx, down column x for gy.
// Steps are widened to ptrdiff_t before multiplying, so large offsets are not computed in int.
inline Derivatives pixelDerivatives(Frame previous, Frame current, int width, int height, int x, int y) {
    const auto row = [y](Frame f) {
        const uint8_t* r = f.data + std::ptrdiff_t(y) * f.step;
        return [r](int column) { return int(r[column]); };
    };
    const auto column = [x](Frame f) {
        return [f, x](int line) { return int(f.data[std::ptrdiff_t(line) * f.step + x]); };
    };
    const auto sample = [x, y](Frame f) { return int(f.data[std::ptrdiff_t(y) * f.step + x]); };
    return {difference4(row(previous), row(current), x, width),
            difference4(column(previous), column(current), y, height), sample(current) - sample(previous)};
}

// sign is +1 to add a pixel to the sums and -1 to take it back out, which is how lucasKanade
// slides its column sums. The products are formed in 64 bits.
inline void accumulate(System& s, const Derivatives& d, int sign) {
    s.xx += sign * int64_t(d.gx) * d.gx;
    s.xy += sign * int64_t(d.gx) * d.gy;
    s.yy += sign * int64_t(d.gy) * d.gy;
    s.xt += sign * int64_t(d.gx) * d.gt;
    s.yt += sign * int64_t(d.gy) * d.gt;
}

// The window's first and last index around `at` within 0 ... count - 1 (64-bit: windows
// may be as large as int allows).
inline void windowSpan(int at, int size, int count, int& first, int& last) {
    // Example: at = 0, size = 5 gives start -2, so the window is 0 ... 2. An even size 4 at 10
    // covers 8 ... 11. For at within 0 ... count - 1 and size >= 1, first <= at <= last, so the
    // window is never empty.
    const int64_t start = int64_t(at) - size / 2;
    first = int(std::max<int64_t>(start, 0));
    last = int(std::min<int64_t>(start + size - 1, count - 1));
}

} // namespace

bool computeGradients(Frame previous, Frame current, int width, int height, Gradients& out) {
    try {
        // The plane size is computed in size_t, so width x height is not limited by int.
        const size_t n = size_t(width) * size_t(height);
        out.width = width;
        out.height = height;
        out.gx.assign(n, 0);
        out.gy.assign(n, 0);
        out.gt.assign(n, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Derivatives d = pixelDerivatives(previous, current, width, height, x, y);
            const size_t i = size_t(y) * size_t(width) + size_t(x);
            // These casts keep every value, given the ranges noted at Derivatives.
            out.gx[i] = int16_t(d.gx);
            out.gy[i] = int16_t(d.gy);
            out.gt[i] = int16_t(d.gt);
        }
    return true;
}

Velocity solveSystem(const System& s) {
    // Derivatives at four times their size: the right side is four times the temporal sums.
    const double a = double(s.xx), b = double(s.xy), c = double(s.yy);
    const double rx = 4.0 * double(s.xt), ry = 4.0 * double(s.yt);
    const double trace = a + c;
    // a and c are sums of squares, so a zero trace means every gradient in the window is zero, and
    // the result is (0, 0).
    if (trace <= 0)
        return {};
    const double det = a * c - b * b;
    // det / trace^2 is the eigenvalue product over their squared sum, which lies between 0 and
    // 1/4. Below kRankLimit, the gradients are treated as sharing one direction.
    if (det <= kRankLimit * trace * trace) {
        // Rank one: the pseudo-inverse of M is M / trace^2.
        const double t2 = trace * trace;
        return {float(-(a * rx + b * ry) / t2), float(-(b * rx + c * ry) / t2)};
    }
    // Full rank: the inverse of [a b; b c] is [c -b; -b a] / det, applied to -(rx, ry).
    return {float(-(c * rx - b * ry) / det), float(-(a * ry - b * rx) / det)};
}

bool lucasKanade(Frame previous, Frame current, int width, int height, int windowWidth, int windowHeight,
                 std::vector<float>& vx, std::vector<float>& vy) {
    if (width <= 0 || height <= 0 || windowWidth < 1 || windowHeight < 1)
        return false;
    Gradients g;
    std::vector<System> columns, prefix;
    try {
        const size_t n = size_t(width) * size_t(height);
        vx.assign(n, 0.f);
        vy.assign(n, 0.f);
        // columns[x] holds column x's System over the window's current rows. prefix[x + 1] holds
        // the sum of columns 0 ... x, and prefix[0] stays zero.
        columns.assign(size_t(width), System{});
        prefix.assign(size_t(width) + 1, System{});
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!computeGradients(previous, current, width, height, g))
        return false;
    const auto addRow = [&](int row, int sign) {
        for (int x = 0; x < width; ++x) {
            const size_t i = size_t(row) * size_t(width) + size_t(x);
            accumulate(columns[size_t(x)], Derivatives{g.gx[i], g.gy[i], g.gt[i]}, sign);
        }
    };
    // Column sums over the window's rows, moved down row by row; window sums of a row from
    // their running totals.
    int top = 0, bottom = -1;
    // first and last never decrease as y grows, so each row is added once and removed once. The
    // work per pixel does not depend on the window height.
    for (int y = 0; y < height; ++y) {
        int first, last;
        windowSpan(y, windowHeight, height, first, last);
        while (bottom < last)
            addRow(++bottom, 1);
        while (top < first)
            addRow(top++, -1);
        for (int x = 0; x < width; ++x) {
            const System& c = columns[size_t(x)];
            System& p = prefix[size_t(x) + 1];
            const System& q = prefix[size_t(x)];
            p = System{q.xx + c.xx, q.xy + c.xy, q.yy + c.yy, q.xt + c.xt, q.yt + c.yt};
        }
        for (int x = 0; x < width; ++x) {
            int left, right;
            windowSpan(x, windowWidth, width, left, right);
            // Example: left 2 and right 4 give prefix[5] - prefix[2], the sum of columns 2, 3 and
            // 4.
            const System& r = prefix[size_t(right) + 1];
            const System& l = prefix[size_t(left)];
            const Velocity v = solveSystem(System{r.xx - l.xx, r.xy - l.xy, r.yy - l.yy, r.xt - l.xt, r.yt - l.yt});
            const size_t i = size_t(y) * size_t(width) + size_t(x);
            vx[i] = v.x;
            vy[i] = v.y;
        }
    }
    return true;
}

Velocity velocityAt(Frame previous, Frame current, int width, int height, int windowWidth, int windowHeight, int x,
                    int y) {
    if (width <= 0 || height <= 0 || windowWidth < 1 || windowHeight < 1 || x < 0 || y < 0 || x >= width
        || y >= height)
        return {};
    int top, bottom, left, right;
    windowSpan(y, windowHeight, height, top, bottom);
    windowSpan(x, windowWidth, width, left, right);
    System s;
    // Cost grows with the window area. The sums are the same integers lucasKanade reads back from
    // its int16 planes.
    for (int row = top; row <= bottom; ++row)
        for (int column = left; column <= right; ++column)
            accumulate(s, pixelDerivatives(previous, current, width, height, column, row), 1);
    return solveSystem(s);
}

uint8_t encodeVelocity(float v) {
    if (std::isnan(v))
        return uint8_t(kVelocityZero);
    // Rounds half up: v = 0.5 gives 128 + 8 = 136. v = 8 gives 256, which saturates to 255;
    // infinities saturate as well.
    const double value = std::floor(kVelocityZero + double(kVelocityUnit) * double(v) + 0.5);
    return uint8_t(std::min(std::max(value, 0.0), 255.0));
}

// Example: 144 gives 1.0, and 0 gives -8.0.
double decodeVelocity(double planeValue) { return (planeValue - kVelocityZero) / kVelocityUnit; }

int displacement(float v) {
    if (std::isnan(v))
        return 0;
    // Far beyond anything a window can measure, and within int.
    const double limited = std::min(std::max(double(v), -1e6), 1e6);
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    return int(std::lround(limited));
}

} // namespace lx_flow

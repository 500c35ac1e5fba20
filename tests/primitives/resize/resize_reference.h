// Plain reference of the resize primitive, written from its formulas: nearest and linear exactly
// as the integer rules say (each clamping case spelt out), cubic, Lanczos and fractional
// supersampling in double precision (compared within one unit), whole-ratio supersampling as
// the exact rounded area average, and the frame of the edge modes in single precision.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ImageProcessor/primitives.h"

namespace resizeref {

// The whole source image; taps outside it take the nearest edge pixel.
struct Source {
    // Interleaved pixels: ch bytes per pixel, step bytes from one row to the next.
    const uint8_t* data;
    int step, width, height, ch;
    // Both coordinates clamp, so a tap left of, right of, above or below the image reads the edge
    // pixel, e.g. at(-3, 2, c) reads column 0 of row 2; width and height must be at least 1.
    int at(int x, int y, int c) const {
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        return data[std::ptrdiff_t(y) * step + std::ptrdiff_t(x) * ch + c];
    }
};

// The integer bounds are the half-open block [x0, x1) x [y0, y1) of destination pixels that get
// computed; the float bounds are the mapped source ROI clipped to the destination ROI, from which
// the edge frame takes its coverage.
struct Area {
    int x0, x1, y0, y1;
    double x0f, x1f, y0f, y1f;
    bool empty;
};

// The source ROI is first cut to the image (ws, hs), then mapped by factor and shift and
// intersected with the destination ROI. Without an edge flag a pixel counts when its centre lies
// inside, a centre exactly on either bound included: x0f 0.5 gives x0 0, and x1f 0.5 gives x1 1.
// With an edge flag only whole pixels count: x0f 2.3 and x1f 7.4 give pixels 3 to 6.
inline Area area(IppiSize src, IppiRect roi, IppiRect dst, double xf, double yf, double xs, double ys, bool edge) {
    Area a{};
    const double ws = std::min(double(src.width - roi.x), double(roi.width));
    const double hs = std::min(double(src.height - roi.y), double(roi.height));
    a.x0f = std::max(roi.x * xf + xs, double(dst.x));
    a.x1f = std::min((roi.x + ws) * xf + xs, double(dst.x) + dst.width);
    a.y0f = std::max(roi.y * yf + ys, double(dst.y));
    a.y1f = std::min((roi.y + hs) * yf + ys, double(dst.y) + dst.height);
    if (edge) {
        // The 1e-10 keeps a bound that lands on an integer, up to rounding, from losing or gaining
        // a whole pixel.
        a.x0 = int(std::ceil(a.x0f - 1e-10)), a.x1 = int(std::floor(a.x1f + 1e-10));
        a.y0 = int(std::ceil(a.y0f - 1e-10)), a.y1 = int(std::floor(a.y1f + 1e-10));
    } else {
        a.x0 = int(std::floor(a.x0f + 0.4999999999)), a.x1 = int(std::floor(a.x1f + 0.5000000001));
        a.y0 = int(std::floor(a.y0f + 0.4999999999)), a.y1 = int(std::floor(a.y1f + 0.5000000001));
    }
    a.empty = a.x0 >= a.x1 || a.y0 >= a.y1;
    return a;
}

// The mode a call runs after the small-source fallbacks.
inline int effectiveMode(int interpolation, IppiSize src) {
    // The low 30 bits are the mode; the top two hold the edge flags.
    int mode = interpolation & 0x3FFFFFFF;
    const bool flagged = (interpolation & ~0x3FFFFFFF) != 0;
    // Only a bare 16 falls back, so Lanczos with an edge flag keeps its mode; a 9 x 5 source, for
    // example, runs mode 4.
    if (interpolation == 16 && (src.width < 6 || src.height < 6)) mode = 4;
    // This runs after the Lanczos rule, so a 3 x 3 source asked for 16 goes from 16 to 4 to 2;
    // with an edge flag no cubic falls back.
    if (!flagged && (src.width < 4 || src.height < 4) && mode >= 4 && mode <= 7) mode = 2;
    return mode;
}

// Source coordinate of the centre of destination pixel d. At factor 2 and shift 0, d 0 ... 3 give
// -0.25, 0.25, 0.75, 1.25.
inline double position(int d, double factor, double shift) { return (d + 0.5) * (1.0 / factor) - 0.5 + (-shift / factor); }

// Truncates the mapped centre less 1e-10, so a centre on a source pixel boundary takes the left
// pixel: at factor 0.5, d 0 gives 1 - 1e-10 and index 0, d 1 gives index 2. Truncation toward zero
// sends anything in (-1, 0) to 0, and the clamp covers the rest.
inline int nearestIndex(int d, double factor, double shift, int len) {
    const double v = (d + 0.5) * (1.0 / factor) - 1e-10 - shift / factor;
    return std::clamp(int(std::trunc(v)), 0, len - 1);
}

// The fraction is rounded to float before it is scaled to 14 bits and floored; position -0.25 has
// fraction 0.75 and weight 12288.
inline int linearWeight(double pos) {
    const float f = float(pos - std::floor(pos));
    return int(std::floor(double(f) * 16384.0 + 1e-7));
}

// A direction is clamped when pixel i or i + 1 lies outside the source; then only pixel i (read
// through the clamping at) is used there, with one 14-bit rounding. With both directions inside,
// the horizontal pass keeps 6 fraction bits (>> 8) and the vertical one removes 20. Trace: row {0,
// 100}, x 1: px 0.25, weights 12288 and 4096, one row so vertically clamped, (4096 * 100 + 8192)
// >> 14 = 25.
inline int linear(const Source& s, int x, int y, int c, double xf, double yf, double xs, double ys) {
    const double px = position(x, xf, xs), py = position(y, yf, ys);
    const int i = int(std::floor(px)), j = int(std::floor(py));
    const int w1 = linearWeight(px), w0 = 16384 - w1, u1 = linearWeight(py), u0 = 16384 - u1;
    const bool hClamped = i + 1 <= 0 || i >= s.width - 1, vClamped = j + 1 <= 0 || j >= s.height - 1;
    if (hClamped && vClamped) return s.at(i, j, c);
    if (vClamped) return (w0 * s.at(i, j, c) + w1 * s.at(i + 1, j, c) + 8192) >> 14;
    if (hClamped) return (u0 * s.at(i, j, c) + u1 * s.at(i, j + 1, c) + 8192) >> 14;
    const int h0 = (w0 * s.at(i, j, c) + w1 * s.at(i + 1, j, c) + 128) >> 8;
    const int h1 = (w0 * s.at(i, j + 1, c) + w1 * s.at(i + 1, j + 1, c) + 128) >> 8;
    return (h0 * u0 + h1 * u1 + 524288) >> 20;
}

// Piecewise cubic in t, which callers pass as a distance (t >= 0), zero from 2 on; the default
// cases are mode 7. Modes 4 and 6 are 1 at 0 and 0 at 1 and 2, so they reproduce the source at
// whole positions; mode 5 gives 2/3 at 0 and 1/6 at 1, mode 7 gives 5/6 and 1/12, so those two
// blur.
inline double cubicKernel(int mode, double t) {
    if (t >= 2) return 0;
    const double t2 = t * t, t3 = t2 * t;
    if (t < 1) {
        switch (mode) {
        case 4: return 0.5 * t3 - t2 - 0.5 * t + 1;
        case 5: return 0.5 * t3 - t2 + 2.0 / 3;
        case 6: return 1.5 * t3 - 2.5 * t2 + 1;
        default: return 0.95 * t3 - 1.7 * t2 + 5.0 / 6;
        }
    }
    switch (mode) {
    case 4: return -t3 / 6 + t2 - 11 * t / 6 + 1;
    case 5: return -t3 / 6 + t2 - 2 * t + 4.0 / 3;
    case 6: return -0.5 * t3 + 2.5 * t2 - 4 * t + 2;
    default: return -0.38333333333333336 * t3 + 2 * t2 - 3.4 * t + 1.8666666666666667;
    }
}

// Windowed sinc over three lobes; t 0 is answered directly because the formula would divide 0 by
// 0.
inline double lanczosKernel(double t) {
    if (t >= 3) return 0;
    if (t == 0) return 1;
    const double px = M_PI * t;
    return 3 * std::sin(px) * std::sin(px / 3) / (px * px);
}

// Weights of taps i - back ... for the fraction f.
inline std::vector<double> tapWeights(int mode, double f) {
    std::vector<double> w;
    if (mode == 16) {
        double sum = 0;
        for (int k = 0; k < 6; ++k) sum += lanczosKernel(std::fabs(-2 - f + k)), w.push_back(lanczosKernel(std::fabs(-2 - f + k)));
        for (double& v : w) v /= sum;
    } else {
        for (int k = 0; k < 4; ++k) w.push_back(cubicKernel(mode, std::fabs(-1 - f + k)));
    }
    return w;
}

// Rounds half up with a small bias, then clamps; trunc sends a small negative sum such as -0.7 to
// 0 before the clamp.
inline int storeFloat(double v) { return std::clamp(int(std::trunc(v + 0.5000001)), 0, 255); }

// Separable: each tap row is weighted horizontally, then the rows vertically, all in double, with
// out-of-image taps reading the edge pixel.
inline int taps(const Source& s, int mode, int x, int y, int c, double xf, double yf, double xs, double ys) {
    const double px = position(x, xf, xs), py = position(y, yf, ys);
    const int i = int(std::floor(px)), j = int(std::floor(py)), back = mode == 16 ? 2 : 1;
    const std::vector<double> wx = tapWeights(mode, px - i), wy = tapWeights(mode, py - j);
    double sum = 0;
    for (size_t b = 0; b < wy.size(); ++b) {
        double row = 0;
        for (size_t a = 0; a < wx.size(); ++a) row += wx[a] * s.at(i - back + int(a), j - back + int(b), c);
        sum += wy[b] * row;
    }
    return storeFloat(sum);
}

// Coverage of source pixel i by [a, b), the edge pixels extended to infinity.
inline double cover(double a, double b, int i, int len) {
    // With a -0.5, b 1.5 and len 10, pixel 0 gets 1.5 (its extension takes the part left of 0) and
    // pixel 1 gets 0.5.
    const double lo = i == 0 ? -1e300 : i, hi = i == len - 1 ? 1e300 : i + 1.0;
    return std::max(0.0, std::min(b, hi) - std::max(a, lo));
}

// Whole ratios (every preimage bound an integer): the exact average rounded half up;
// otherwise the coverage-weighted sum in double.
inline int super(const Source& s, int x, int y, int c, double xf, double yf, double xs, double ys, bool whole) {
    // [ax, bx) x [ay, by) is the preimage of destination pixel (x, y). In the whole case it is a
    // kx x ky block from (fx, fy), and (2 sum + n) / 2n with n = kx ky is sum / n rounded half up:
    // a 2 x 2 sum of 6 gives 16 / 8 = 2, a sum of 5 gives 14 / 8 = 1. Otherwise the
    // coverage-weighted sum times xf yf divides by the preimage area.
    const double ax = (x - xs) / xf, bx = (x + 1 - xs) / xf, ay = (y - ys) / yf, by = (y + 1 - ys) / yf;
    if (whole) {
        const long kx = std::lround(bx - ax), ky = std::lround(by - ay), fx = std::lround(ax), fy = std::lround(ay);
        long sum = 0;
        for (long r = fy; r < fy + ky; ++r)
            for (long q = fx; q < fx + kx; ++q) sum += s.at(int(std::clamp(q, -1L, long(s.width))), int(std::clamp(r, -1L, long(s.height))), c);
        return int((2 * sum + kx * ky) / (2 * kx * ky));
    }
    double sum = 0;
    for (int r = 0; r < s.height; ++r) {
        const double cy = cover(ay, by, r, s.height);
        if (cy == 0) continue;
        for (int q = 0; q < s.width; ++q) sum += cy * cover(ax, bx, q, s.width) * s.at(q, r, c);
    }
    return int(std::floor(sum * xf * yf + 0.5));
}

// interpolation carries the mode and the edge flags; the field order is the one the test tables
// initialise.
struct Call {
    IppiSize srcSize;
    IppiRect srcRoi, dstRoi;
    double xf, yf, xs, ys;
    int interpolation;
};

// The status of the call and, when it succeeds, its pixels written into dst (image origin,
// step, ch channels). `wholeRatio` picks the exact supersampling rule.
inline IppStatus resize(const Source& s, uint8_t* dst, int dstStep, const Call& k, bool wholeRatio = false) {
    // The mode comes through the fallbacks, while the flags are read from the value as given.
    const int mode = effectiveMode(k.interpolation, k.srcSize);
    const unsigned flags = unsigned(k.interpolation) & 0xC0000000u;
    const Area a = area(k.srcSize, k.srcRoi, k.dstRoi, k.xf, k.yf, k.xs, k.ys, flags != 0);
    // Nothing is written when the area is empty.
    if (a.empty) return ippStsNoOperation;
    // dst is the image origin, so area coordinates, which already include the destination ROI
    // offset, address it directly.
    auto px = [&](int x, int y) { return dst + std::ptrdiff_t(y) * dstStep + std::ptrdiff_t(x) * s.ch; };
    for (int y = a.y0; y < a.y1; ++y)
        for (int x = a.x0; x < a.x1; ++x)
            for (int c = 0; c < s.ch; ++c) {
                int v;
                // 1 is nearest, 2 linear, 8 supersampling; every other mode goes to taps.
                if (mode == 1) v = s.at(nearestIndex(x, k.xf, k.xs, s.width), nearestIndex(y, k.yf, k.ys, s.height), c);
                else if (mode == 2) v = linear(s, x, y, c, k.xf, k.yf, k.xs, k.ys);
                else if (mode == 8) v = super(s, x, y, c, k.xf, k.yf, k.xs, k.ys, wholeRatio);
                else v = taps(s, mode, x, y, c, k.xf, k.yf, k.xs, k.ys);
                px(x, y)[c] = uint8_t(v);
            }
    if (!flags) return ippStsNoErr;
    // 0x80000000 alone blends toward the value already in the destination; the other flag scales
    // the inner value, fading it toward 0.
    const bool smooth = flags == 0x80000000u;
    auto fracOf = [](double v) { return v - std::floor(v); };
    // Coverage of the partly covered column or row just outside the area: x0f 2.3 gives x0 3 and
    // cl 0.7 for column 2; x1f 7.4 gives x1 7 and cr 0.4 for column 7. A bound on an integer, as
    // when the destination ROI clips that side, gives 0, so no frame there.
    const double fl = fracOf(a.x0f), fr = fracOf(a.x1f), ft = fracOf(a.y0f), fb = fracOf(a.y1f);
    const float cl = fl > 1e-10 ? float(1 - fl) : 0.0f, cr = fr + 1e-10 < 1 ? float(fr) : 0.0f;
    const float ct = ft > 1e-10 ? float(1 - ft) : 0.0f, cb = fb + 1e-10 < 1 ? float(fb) : 0.0f;
    auto partial = [](float c) { return c > 0 && c < 1; };
    // Each frame pixel takes the computed pixel next to it inside the area; the volatile
    // temporaries round each step to float on its own, and t is rounded half up by truncation.
    auto frame = [&](int x, int y, int ix, int iy, float cov) {
        for (int c = 0; c < s.ch; ++c) {
            const volatile float inner = px(ix, iy)[c], old = px(x, y)[c];
            volatile float diff = inner - old, scaled = diff * cov, v = smooth ? old + scaled : inner * cov;
            volatile float t = v + 0.5000001f;
            px(x, y)[c] = uint8_t(std::clamp(int(t), 0, 255));
        }
    };
    // Top and bottom rows come first, their corners weighted by the product of both coverages,
    // then the left and right columns along the area's rows. Every read is an area pixel, which no
    // frame write touches.
    for (int side = 0; side < 2; ++side) {
        const float cv = side == 0 ? ct : cb;
        if (!partial(cv)) continue;
        const int y = side == 0 ? a.y0 - 1 : a.y1, iy = side == 0 ? a.y0 : a.y1 - 1;
        if (partial(cl)) frame(a.x0 - 1, y, a.x0, iy, cl * cv);
        for (int x = a.x0; x < a.x1; ++x) frame(x, y, x, iy, cv);
        if (partial(cr)) frame(a.x1, y, a.x1 - 1, iy, cr * cv);
    }
    if (partial(cl))
        for (int y = a.y0; y < a.y1; ++y) frame(a.x0 - 1, y, a.x0, y, cl);
    if (partial(cr))
        for (int y = a.y0; y < a.y1; ++y) frame(a.x1, y, a.x1 - 1, y, cr);
    return ippStsNoErr;
}

} // namespace resizeref

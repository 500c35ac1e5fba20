/*
 * Computes in double precision which destination pixels a resize call writes and, per destination
 * column or row, the source pixel and fraction, the interpolation weights, the supersampling span
 * and the edge coverage. ip_resize_area runs first and fixes the area. The kernels then call the
 * position and weight functions with coordinates from that area.
 */
#include "primitives/resize/resize_geometry.h"

#include <array>
#include <climits>
#include <cmath>

namespace {

// Far outside any image, and every tap index around it still fits an int.
constexpr double kIndexLimit = double(1 << 29);

// One axis of the area. The comparisons are written so that a NaN bound falls back to the
// destination ROI's edge instead of reaching an integer conversion.
bool area_axis(double roiStart, double roiLen, double factor, double shift, double dstStart, double dstLen, bool edge,
               double* f0, double* f1, int* i0, int* i1) {
    // Maps the ROI's ends into destination coordinates and clips them to the destination ROI:
    // start 0, length 10, factor 2, shift 0.3 and destination [0, 30) give a 0.3 and b 20.3.
    double a = roiStart * factor + shift;
    double b = (roiStart + roiLen) * factor + shift;
    const double dstEnd = dstStart + dstLen;
    a = a > dstStart ? a : dstStart;
    b = b < dstEnd ? b : dstEnd;
    *f0 = a;
    *f1 = b;
    *i0 = *i1 = 0;
    if (!(a < b)) return false;
    // For that example, edge gives [1, 20), only the wholly covered pixels. Otherwise the result
    // is [0, 20), since pixel 0's centre 0.5 lies past 0.3. The small offsets let a bound within
    // about 1e-10 count as on the edge or centre.
    const double p0 = edge ? std::ceil(a - 1e-10) : std::floor(a + 0.4999999999);
    double p1 = edge ? std::floor(b + 1e-10) : std::floor(b + 0.5000000001);
    if (p1 > double(INT_MAX)) p1 = double(INT_MAX);
    if (!(p0 < p1)) return false;
    *i0 = int(p0);
    *i1 = int(p1);
    return true;
}

double clamp_index(double v, double hi) { return v >= 0.0 ? (v <= hi ? v : hi) : 0.0; }

// t is the distance from the tap, with zero weight from 2 on. At t = 0, modes 4 and 6 give 1, mode
// 5 gives 2/3 and mode 7 gives 5/6; the default branch serves mode 7.
float cubic_kernel(int mode, float t) {
    if (t >= 2.0f) return 0.0f;
    const float t2 = t * t, t3 = t2 * t;
    if (t < 1.0f) {
        switch (mode) {
        case 4: return 0.5f * t3 - t2 - 0.5f * t + 1.0f;
        case 5: return 0.5f * t3 - t2 + 2.0f / 3.0f;
        case 6: return 1.5f * t3 - 2.5f * t2 + 1.0f;
        default: return 0.95f * t3 - 1.7f * t2 + 5.0f / 6.0f;
        }
    }
    switch (mode) {
    case 4: return -t3 / 6.0f + t2 - 11.0f * t / 6.0f + 1.0f;
    case 5: return -t3 / 6.0f + t2 - 2.0f * t + 4.0f / 3.0f;
    case 6: return -0.5f * t3 + 2.5f * t2 - 4.0f * t + 2.0f;
    default: return float(-0.38333333333333336) * t3 + 2.0f * t2 - 3.4f * t + float(1.8666666666666667);
    }
}

// L(n / 100) for n = 0 ... 300.
std::array<float, 301> lanczos_table() {
    std::array<float, 301> t{};
    const double pi = 3.14159265358979323846;
    t[0] = 1.0f;
    for (int n = 1; n < 300; ++n) {
        const double x = n / 100.0, px = pi * x;
        t[size_t(n)] = float(3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px));
    }
    t[300] = 0.0f;
    return t;
}

} // namespace

bool ip_resize_area(IppiSize src, IppiRect srcRoi, IppiRect dstRoi, double xFactor, double yFactor, double xShift,
                    double yShift, bool edge, IpResizeArea* area) {
    const double ws = std::fmin(double(src.width) - srcRoi.x, double(srcRoi.width));
    const double hs = std::fmin(double(src.height) - srcRoi.y, double(srcRoi.height));
    const bool x = area_axis(srcRoi.x, ws, xFactor, xShift, dstRoi.x, dstRoi.width, edge, &area->x0f, &area->x1f,
                             &area->x0, &area->x1);
    const bool y = area_axis(srcRoi.y, hs, yFactor, yShift, dstRoi.y, dstRoi.height, edge, &area->y0f, &area->y1f,
                             &area->y0, &area->y1);
    return x && y;
}

void ip_resize_nearest_index(int d0, int n, double factor, double shift, int srcLen, int* index) {
    const double inv = 1.0 / factor, sh = shift / factor;
    for (int k = 0; k < n; ++k) {
        // Source coordinate of the destination pixel's centre, nudged down so a centre exactly on
        // a boundary picks the lower pixel: factor 2 maps d = 1 to 0.75 (index 0). NaN fails v > 0
        // and gives 0.
        const double v = (double(d0) + k + 0.5) * inv - 1e-10 - sh;
        // Truncation toward zero, then into the image.
        index[k] = v > 0.0 ? (v < double(srcLen) ? int(v) : srcLen - 1) : 0;
    }
}

void ip_resize_position(int d0, int n, double factor, double shift, int* index, float* frac) {
    const double inv = 1.0 / factor, nsh = -shift / factor;
    for (int k = 0; k < n; ++k) {
        // Centre to centre: factor 2 and shift 0 map d = 0 to -0.25, giving index -1 and frac
        // 0.75, so the first tap lies left of the image.
        const double xs = (double(d0) + k + 0.5) * inv - 0.5 + nsh;
        const double fl = std::floor(xs);
        if (!(fl == fl)) {
            index[k] = -int(kIndexLimit);
            frac[k] = 0.0f;
            continue;
        }
        frac[k] = float(xs - fl);
        index[k] = fl < -kIndexLimit ? -int(kIndexLimit) : fl > kIndexLimit ? int(kIndexLimit) : int(fl);
    }
}

// frac is scaled to 14 bits and floored, with 1e-7 absorbing float error just below a whole step:
// frac 0.75 gives 12288.
int ip_resize_linear_weight(float frac) { return int(std::floor(double(frac) * 16384.0 + 1e-7)); }

// Taps lie at distances 1 + frac, frac, 1 - frac and 2 - frac. At frac 0, mode 5 gives 1/6, 2/3,
// 1/6 and 0, which sum to 1.
void ip_resize_cubic_weights(int mode, float frac, float* w) {
    w[0] = cubic_kernel(mode, std::fabs(-1.0f - frac));
    w[1] = cubic_kernel(mode, std::fabs(-frac));
    w[2] = cubic_kernel(mode, std::fabs(1.0f - frac));
    w[3] = cubic_kernel(mode, std::fabs(2.0f - frac));
}

void ip_resize_lanczos_weights(float frac, float* w) {
    static const std::array<float, 301> table = lanczos_table();
    float sum = 0.0f;
    for (int k = 0; k < 6; ++k) {
        // The table is read with linear interpolation between its 0.01 steps, and distances of 3
        // or more weigh 0.
        const float t = std::fabs(-2.0f - frac + float(k));
        float v = 0.0f;
        if (t < 3.0f) {
            const float p = t * 100.0f;
            const int n = int(p);
            if (n < 300) v = table[size_t(n)] + (table[size_t(n) + 1] - table[size_t(n)]) * (p - float(n));
        }
        w[k] = v;
        sum += v;
    }
    for (int k = 0; k < 6; ++k) w[k] /= sum;
}

bool ip_resize_whole_ratio(double factor, double shift, int* k, int* offset) {
    const double r = 1.0 / factor, kr = std::floor(r + 0.5);
    // For example, factor 0.25 gives k 4, and shift -0.5 then gives offset -2, so pixel 0 starts
    // at source pixel 2. A ratio below 2, above 2048, off a whole number, or NaN fails.
    if (!(kr >= 2.0 && kr <= 2048.0) || std::fabs(r - kr) > 1e-9 * kr) return false;
    const double o = shift * kr, orr = std::floor(o + 0.5);
    if (!(std::fabs(o - orr) <= 1e-7) || std::fabs(orr) > kIndexLimit) return false;
    *k = int(kr);
    *offset = int(orr);
    return true;
}

void ip_resize_span(int d, double factor, double shift, int srcLen, IpResizeSpan* span) {
    // Source interval under pixel d: factor 0.4, shift 0 and d = 1 give [2.5, 5). Then lo 2 is
    // weighted 0.5, and pixels 3 and 4 are weighted 1 each, for a total of 2.5 = 1 / factor.
    const double a = (double(d) - shift) / factor, b = (double(d) + 1.0 - shift) / factor;
    const double last = double(srcLen - 1);
    const double lo = clamp_index(std::floor(a), last), hi = clamp_index(std::ceil(b) - 1.0, last);
    span->lo = int(lo);
    span->hi = int(hi);
    if (span->lo >= span->hi) {
        span->hi = span->lo;
        span->wlo = span->whi = float(b - a);
    } else {
        span->wlo = float(lo + 1.0 - a);
        span->whi = float(b - hi);
    }
}

float ip_resize_area_scale(double xFactor, double yFactor) { return float(xFactor * yFactor); }

// For example, x0f 0.3 leaves 0.7 of its pixel covered, while a bound within 1e-10 of a whole
// number gives 0.
float ip_resize_cover_before(double f0) {
    const double frac = f0 - std::floor(f0);
    return frac > 1e-10 ? float(1.0 - frac) : 0.0f;
}

float ip_resize_cover_after(double f1) {
    const double frac = f1 - std::floor(f1);
    return frac + 1e-10 < 1.0 ? float(frac) : 0.0f;
}

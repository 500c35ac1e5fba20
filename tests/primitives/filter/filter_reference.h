// Plain references of the filter family, written from the definitions: pixel by pixel, no running
// sums. Shared by the unit tests and the fuzz target. Sources are read through accessors
// `at(x, y, c)` relative to the region's first pixel, so any layout (negative steps included) works.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "ImageProcessor/primitives.h"

namespace filtref {

// A value rounded to its type through memory: on x87 an expression keeps extended precision until
// it is stored, and the filters define every operation in single or double precision.
inline float asFloat(float v) {
    volatile float f = v;
    return f;
}
inline double asDouble(double v) {
    volatile double d = v;
    return d;
}

// The box filter's fixed-point rule, derived from 1/N: mean = (sum x mul) >> shift.
struct Scale {
    uint32_t mul;
    int shift;
};
inline Scale scaleFor(int cells) {
    const float r = asFloat(1.0f / float(cells));
    if (r == 1.0f) return {256, 8};
    uint32_t t = uint32_t(asDouble(double(r) * 4294967295.0));
    int k = 0;
    while (k < 24 && !(t & 0x80000000u)) {
        t <<= 1;
        ++k;
    }
    return {(t >> 20) + 1, k + 12};
}

// The mean of `cells` samples summing to `sum`. Above 8100 cells the filter keeps its running sums
// in single precision; they are exact while every partial sum stays below 2^24, which holds for
// every mask the tests and the fuzz target use.
inline uint8_t meanOf(uint32_t sum, int64_t cells) {
    if (cells > 8100) {
        const float r = asFloat(1.0f / float(cells));
        const float scaled = asFloat(float(sum) * r);
        return uint8_t(int(asFloat(scaled + 0.000009f)));
    }
    const Scale s = scaleFor(int(cells));
    return uint8_t((sum * s.mul) >> s.shift);
}

template <class At>
uint8_t boxMean(At at, IppiSize mask, IppiPoint anchor, int x, int y, int c) {
    uint32_t sum = 0;
    for (int j = 0; j < mask.height; ++j)
        for (int i = 0; i < mask.width; ++i) sum += at(x - anchor.x + i, y - anchor.y + j, c);
    return meanOf(sum, int64_t(mask.width) * mask.height);
}

template <class At>
uint8_t windowMax(At at, IppiSize mask, IppiPoint anchor, int x, int y, int c) {
    int m = 0;
    for (int j = 0; j < mask.height; ++j)
        for (int i = 0; i < mask.width; ++i) {
            const int v = at(x - anchor.x + i, y - anchor.y + j, c);
            if (v > m) m = v;
        }
    return uint8_t(m);
}

// The Sobel sums of pixel (x, y); mask 33 or 55. Horizontal: rows below minus rows above;
// vertical: left columns minus right columns.
template <class At>
int sobel(At at, bool horizontal, int mask, int x, int y) {
    auto p = [&](int i, int j) { return int(at(i, j, 0)); };
    if (mask == 33) {
        if (horizontal) {
            auto t = [&](int j) { return p(x - 1, j) + 2 * p(x, j) + p(x + 1, j); };
            return t(y + 1) - t(y - 1);
        }
        auto d = [&](int j) { return p(x - 1, j) - p(x + 1, j); };
        return d(y - 1) + 2 * d(y) + d(y + 1);
    }
    if (horizontal) {
        auto t5 = [&](int j) { return p(x - 2, j) + 4 * p(x - 1, j) + 6 * p(x, j) + 4 * p(x + 1, j) + p(x + 2, j); };
        return t5(y + 2) - t5(y - 2) + 2 * (t5(y + 1) - t5(y - 1));
    }
    auto d5 = [&](int j) { return p(x - 2, j) - p(x + 2, j) + 2 * (p(x - 1, j) - p(x + 1, j)); };
    return d5(y - 2) + 4 * d5(y - 1) + 6 * d5(y) + 4 * d5(y + 1) + d5(y + 2);
}

// The Canny buffer size for a region.
inline int64_t cannySize(int64_t w, int64_t h) {
    const bool narrow = w + 2 < 65535 && h + 2 < 65535;
    return (narrow ? 5 * w + 10 : 9 * w + 18) * (h + 2) + 16 * w + 160;
}

// Canny's edges (w x h bytes, 0 or 255) from derivative accessors dx(x, y) and dy(x, y): the
// candidates by magnitude, direction class and the tie rules, then every candidate 8-connected
// to a seed through candidates (the order of the filter's stack does not change that set).
template <class Dx, class Dy>
std::vector<uint8_t> canny(Dx dx, Dy dy, int w, int h, float low, float high) {
    const int lowInt = low < 65536.0f ? int(low) : 65536;
    std::vector<int> mag(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int m = std::abs(int(dx(x, y))) + std::abs(int(dy(x, y)));
            mag[size_t(y) * w + x] = m > lowInt ? m : 0;
        }
    auto m = [&](int x, int y) { return x < 0 || y < 0 || x >= w || y >= h ? 0 : mag[size_t(y) * w + x]; };
    std::vector<uint8_t> cand(mag.size()), out(mag.size());
    std::vector<std::pair<int, int>> todo;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int v = m(x, y), gx = dx(x, y), gy = dy(x, y);
            if (v == 0) continue;
            const int ax = std::abs(gx), ay = std::abs(gy);
            const float t1 = asFloat(float(asDouble(double(ax) * 0.41421356237309503)));
            const float t2 = asFloat(float(asDouble(double(ax) * 2.414213562373095)));
            int before, after;
            bool axis = true;
            if (float(ay) > t2) before = m(x, y - 1), after = m(x, y + 1);
            else if (t1 > float(ay)) before = m(x - 1, y), after = m(x + 1, y);
            else if ((gx < 0) != (gy < 0)) before = m(x + 1, y - 1), after = m(x - 1, y + 1), axis = false;
            else before = m(x - 1, y - 1), after = m(x + 1, y + 1), axis = false;
            if (!(v > before && (v > after || (v == after && axis)))) continue;
            cand[size_t(y) * w + x] = 1;
            if (float(v) > high) todo.push_back({x, y});
        }
    while (!todo.empty()) {
        const auto [x, y] = todo.back();
        todo.pop_back();
        if (out[size_t(y) * w + x]) continue;
        out[size_t(y) * w + x] = 255;
        for (int j = -1; j <= 1; ++j)
            for (int i = -1; i <= 1; ++i)
                if (x + i >= 0 && y + j >= 0 && x + i < w && y + j < h && cand[size_t(y + j) * w + x + i])
                    todo.push_back({x + i, y + j});
    }
    return out;
}

} // namespace filtref

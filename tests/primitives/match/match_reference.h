// Plain references of the match family: scores in double precision by brute force, and the
// statistics by a row-major scan.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ImageProcessor/primitives.h"

namespace matchref {

enum class Score { Norm, NormLevel, SqrDistance };

// The score of the template placed at (x, y), from exact sums and the formulas with their floors.
inline double score(Score kind, const uint8_t* src, int srcStep, const uint8_t* tpl, int tplStep, IppiSize t, int x,
                    int y) {
    double p = 0, ss = 0, qs = 0, st = 0, qt = 0;
    for (int j = 0; j < t.height; ++j)
        for (int i = 0; i < t.width; ++i) {
            const double s = src[std::ptrdiff_t(y + j) * srcStep + x + i], v = tpl[std::ptrdiff_t(j) * tplStep + i];
            p += s * v, ss += s, qs += s * s, st += v, qt += v * v;
        }
    const double n = double(t.width) * t.height;
    auto root = [](double v) { return std::sqrt(v < 1 ? 1 : v); };
    switch (kind) {
    case Score::Norm: return p / (root(qs) * root(qt));
    case Score::NormLevel: return (p - st / n * ss) / (root(qs - ss * ss / n) * root(qt - st * st / n));
    case Score::SqrDistance: return (qs - 2 * p + qt) / (root(qs) * root(qt));
    }
    return 0;
}

// Channel `off` of `ch`-byte pixels scanned in row-major order from 255 and 0 at (0, 0), a value
// taken only when strictly beyond: the first occurrence of each extreme.
struct Extremes {
    uint8_t lo = 255, hi = 0;
    IppiPoint loAt{0, 0}, hiAt{0, 0};
};

inline Extremes extremes(const uint8_t* src, int step, IppiSize roi, int ch, int off) {
    Extremes e;
    for (int y = 0; y < roi.height; ++y)
        for (int x = 0; x < roi.width; ++x) {
            const uint8_t v = src[std::ptrdiff_t(y) * step + x * ch + off];
            if (v < e.lo) e.lo = v, e.loAt = {x, y};
            if (v > e.hi) e.hi = v, e.hiAt = {x, y};
        }
    return e;
}

// The float extreme by a left-to-right, top-to-bottom scan from the first pixel.
struct FloatExtreme {
    float value;
    int x, y;
};

inline FloatExtreme floatExtreme(const float* src, int step, IppiSize roi, bool max) {
    auto at = [&](int x, int y) {
        float v;
        std::memcpy(&v, reinterpret_cast<const uint8_t*>(src) + std::ptrdiff_t(y) * step + x * 4, 4);
        return v;
    };
    FloatExtreme e{at(0, 0), 0, 0};
    for (int y = 0; y < roi.height; ++y)
        for (int x = 0; x < roi.width; ++x) {
            const float v = at(x, y);
            if (max ? v > e.value : v < e.value) e = {v, x, y};
        }
    return e;
}

} // namespace matchref

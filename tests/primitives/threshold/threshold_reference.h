// Plain references for the threshold family, written from the formulas.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace thrref {

enum class Kind { Greater, Less, Band };

inline uint8_t threshold(Kind kind, uint8_t s, uint8_t lt, uint8_t vlt, uint8_t gt, uint8_t vgt) {
    switch (kind) {
    case Kind::Greater: return s > gt ? vgt : s;
    case Kind::Less: return s < lt ? vlt : s;
    default: return s > gt ? vgt : (s < lt ? vlt : s);
    }
}

// Bin centres as weights, single-precision epsilon skips, strict improvement only.
inline int otsu(const uint8_t* src, std::ptrdiff_t step, int width, int height) {
    double h[256] = {};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) h[src[y * step + x]] += 1.0;
    double n = 0, sum = 0;
    for (int i = 0; i < 256; ++i) {
        n += h[i];
        sum += h[i] * (i + 0.5);
    }
    const double eps = 1.1920928955078125e-07, oneMinusEps = 0.9999998807907104;
    const double inv = float(int64_t(n)) > eps ? 1.0 / n : 0.0;
    const double mu = sum * inv;
    double w = 0, m = 0, best = 0, t = 0;
    for (int i = 0; i < 256; ++i) {
        const double s = m * w;
        const double p = h[i] * inv;
        w += p;
        const double w2 = 1.0 - w;
        if (std::min(w, w2) < eps || std::max(w, w2) > oneMinusEps) continue;
        m = (s + p * (i + 0.5)) / w;
        const double m2 = (mu - w * m) / w2;
        const double sigma = w2 * w * ((m - m2) * (m - m2));
        if (sigma > best) {
            t = i + 0.5;
            best = sigma;
        }
    }
    return int(t);
}

inline int clampTo(long long v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : int(v)); }

// The look-up table as the rules build it from n >= 2 levels and values; -1 would mark an entry
// no rule wrote.
inline std::vector<int> lutTable(const int32_t* L, const int32_t* V, int n) {
    std::vector<int> t(256, -1);
    for (int i = 0; i < 256; ++i)
        if (i < L[0]) t[size_t(i)] = i;
    for (int k = 0; k + 1 < n; ++k) {
        if (L[k + 1] <= L[k]) continue;
        const int a = clampTo(L[k], 0, 255), b = clampTo(L[k + 1], 0, 256);
        if (b - a == 1) {
            t[size_t(a)] = clampTo(V[k], 0, 255);
            continue;
        }
        const double slope = double(int64_t(V[k + 1]) - V[k]) / double(int64_t(L[k + 1]) - L[k]);
        const double intercept = V[k] + 0.5 - L[k] * slope;
        for (int i = a; i < b; ++i) t[size_t(i)] = clampTo((long long)std::trunc(i * slope + intercept), 0, 255);
    }
    for (int i = 0; i < 256; ++i)
        if (i >= L[n - 1]) t[size_t(i)] = i;
    return t;
}

// The ramp's value at position u (x, y or x * y by the axis).
inline uint8_t ramp(long long u, float offset, float slope) {
    const float f = float(u) * slope + offset;
    if (f >= 254.5f) return 255;
    if (f < 0.0f) return 0;
    if (std::isnan(f)) return 0; // not defined by the rules; every build must agree on it
    return uint8_t(int(f + 0.5f));
}

// x * y / 255 as the compositing rules round it.
inline int alphaMul(int x, int y) { return (x * y + ((x * y) >> 8) + 1) >> 8; }

// Colour channel of operation `op` (0 ... 11) from colours a, b and alphas aa, ab; the value
// before it is stored, so a caller can see that no sum exceeds 255.
inline int alphaCompColour(int op, int a, int aa, int b, int ab) {
    const auto m = alphaMul;
    const auto sat = [](int x) { return x < 255 ? x : 255; };
    switch (op) {
    case 0: return m(a, aa) + m(255 - aa, m(b, ab));
    case 1: return m(m(a, aa), ab);
    case 2: return m(255 - ab, m(a, aa));
    case 3: return m(255 - aa, m(b, ab)) + m(m(a, aa), ab);
    case 4: return m(255 - aa, m(b, ab)) + m(255 - ab, m(a, aa));
    case 5: return sat(m(a, aa) + m(b, ab));
    case 6: return sat(a + m(255 - aa, b));
    case 7: return m(a, ab);
    case 8: return m(255 - ab, a);
    case 9: return sat(m(255 - aa, b) + m(a, ab));
    case 10: return sat(m(255 - aa, b) + m(255 - ab, a));
    default: return sat(a + b);
    }
}

inline int alphaCompAlpha(int op, int aa, int ab) {
    const auto m = alphaMul;
    switch (op % 6) {
    case 0: return aa + m(255 - aa, ab);
    case 1: return m(ab, aa);
    case 2: return m(255 - ab, aa);
    case 3: return ab;
    case 4: return m(255 - ab, aa) + m(255 - aa, ab);
    default: return std::min(aa + ab, 255);
    }
}

} // namespace thrref

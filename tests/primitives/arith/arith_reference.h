// Plain references for the arith family, written from the formulas.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace arithref {

// From the scale-factor rules: v = a + b (Add) or b - a (Sub); beyond 9 (Add) or 8 (Sub) the
// region is cleared; 0 saturates; positive factors round to nearest even; -1 ... -7 multiply and
// saturate; below -7 any positive v saturates.
inline int addSubSfs(bool sub, int a, int b, int sf) {
    if (sf > (sub ? 8 : 9)) return 0;
    const int v = sub ? std::max(b - a, 0) : a + b;
    if (sf == 0) return std::min(v, 255);
    if (sf > 0) {
        const int q = v >> sf, rem = v - (q << sf), half = 1 << (sf - 1);
        return rem > half || (rem == half && (q & 1)) ? q + 1 : q;
    }
    if (sf < -7) return v > 0 ? 255 : 0;
    return std::min(v * (1 << -sf), 255);
}

// The product scaled by 1/255 exactly as defined (not exact rounding: 1 x 128 gives 0).
inline uint8_t mulScale(int s, int c) {
    const int p = s * c;
    return uint8_t((p + (p >> 8) + 1) >> 8);
}

// Nearest with ties to even of an offset value t, as the definitions spell it: truncate t, step
// back from an odd result that t equals exactly; out-of-range values clamp and NaN gives 0.
inline int roundOffsetTiesEven(float t) {
    if (std::isnan(t) || t < 0.0f) return 0;
    if (t >= 256.0f) return 255;
    int r = int(t);
    if (r % 2 == 1 && float(r) == t) --r;
    return std::min(r, 255);
}

// 32f to 8u under round mode 0 (toward zero), 1 (nearest even) or any other (nearest, ties up).
inline int convert32f8u(float v, int mode) {
    if (std::isnan(v)) return 0;
    if (v >= 255.0f) return 255;
    if (v <= 0.0f) return 0;
    if (mode == 0) return int(v);
    if (mode == 1) return roundOffsetTiesEven(v + 0.5f);
    return int(v + 0.5f);
}

inline int scale32f8u(float v, float vMin, float vMax) {
    if (v >= vMax) return 255;
    if (v <= vMin) return 0;
    const float k = 255.0f / (vMax - vMin);
    const float offset = 0.5f + (-k) * vMin;
    return roundOffsetTiesEven(v * k + offset);
}

inline int scale16u8u(int s, bool accurate) {
    if (accurate) return roundOffsetTiesEven(float(s) * 0.0038910506f + 0.5f);
    const uint32_t x = uint32_t(s) - 32768u;
    const uint32_t y = (x - (x >> 8)) >> 8;
    return int((y - 128u) & 0xFFu);
}

} // namespace arithref

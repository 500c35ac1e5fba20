// Plain per-pixel references for the colour conversions, written from the formulas:
// integer arithmetic where the formulas are integer, single precision evaluated left to right
// elsewhere, double where the formulas say so. No tables except the two L* lightness tables,
// built here from their definition.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ImageProcessor/primitives.h"

namespace colorref {

inline int clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }
inline int max3(int a, int b, int c) { return std::max(a, std::max(b, c)); }
inline int min3(int a, int b, int c) { return std::min(a, std::min(b, c)); }

inline void rgbToYuv(const uint8_t* s, uint8_t* d) {
    int R = s[0], G = s[1], B = s[2];
    // The three weights add up to 65536, so a grey input of value g gives S = g * 65536 and Y = g
    // exactly; for red (255,0,0), S = 4996725 and Y = 76.
    int S = 19595 * R + 38470 * G + 7471 * B;
    int dB = (B * 65536 - S + 32767) >> 16;
    int dR = (R * 65536 - S + 32767) >> 16;
    d[0] = uint8_t(S >> 16);
    // U is not clamped, but V is. For red, dR = 179 and (179 * 57475 >> 16) + 128 = 284, which
    // clamps to 255.
    d[1] = uint8_t(((dB * 32244) >> 16) + 128);
    d[2] = uint8_t(clamp255(((dR * 57475) >> 16) + 128));
}

inline void yuvToRgb(int Y, int U, int V, uint8_t* d) {
    // Y is scaled up by 2^16 so the chroma products can be added in the same fixed-point scale
    // before the shift back down. Out-of-range results clamp to 0..255.
    int y = Y * 65536, u = U - 128, v = V - 128;
    d[0] = uint8_t(clamp255((y + 74711 * v) >> 16));
    d[1] = uint8_t(clamp255((y - 25821 * u - 38076 * v) >> 16));
    d[2] = uint8_t(clamp255((y + 133169 * u) >> 16));
}
inline void yuvToRgb(const uint8_t* s, uint8_t* d) { yuvToRgb(s[0], s[1], s[2], d); }

// One row of packed 4:2:2 from the formulas, with the odd-width and width-1 rules.
inline void yuv422Row(const uint8_t* s, uint8_t* d, int width) {
    for (int x = 0; x < width; ++x) {
        // The layout is Y at byte 2x. Each pixel pair shares U at 4*pair+1 and V at 4*pair+3.
        int pair = x / 2, y = s[2 * x], u, v;
        if (width == 1) {
            u = v = s[1];
        } else if (x == width - 1 && width % 2 == 1) {
            u = s[2 * x + 1];
            v = s[4 * pair - 1];
        } else {
            u = s[4 * pair + 1];
            v = s[4 * pair + 3];
        }
        yuvToRgb(y, u, v, d + 3 * x);
    }
}

// The weights add up to 4096, so a grey input comes back unchanged. Adding 2048 rounds to nearest
// before the 12-bit shift.
inline void rgbToGray(const uint8_t* s, uint8_t* d) { d[0] = uint8_t((1225 * s[0] + 2404 * s[1] + 467 * s[2] + 2048) >> 12); }

inline void rgbToHls(const uint8_t* s, uint8_t* d) {
    int R = s[0], G = s[1], B = s[2];
    int mx = max3(R, G, B), mn = min3(R, G, B);
    float sum = float(mn + mx);
    float l = 0.5f * sum;
    float h = 0.0f, sat = 0.0f;
    if (mx != mn) {
        float dd = float(mx - mn);
        // The lightness l is on a 0..255 scale, so 127.5 is the midpoint. Red gives l = 127.5 and
        // sat = 255/255 = 1, which becomes 255.
        if (l <= 127.5f) sat = dd / sum;
        else sat = dd / (510.0f - sum);
        // R is tested first, so a tie for the maximum counts as R. The middle branch is reached
        // only when B is the maximum.
        if (R == mx) h = float((G - B) * 60) / dd;
        else if (G != mx) h = float((R - G) * 60) / dd + 240.0f;
        else h = float((B - R) * 60) / dd + 120.0f;
        if (h < 0.0f) h = 360.0f + h;
    }
    // Hue is in degrees from 0 to 360 and is rescaled to 0..255. All values here are non-negative,
    // so adding 0.5 and truncating rounds half up.
    float hs = h * 255.0f;
    hs = hs / 360.0f;
    d[0] = uint8_t(int(std::trunc(hs + 0.5f)));
    d[1] = uint8_t(int(std::trunc(l + 0.5f)));
    float ss = sat * 255.0f;
    d[2] = uint8_t(int(std::trunc(ss + 0.5f)));
}

// The channel is piecewise linear in the angle a: it rises from m1 to m2 over 0..60, holds m2 up
// to 180, falls back over 180..240, and stays at m1 after that.
inline float hlsValue(float m1, float m2, float a) {
    if (a < 60.0f) {
        float x = (m2 - m1) * a;
        return x / 60.0f + m1;
    }
    if (a < 180.0f) return m2;
    if (a < 240.0f) {
        float x = (m2 - m1) * (240.0f - a);
        return x / 60.0f + m1;
    }
    return m1;
}

inline void hlsToRgb(const uint8_t* s, uint8_t* d) {
    float h = float(s[0] * 360) / 255.0f, l = float(s[1]) / 255.0f, sat = float(s[2]) / 255.0f;
    float c[3];
    if (sat == 0.0f) {
        c[0] = c[1] = c[2] = l;
    } else {
        float m2;
        if (l <= 0.5f) m2 = (1.0f + sat) * l;
        else m2 = (l + sat) - l * sat;
        float m1 = 2.0f * l - m2;
        // Red is read 120 degrees ahead of the hue and blue 120 behind, each wrapped into 0..360.
        // For (0,128,255), m2 = 1 and m1 ≈ 0.0039, which gives (255,1,1).
        float ar = h + 120.0f;
        if (ar > 360.0f) ar = ar - 360.0f;
        float ab = h - 120.0f;
        if (ab < 0.0f) ab = ab + 360.0f;
        c[0] = hlsValue(m1, m2, ar);
        c[1] = hlsValue(m1, m2, h);
        c[2] = hlsValue(m1, m2, ab);
    }
    for (int k = 0; k < 3; ++k) d[k] = uint8_t(int(std::trunc(c[k] * 255.0f + 0.5f)));
}

inline void rgbToHsv(const uint8_t* s, uint8_t* d) {
    int R = s[0], G = s[1], B = s[2];
    int mx = max3(R, G, B), mn = min3(R, G, B);
    int H = 0, S = 0;
    // Black (mx 0) and greys (mx == mn) skip the hue and saturation step and keep H = S = 0.
    if (mx != 0 && mx != mn) {
        int dd = mx - mn;
        float k = 1.0f / float(dd);
        float q = float(dd) / float(mx);
        S = int(std::trunc(q * 255.0f + 0.5f));
        float cr = float(mx - R) * k;
        float h;
        // Each sector is 255/6 units of H. A negative result, from R being the maximum with B > G,
        // wraps by adding 255.
        if (B == mx) h = (4.0f - cr) + float(mx - G) * k;
        else if (G == mx) h = (2.0f + cr) - float(mx - B) * k;
        else h = float(G - B) * k;
        float hh = h * 255.0f;
        hh = hh / 6.0f;
        if (hh < 0.0f) hh = 255.0f + hh;
        H = int(std::trunc(hh + 0.5f));
    }
    d[0] = uint8_t(H);
    d[1] = uint8_t(S);
    d[2] = uint8_t(mx);
}

inline void hsvToRgb(const uint8_t* s, uint8_t* d) {
    int H = s[0], S = s[1], V = s[2];
    float v = float(V);
    if (S == 0) {
        d[0] = d[1] = d[2] = uint8_t(int(std::trunc(0.5f + v)));
        return;
    }
    float sat = float(S) / 255.0f;
    float h = 0.0f;
    // H = 255 leaves h at 0, so it gives the same colour as H = 0. Otherwise h lies in [0,6), and
    // i picks one of the six rows below.
    if (H < 255) {
        h = float(H * 360) / 255.0f;
        h = h / 60.0f;
    }
    double i = std::floor(double(h));
    float f = float(double(h) - i);
    float p = (1.0f - sat) * v, q = (1.0f - sat * f) * v, t = (1.0f - sat * (1.0f - f)) * v;
    float rgb[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    for (int k = 0; k < 3; ++k) d[k] = uint8_t(int(std::trunc(0.5f + rgb[int(i)][k])));
}

// t1 holds L* * 2.55 rounded, indexed by integer Y from 0 to 255. t4 holds four times that,
// indexed by quarter steps of Y below 32, which gives finer resolution where L* is steep.
struct Lightness {
    int t1[256];
    int t4[128];
    Lightness() {
        auto lstar = [](double y) { return y > 0.008856 ? 116.0 * std::pow(y, 1.0 / 3.0) - 16.0 : 903.3 * y; };
        for (int i = 0; i < 256; ++i) t1[i] = int(std::floor(2.55 * lstar(i / 255.0) + 0.5));
        for (int j = 0; j < 128; ++j) t4[j] = int(std::floor(4.0 * 2.55 * lstar(j / 1020.0) + 0.5));
    }
};
inline const Lightness& lightness() {
    // This function-local static is built once, on the first call, and shared after that.
    static const Lightness t;
    return t;
}

inline void rgbToLuv(const uint8_t* s, uint8_t* d) {
    float R = s[0], G = s[1], B = s[2];
    float X = 0.412453f * R;
    X = X + 0.35758f * G;
    X = X + 0.180423f * B;
    X = X / 255.0f;
    float Yf = 0.212671f * R;
    Yf = Yf + 0.71516f * G;
    Yf = Yf + 0.072169f * B;
    float Z = 0.019334f * R;
    Z = Z + 0.119193f * G;
    Z = Z + 0.950227f * B;
    Z = Z / 255.0f;
    int i = int(std::trunc(Yf + 0.5f));
    int L, index;
    // For Y below 31.5, the quarter-step index j is at most 126, and (t4 + 2) >> 2 divides by 4
    // with rounding.
    if (i < 32) {
        int j = int(std::trunc(4.0f * Yf + 0.5f));
        L = (lightness().t4[j] + 2) >> 2;
        index = j;
    } else {
        L = lightness().t1[i];
        index = i;
    }
    float y = Yf / 255.0f;
    float up = 0.0f, vp = 0.0f;
    // A zero index, as from black, leaves u' and v' at 0. Then U = 97.02543 and V = 136.75955
    // truncate to 97 and 136.
    if (index != 0) {
        float den = X + 15.0f * y;
        den = den + 3.0f * Z;
        up = 4.0f * X / den;
        vp = 9.0f * y / den;
    }
    float fl = float(L);
    float U = 3.6723163f * fl;
    U = U * (up - 0.197839f);
    U = U + 97.02543f;
    float V = fl * 4.961832f;
    V = V * (vp - 0.468342f);
    V = V + 136.75955f;
    d[0] = uint8_t(L);
    d[1] = uint8_t(int(std::trunc(U)));
    d[2] = uint8_t(int(std::trunc(V)));
}

// Out-of-range values saturate at 0 or 255. Values in between truncate toward zero.
inline uint8_t clampTrunc(double x) {
    if (x >= 255.0) return 255;
    if (x <= 0.0) return 0;
    return uint8_t(int(std::trunc(x)));
}

inline void luvToRgb(const uint8_t* s, uint8_t* d) {
    float l = float(s[0] * 100) / 255.0f;
    // When L is zero or close to it, the result is black whatever U and V are.
    if (l < 9e-5f) {
        d[0] = d[1] = d[2] = 0;
        return;
    }
    float u = float(s[1] * 354) / 255.0f - 134.0f;
    float v = float(s[2] * 262) / 255.0f - 140.0f;
    float up = u / (13.0f * l) + 0.19783941f;
    float vp = v / (13.0f * l) + 0.4683422f;
    float Y;
    if (l >= 7.9996247f) {
        float c = (16.0f + l) / 116.0f;
        Y = c * c;
        Y = Y * c;
    } else {
        Y = l / 903.3f;
    }
    Y = Y * 255.0f;
    // A v' that is close to zero is nudged away from zero before it is used as a divisor.
    if (std::fabs(vp) < 1.1920929e-7f) vp = vp + 9e-5f;
    float t = Y / vp;
    float X = 2.25f * t;
    X = X * up;
    float Z = 3.0f * t;
    Z = Z - 5.0f * Y;
    Z = Z - X / 3.0f;
    // The 0.5 added to each channel turns the later truncation into rounding half up. Blue is
    // summed in double.
    float r = 0.5f - 1.53715f * Y;
    r = r + 3.240479f * X;
    r = r - 0.498535f * Z;
    float g = 0.5f + 1.875991f * Y;
    g = g - 0.969256f * X;
    g = g + 0.041556f * Z;
    double b = 0.055648 * double(X) - 0.204043 * double(Y);
    b = b + 0.5;
    b = b + 1.057311 * double(Z);
    d[0] = clampTrunc(r);
    d[1] = clampTrunc(g);
    d[2] = clampTrunc(b);
}

// Nearest with ties to even; 255 from 255 up, 0 from 0 down.
inline uint8_t twistRound(float x) {
    if (x >= 255.0f) return 255;
    // This test also sends NaN to 0.
    if (!(x > 0.0f)) return 0;
    double r = std::floor(double(x)), frac = double(x) - r; // both exact
    // Exact ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
    if (frac > 0.5 || (frac == 0.5 && std::fmod(r, 2.0) != 0.0)) r += 1.0;
    return uint8_t(int(r));
}

inline void colorTwist(const float t[3][4], const uint8_t* s, uint8_t* d) {
    float c0 = s[0], c1 = s[1], c2 = s[2];
    // All three results are computed before any byte of d is written, so d may alias s. The order
    // of the additions is fixed, because float rounding depends on it.
    uint8_t out[3];
    for (int k = 0; k < 3; ++k) {
        float x = t[k][0] * c0 + t[k][3];
        x = x + t[k][1] * c1;
        x = x + t[k][2] * c2;
        out[k] = twistRound(x);
    }
    d[0] = out[0];
    d[1] = out[1];
    d[2] = out[2];
}

} // namespace colorref

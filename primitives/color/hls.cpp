// RGB <-> HLS in single precision, hue scaled to 0 .. 255; stored in the order H, L, S.
#include "primitives/color/color_kernel.h"

namespace IP_NS {
namespace {

// Converts RGB to H, L, S bytes: L is half of max + min, S the spread over their sum (over 510
// minus it above mid-grey) times 255, H the hue angle mapped onto 0 .. 255.
struct RgbToHls {
    IP_INLINE void pixel(const Ipp8u* s, Ipp8u* d) const {
        int R = s[0], G = s[1], B = s[2];
        int mx = max3(R, G, B), mn = min3(R, G, B);
        float sum = float(mn + mx);
        float l = 0.5f * sum;
        float h = 0.0f, sat = 0.0f;
        if (mx != mn) {
            float diff = float(mx - mn);
            // E.g. (255, 0, 0): sum 255, l = 127.5, so sat = 255 / 255 = 1, stored as 255.
            sat = l <= 127.5f ? diff / sum : diff / (510.0f - sum);
            // Ties for the maximum go to R, then G; the middle test means G is not the maximum, so
            // it is the B case (offset 240) and the last branch the G case (offset 120).
            if (R == mx)
                h = float((G - B) * 60) / diff;
            else if (G != mx)
                h = float((R - G) * 60) / diff + 240.0f;
            else
                h = float((B - R) * 60) / diff + 120.0f;
            // Only the R case can be negative (G < B), at least -60, so adding 360 puts it in 300
            // .. 360.
            if (h < 0.0f) h = 360.0f + h;
        }
        // h x 255 / 360 + 0.5 truncated rounds halves up: h = 120 gives 85, h = 240 gives 170.
        d[0] = Ipp8u(int(h * 255.0f / 360.0f + 0.5f));
        d[1] = Ipp8u(int(l + 0.5f));
        d[2] = Ipp8u(int(sat * 255.0f + 0.5f));
    }
#if IP_ISA >= IP_ISA_SSE2
    // Four pixels. Grey pixels need no case of their own: their difference is 0, so s = 0 / den
    // and, R being a maximum, h = (0 x 60) / 1 + 0; the divisors are kept at least 1.
    // One division serves the three hue cases: the offset 0 of the first case adds nothing.
    template <int Q>
    IP_INLINE void group(const Planes& p, __m128i mx8, __m128i mn8, __m128i& H, __m128i& L, __m128i& S) const {
        const __m128 one = _mm_set1_ps(1.0f), half = _mm_set1_ps(0.5f), c255 = _mm_set1_ps(255.0f);
        __m128i R = widen_u8_to_i32<Q>(p.c0), G = widen_u8_to_i32<Q>(p.c1), B = widen_u8_to_i32<Q>(p.c2);
        __m128i MX = widen_u8_to_i32<Q>(mx8), MN = widen_u8_to_i32<Q>(mn8);
        __m128 sum = _mm_cvtepi32_ps(_mm_add_epi32(MN, MX));
        __m128 l = _mm_mul_ps(half, sum);
        __m128 fd = _mm_cvtepi32_ps(_mm_sub_epi32(MX, MN));
        __m128 den = select(_mm_cmple_ps(l, _mm_set1_ps(127.5f)), sum, _mm_sub_ps(_mm_set1_ps(510.0f), sum));
        __m128 sat = _mm_div_ps(fd, _mm_max_ps(den, one));
        // rmax marks lanes where R is the maximum and gmax those where G is and R is not, the
        // scalar tie order; lanes in neither mask are the B case.
        __m128i rmax = _mm_cmpeq_epi32(R, MX), gmax = _mm_andnot_si128(rmax, _mm_cmpeq_epi32(G, MX));
        __m128i num = select(rmax, _mm_sub_epi32(G, B), select(gmax, _mm_sub_epi32(B, R), _mm_sub_epi32(R, G)));
        // The offset is 120 for gmax lanes, 240 for lanes in neither mask and 0 for rmax lanes,
        // where both terms are zero.
        __m128 off = _mm_or_ps(_mm_and_ps(_mm_castsi128_ps(gmax), _mm_set1_ps(120.0f)),
                               _mm_andnot_ps(_mm_castsi128_ps(_mm_or_si128(rmax, gmax)), _mm_set1_ps(240.0f)));
        __m128 h = _mm_add_ps(_mm_div_ps(_mm_mul_ps(_mm_cvtepi32_ps(num), _mm_set1_ps(60.0f)), _mm_max_ps(fd, one)), off);
        h = _mm_add_ps(h, _mm_and_ps(_mm_cmplt_ps(h, _mm_setzero_ps()), _mm_set1_ps(360.0f)));
        // Products and divisions run in the same order as in pixel(), so both paths round
        // identically.
        H = _mm_cvttps_epi32(_mm_add_ps(_mm_div_ps(_mm_mul_ps(h, c255), _mm_set1_ps(360.0f)), half));
        L = _mm_cvttps_epi32(_mm_add_ps(l, half));
        S = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(sat, c255), half));
    }
    IP_INLINE Planes block(const Planes& p) const {
        __m128i mx8 = max_u8(max_u8(p.c0, p.c1), p.c2);
        __m128i mn8 = min_u8(min_u8(p.c0, p.c1), p.c2);
        __m128i H[4], L[4], S[4];
        group<0>(p, mx8, mn8, H[0], L[0], S[0]);
        group<1>(p, mx8, mn8, H[1], L[1], S[1]);
        group<2>(p, mx8, mn8, H[2], L[2], S[2]);
        group<3>(p, mx8, mn8, H[3], L[3], S[3]);
        return Planes{low_bytes_i32(H), low_bytes_i32(L), low_bytes_i32(S)};
    }
#endif
};

// The channel value for a hue angle a in degrees.
IP_INLINE float hls_value(float m1, float m2, float a) {
    // Channel ramp over 0 .. 360: rises from m1 to m2 on 0 .. 60, holds m2 to 180, falls back to
    // m1 by 240 and stays there; e.g. m1 = 0, m2 = 1, a = 30 gives 0.5.
    if (a < 60.0f) return (m2 - m1) * a / 60.0f + m1;
    if (a < 180.0f) return m2;
    if (a < 240.0f) return (m2 - m1) * (240.0f - a) / 60.0f + m1;
    return m1;
}

struct HlsToRgb {
    IP_INLINE void pixel(const Ipp8u* s, Ipp8u* d) const {
        int H = s[0], L = s[1], S = s[2];
        float h = float(H * 360) / 255.0f, l = float(L) / 255.0f, sat = float(S) / 255.0f;
        float r, g, b;
        if (S == 0) {
            r = g = b = l;
        } else {
            // E.g. L = 255: l = 1 makes m2 = (1 + sat) - sat, 1 up to rounding, and m1 = 2 - m2,
            // so every channel rounds to 255.
            float m2 = l <= 0.5f ? (1.0f + sat) * l : (l + sat) - l * sat;
            float m1 = 2.0f * l - m2;
            float ar = h + 120.0f;
            // Red and blue use the hue shifted by +120 and -120, wrapped into 0 .. 360: h = 300
            // gives ar = 60 and ab = 180.
            if (ar > 360.0f) ar -= 360.0f;
            float ab = h - 120.0f;
            if (ab < 0.0f) ab += 360.0f;
            r = hls_value(m1, m2, ar);
            g = hls_value(m1, m2, h);
            b = hls_value(m1, m2, ab);
        }
        d[0] = Ipp8u(int(r * 255.0f + 0.5f));
        d[1] = Ipp8u(int(g * 255.0f + 0.5f));
        d[2] = Ipp8u(int(b * 255.0f + 0.5f));
    }
#if IP_ISA >= IP_ISA_SSE2
    // The ramps share one division: a on the rising side, 240 - a on the falling one.
    IP_INLINE __m128 value(__m128 m1, __m128 m2, __m128 a) const {
        // The nested selects follow the order of the tests in hls_value; the ramp is computed in
        // every lane but kept only below 60 and on 180 .. 240.
        __m128 rising = _mm_cmplt_ps(a, _mm_set1_ps(60.0f));
        __m128 t = select(rising, a, _mm_sub_ps(_mm_set1_ps(240.0f), a));
        __m128 ramp = _mm_add_ps(_mm_div_ps(_mm_mul_ps(_mm_sub_ps(m2, m1), t), _mm_set1_ps(60.0f)), m1);
        __m128 flat = select(_mm_cmplt_ps(a, _mm_set1_ps(180.0f)), m2,
                             select(_mm_cmplt_ps(a, _mm_set1_ps(240.0f)), ramp, m1));
        return select(rising, ramp, flat);
    }
    IP_INLINE Planes block(const Planes& p) const {
        __m128 H[4], L[4], S[4];
        __m128i R[4], G[4], B[4];
        widen_u8_to_f32(p.c0, H);
        widen_u8_to_f32(p.c1, L);
        widen_u8_to_f32(p.c2, S);
        const __m128 one = _mm_set1_ps(1.0f), half = _mm_set1_ps(0.5f), c255 = _mm_set1_ps(255.0f);
        const __m128 c120 = _mm_set1_ps(120.0f), c360 = _mm_set1_ps(360.0f);
        for (int q = 0; q < 4; ++q) {
            // Float H x 360 is exact (at most 91800), so these match the scalar int product
            // divided by 255.
            __m128 h = _mm_div_ps(_mm_mul_ps(H[q], c360), c255);
            __m128 l = _mm_div_ps(L[q], c255), sat = _mm_div_ps(S[q], c255);
            __m128 m2 = select(_mm_cmple_ps(l, half), _mm_mul_ps(_mm_add_ps(one, sat), l),
                               _mm_sub_ps(_mm_add_ps(l, sat), _mm_mul_ps(l, sat)));
            __m128 m1 = _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(2.0f), l), m2);
            __m128 ar = _mm_add_ps(h, c120);
            ar = select(_mm_cmpgt_ps(ar, c360), _mm_sub_ps(ar, c360), ar);
            __m128 ab = _mm_sub_ps(h, c120);
            ab = select(_mm_cmplt_ps(ab, _mm_setzero_ps()), _mm_add_ps(ab, c360), ab);
            // S = 0 lanes take l for all three channels as the scalar grey branch does; value()
            // still runs for them and is discarded.
            __m128 grey = _mm_cmpeq_ps(S[q], _mm_setzero_ps());
            __m128 r = select(grey, l, value(m1, m2, ar));
            __m128 g = select(grey, l, value(m1, m2, h));
            __m128 b = select(grey, l, value(m1, m2, ab));
            R[q] = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(r, c255), half));
            G[q] = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(g, c255), half));
            B[q] = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(b, c255), half));
        }
        return Planes{low_bytes_i32(R), low_bytes_i32(G), low_bytes_i32(B)};
    }
#endif
};

} // namespace

// The AC4 entry points keep four-byte pixels on both sides; neither path writes the destination's
// fourth byte.
IP_DEFINE(ippiRGBToHLS_8u_C3R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
    return check_and_convert<3, 3, RgbToHls>(pSrc, srcStep, pDst, dstStep, roiSize);
}
IP_DEFINE(ippiRGBToHLS_8u_AC4R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
    return check_and_convert<4, 4, RgbToHls>(pSrc, srcStep, pDst, dstStep, roiSize);
}
IP_DEFINE(ippiHLSToRGB_8u_C3R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
    return check_and_convert<3, 3, HlsToRgb>(pSrc, srcStep, pDst, dstStep, roiSize);
}
IP_DEFINE(ippiHLSToRGB_8u_AC4R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
    return check_and_convert<4, 4, HlsToRgb>(pSrc, srcStep, pDst, dstStep, roiSize);
}

} // namespace IP_NS

// RGB <-> HSV in single precision, hue scaled to 0 .. 255.
#include "primitives/color/color_kernel.h"

namespace IP_NS {
namespace {

struct RgbToHsv {
    IP_INLINE void pixel(const Ipp8u* s, Ipp8u* d) const {
        int R = s[0], G = s[1], B = s[2];
        int mx = max3(R, G, B), mn = min3(R, G, B);
        int H = 0, S = 0;
        if (mx != 0 && mx != mn) {
            int diff = mx - mn;
            float k = 1.0f / float(diff);
            S = int(float(diff) / float(mx) * 255.0f + 0.5f);
            float cr = float(mx - R) * k;
            float h;
            if (B == mx) // B first, then G, when two channels share the maximum
                h = 4.0f - cr + float(mx - G) * k;
            else if (G == mx)
                h = 2.0f + cr - float(mx - B) * k;
            else
                h = float(G - B) * k;
            float hh = h * 255.0f / 6.0f;
            if (hh < 0.0f) hh = 255.0f + hh;
            H = int(hh + 0.5f);
        }
        d[0] = Ipp8u(H);
        d[1] = Ipp8u(S);
        d[2] = Ipp8u(mx);
    }
#if IP_ISA >= IP_ISA_SSE2
    // The three hue cases as one expression, with dR, dG, dB the distances of R, G, B below mx:
    //   B max: (4 + -cr) + -((dB - dG) k)   [dB = 0, so this is (4 - cr) + (mx - G) k]
    //   G max: (2 +  cr) + -((dB - dG) k)   [dG = 0: (2 + cr) - (mx - B) k]
    //   R max: (0 +   0) +  ((dB - dG) k)   [(G - B) k]
    // Negation is exact and adding +0 changes nothing, so each case rounds as its formula.
    struct Parts {
        __m128i d8, mx8, dr8, bmax8, other8; // other8: G max but not B max
        __m128i n16[2];                       // dB - dG, 16-bit
    };
    template <int Q>
    IP_INLINE void group(const Parts& w, __m128i& H, __m128i& S) const {
        const __m128 one = _mm_set1_ps(1.0f), half = _mm_set1_ps(0.5f), c255 = _mm_set1_ps(255.0f);
        const __m128 sign = _mm_set1_ps(-0.0f);
        __m128i D = widen_u8_to_i32<Q>(w.d8);
        __m128 fd = _mm_cvtepi32_ps(D);
        // Grey lanes (difference 0, black included) divide by 1 and are masked at the end.
        __m128 k = _mm_div_ps(one, _mm_max_ps(fd, one));
        __m128 sat = _mm_div_ps(fd, _mm_max_ps(widen_u8_to_f32<Q>(w.mx8), one));
        S = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(sat, c255), half));
        __m128 bm = _mm_castsi128_ps(widen_i8_to_i32<Q>(w.bmax8));
        __m128 gm = _mm_castsi128_ps(widen_i8_to_i32<Q>(w.other8));
        __m128i n = Q % 2 == 0 ? widen_lo_i16(w.n16[Q / 2]) : widen_hi_i16(w.n16[Q / 2]);
        __m128 bg = _mm_or_ps(bm, gm);
        __m128 cr = _mm_mul_ps(widen_u8_to_f32<Q>(w.dr8), k);
        __m128 base = _mm_or_ps(_mm_and_ps(bm, _mm_set1_ps(4.0f)), _mm_and_ps(gm, _mm_set1_ps(2.0f)));
        __m128 c = _mm_xor_ps(_mm_and_ps(bg, cr), _mm_and_ps(bm, sign));
        __m128 y = _mm_xor_ps(_mm_mul_ps(_mm_cvtepi32_ps(n), k), _mm_and_ps(bg, sign));
        __m128 h = _mm_add_ps(_mm_add_ps(base, c), y);
        __m128 hh = _mm_div_ps(_mm_mul_ps(h, c255), _mm_set1_ps(6.0f));
        hh = _mm_add_ps(hh, _mm_and_ps(_mm_cmplt_ps(hh, _mm_setzero_ps()), c255));
        H = _mm_andnot_si128(_mm_cmpeq_epi32(D, _mm_setzero_si128()), _mm_cvttps_epi32(_mm_add_ps(hh, half)));
    }
    IP_INLINE Planes block(const Planes& p) const {
        Parts w;
        w.mx8 = max_u8(max_u8(p.c0, p.c1), p.c2);
        w.d8 = _mm_sub_epi8(w.mx8, min_u8(min_u8(p.c0, p.c1), p.c2));
        w.dr8 = _mm_sub_epi8(w.mx8, p.c0);
        __m128i dg8 = _mm_sub_epi8(w.mx8, p.c1), db8 = _mm_sub_epi8(w.mx8, p.c2);
        w.bmax8 = _mm_cmpeq_epi8(db8, _mm_setzero_si128());
        w.other8 = _mm_andnot_si128(w.bmax8, _mm_cmpeq_epi8(dg8, _mm_setzero_si128()));
        w.n16[0] = _mm_sub_epi16(widen_lo_u8(db8), widen_lo_u8(dg8));
        w.n16[1] = _mm_sub_epi16(widen_hi_u8(db8), widen_hi_u8(dg8));
        __m128i H[4], S[4];
        group<0>(w, H[0], S[0]);
        group<1>(w, H[1], S[1]);
        group<2>(w, H[2], S[2]);
        group<3>(w, H[3], S[3]);
        return Planes{low_bytes_i32(H), low_bytes_i32(S), w.mx8};
    }
#endif
};

struct HsvToRgb {
    IP_INLINE void pixel(const Ipp8u* s, Ipp8u* d) const {
        int H = s[0], S = s[1], V = s[2];
        float v = float(V);
        if (S == 0) {
            d[0] = d[1] = d[2] = Ipp8u(int(0.5f + v));
            return;
        }
        float sat = float(S) / 255.0f;
        float h = H < 255 ? float(H * 360) / 255.0f / 60.0f : 0.0f; // H = 255 is hue 0
        int i = int(h); // h >= 0: truncation is the floor
        float f = h - float(i);
        float pp = (1.0f - sat) * v, qq = (1.0f - sat * f) * v, tt = (1.0f - sat * (1.0f - f)) * v;
        float r, g, b;
        switch (i) {
        case 0: r = v; g = tt; b = pp; break;
        case 1: r = qq; g = v; b = pp; break;
        case 2: r = pp; g = v; b = tt; break;
        case 3: r = pp; g = qq; b = v; break;
        case 4: r = tt; g = pp; b = v; break;
        default: r = v; g = pp; b = qq; break;
        }
        d[0] = Ipp8u(int(0.5f + r));
        d[1] = Ipp8u(int(0.5f + g));
        d[2] = Ipp8u(int(0.5f + b));
    }
#if IP_ISA >= IP_ISA_SSE2
    // Four pixels: the rounded candidates v, p, q, t and the sector. With S = 0, p, q and t all
    // equal v exactly, so grey needs no case of its own.
    template <int Q>
    IP_INLINE void group(const Planes& s, __m128i& P, __m128i& Qv, __m128i& T, __m128i& I) const {
        const __m128 one = _mm_set1_ps(1.0f), half = _mm_set1_ps(0.5f), c255 = _mm_set1_ps(255.0f);
        __m128i H = widen_u8_to_i32<Q>(s.c0);
        __m128 v = widen_u8_to_f32<Q>(s.c2);
        __m128 sat = _mm_div_ps(widen_u8_to_f32<Q>(s.c1), c255);
        __m128 h = _mm_div_ps(_mm_div_ps(_mm_mul_ps(_mm_cvtepi32_ps(H), _mm_set1_ps(360.0f)), c255),
                              _mm_set1_ps(60.0f));
        h = _mm_and_ps(h, _mm_castsi128_ps(_mm_cmplt_epi32(H, _mm_set1_epi32(255)))); // H = 255 is hue 0
        I = _mm_cvttps_epi32(h); // h >= 0: truncation is the floor
        __m128 f = _mm_sub_ps(h, _mm_cvtepi32_ps(I));
        P = _mm_cvttps_epi32(_mm_add_ps(half, _mm_mul_ps(_mm_sub_ps(one, sat), v)));
        Qv = _mm_cvttps_epi32(_mm_add_ps(half, _mm_mul_ps(_mm_sub_ps(one, _mm_mul_ps(sat, f)), v)));
        T = _mm_cvttps_epi32(_mm_add_ps(half, _mm_mul_ps(_mm_sub_ps(one, _mm_mul_ps(sat, _mm_sub_ps(one, f))), v)));
    }
    IP_INLINE Planes block(const Planes& s) const {
        __m128i P[4], Qv[4], T[4], I[4];
        group<0>(s, P[0], Qv[0], T[0], I[0]);
        group<1>(s, P[1], Qv[1], T[1], I[1]);
        group<2>(s, P[2], Qv[2], T[2], I[2]);
        group<3>(s, P[3], Qv[3], T[3], I[3]);
        // The sector picks among the rounded candidates, sixteen pixels at a time:
        // 0 (v, t, p), 1 (q, v, p), 2 (p, v, t), 3 (p, q, v), 4 (t, p, v), 5 (v, p, q).
        __m128i v = s.c2, p = pack_i32_to_u8(P), q = pack_i32_to_u8(Qv), t = pack_i32_to_u8(T), i = pack_i32_to_u8(I);
        __m128i i0 = _mm_cmpeq_epi8(i, _mm_setzero_si128()), i1 = _mm_cmpeq_epi8(i, _mm_set1_epi8(1));
        __m128i i2 = _mm_cmpeq_epi8(i, _mm_set1_epi8(2)), i3 = _mm_cmpeq_epi8(i, _mm_set1_epi8(3));
        __m128i i4 = _mm_cmpeq_epi8(i, _mm_set1_epi8(4));
        __m128i r = select(i1, q, select(_mm_or_si128(i2, i3), p, select(i4, t, v)));
        __m128i g = select(i0, t, select(_mm_or_si128(i1, i2), v, select(i3, q, p)));
        __m128i b = select(_mm_or_si128(i0, i1), p, select(i2, t, select(_mm_or_si128(i3, i4), v, q)));
        return Planes{r, g, b};
    }
#endif
};

} // namespace

IP_DEFINE(ippiRGBToHSV_8u_C3R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
    return check_and_convert<3, 3, RgbToHsv>(pSrc, srcStep, pDst, dstStep, roiSize);
}
IP_DEFINE(ippiRGBToHSV_8u_AC4R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
    return check_and_convert<4, 4, RgbToHsv>(pSrc, srcStep, pDst, dstStep, roiSize);
}
IP_DEFINE(ippiHSVToRGB_8u_C3R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
    return check_and_convert<3, 3, HsvToRgb>(pSrc, srcStep, pDst, dstStep, roiSize);
}
IP_DEFINE(ippiHSVToRGB_8u_AC4R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
    return check_and_convert<4, 4, HsvToRgb>(pSrc, srcStep, pDst, dstStep, roiSize);
}

} // namespace IP_NS

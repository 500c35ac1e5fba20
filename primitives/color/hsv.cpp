// RGB <-> HSV in single precision, hue scaled to 0 .. 255.
#include "primitives/color/color_kernel.h"

namespace IP_NS {
namespace {

IP_INLINE int max3(int a, int b, int c) {
    int m = a > b ? a : b;
    return m > c ? m : c;
}
IP_INLINE int min3(int a, int b, int c) {
    int m = a < b ? a : b;
    return m < c ? m : c;
}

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
    IP_INLINE Planes block(const Planes& p) const {
        __m128i mx8 = _mm_max_epu8(_mm_max_epu8(p.c0, p.c1), p.c2);
        __m128i mn8 = _mm_min_epu8(_mm_min_epu8(p.c0, p.c1), p.c2);
        __m128i R[4], G[4], B[4], MX[4], D[4], Hs[4], Ss[4];
        widen32(p.c0, R);
        widen32(p.c1, G);
        widen32(p.c2, B);
        widen32(mx8, MX);
        widen32(_mm_sub_epi8(mx8, mn8), D);
        const __m128 one = _mm_set1_ps(1.0f), half = _mm_set1_ps(0.5f), c255 = _mm_set1_ps(255.0f);
        for (int q = 0; q < 4; ++q) {
            // Grey pixels (difference 0, which includes black) get H = S = 0; their lanes divide by 1.
            __m128i grey = _mm_cmpeq_epi32(D[q], _mm_setzero_si128());
            __m128 g = _mm_castsi128_ps(grey);
            __m128 fd = _mm_cvtepi32_ps(D[q]);
            __m128 fmx = select(g, one, _mm_cvtepi32_ps(MX[q]));
            __m128 k = _mm_div_ps(one, select(g, one, fd));
            __m128 s = _mm_add_ps(_mm_mul_ps(_mm_div_ps(fd, fmx), c255), half);
            __m128 cr = _mm_mul_ps(_mm_cvtepi32_ps(_mm_sub_epi32(MX[q], R[q])), k);
            __m128 hb = _mm_add_ps(_mm_sub_ps(_mm_set1_ps(4.0f), cr),
                                   _mm_mul_ps(_mm_cvtepi32_ps(_mm_sub_epi32(MX[q], G[q])), k));
            __m128 hg = _mm_sub_ps(_mm_add_ps(_mm_set1_ps(2.0f), cr),
                                   _mm_mul_ps(_mm_cvtepi32_ps(_mm_sub_epi32(MX[q], B[q])), k));
            __m128 hr = _mm_mul_ps(_mm_cvtepi32_ps(_mm_sub_epi32(G[q], B[q])), k);
            __m128 h = select(_mm_castsi128_ps(_mm_cmpeq_epi32(B[q], MX[q])), hb,
                              select(_mm_castsi128_ps(_mm_cmpeq_epi32(G[q], MX[q])), hg, hr));
            __m128 hh = _mm_div_ps(_mm_mul_ps(h, c255), _mm_set1_ps(6.0f));
            hh = select(_mm_cmplt_ps(hh, _mm_setzero_ps()), _mm_add_ps(c255, hh), hh);
            Hs[q] = _mm_andnot_si128(grey, _mm_cvttps_epi32(_mm_add_ps(hh, half)));
            Ss[q] = _mm_andnot_si128(grey, _mm_cvttps_epi32(s));
        }
        return Planes{low_bytes(Hs), low_bytes(Ss), mx8};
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
    IP_INLINE Planes block(const Planes& p) const {
        __m128i H[4], S[4], V[4], R[4], G[4], B[4];
        widen32(p.c0, H);
        widen32(p.c1, S);
        widen32(p.c2, V);
        const __m128 one = _mm_set1_ps(1.0f), half = _mm_set1_ps(0.5f);
        for (int q = 0; q < 4; ++q) {
            __m128 v = _mm_cvtepi32_ps(V[q]);
            __m128 sat = _mm_div_ps(_mm_cvtepi32_ps(S[q]), _mm_set1_ps(255.0f));
            __m128 h = _mm_div_ps(_mm_div_ps(_mm_mul_ps(_mm_cvtepi32_ps(H[q]), _mm_set1_ps(360.0f)),
                                             _mm_set1_ps(255.0f)),
                                  _mm_set1_ps(60.0f));
            h = _mm_and_ps(h, _mm_castsi128_ps(_mm_cmplt_epi32(H[q], _mm_set1_epi32(255))));
            __m128i i = _mm_cvttps_epi32(h);
            __m128 f = _mm_sub_ps(h, _mm_cvtepi32_ps(i));
            __m128 pp = _mm_mul_ps(_mm_sub_ps(one, sat), v);
            __m128 qq = _mm_mul_ps(_mm_sub_ps(one, _mm_mul_ps(sat, f)), v);
            __m128 tt = _mm_mul_ps(_mm_sub_ps(one, _mm_mul_ps(sat, _mm_sub_ps(one, f))), v);
            __m128 i0 = _mm_castsi128_ps(_mm_cmpeq_epi32(i, _mm_setzero_si128()));
            __m128 i1 = _mm_castsi128_ps(_mm_cmpeq_epi32(i, _mm_set1_epi32(1)));
            __m128 i2 = _mm_castsi128_ps(_mm_cmpeq_epi32(i, _mm_set1_epi32(2)));
            __m128 i3 = _mm_castsi128_ps(_mm_cmpeq_epi32(i, _mm_set1_epi32(3)));
            __m128 i4 = _mm_castsi128_ps(_mm_cmpeq_epi32(i, _mm_set1_epi32(4)));
            // Sectors: 0 (v, t, p), 1 (q, v, p), 2 (p, v, t), 3 (p, q, v), 4 (t, p, v), 5 (v, p, q).
            __m128 r = select(i1, qq, select(_mm_or_ps(i2, i3), pp, select(i4, tt, v)));
            __m128 g = select(i0, tt, select(_mm_or_ps(i1, i2), v, select(i3, qq, pp)));
            __m128 b = select(_mm_or_ps(i0, i1), pp, select(i2, tt, select(_mm_or_ps(i3, i4), v, qq)));
            __m128 grey = _mm_castsi128_ps(_mm_cmpeq_epi32(S[q], _mm_setzero_si128()));
            R[q] = _mm_cvttps_epi32(_mm_add_ps(half, select(grey, v, r)));
            G[q] = _mm_cvttps_epi32(_mm_add_ps(half, select(grey, v, g)));
            B[q] = _mm_cvttps_epi32(_mm_add_ps(half, select(grey, v, b)));
        }
        return Planes{low_bytes(R), low_bytes(G), low_bytes(B)};
    }
#endif
};

template <int Ch, class Op>
IP_INLINE IppStatus run(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi) {
    IppStatus st = check_images(pSrc, pDst, roi);
    if (st != ippStsNoErr) return st;
    convert_image<Ch, Ch>(pSrc, srcStep, pDst, dstStep, roi, Op());
    return ippStsNoErr;
}

} // namespace

IP_DEFINE(ippiRGBToHSV_8u_C3R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
    return run<3, RgbToHsv>(pSrc, srcStep, pDst, dstStep, roiSize);
}
IP_DEFINE(ippiRGBToHSV_8u_AC4R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
    return run<4, RgbToHsv>(pSrc, srcStep, pDst, dstStep, roiSize);
}
IP_DEFINE(ippiHSVToRGB_8u_C3R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
    return run<3, HsvToRgb>(pSrc, srcStep, pDst, dstStep, roiSize);
}
IP_DEFINE(ippiHSVToRGB_8u_AC4R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
    return run<4, HsvToRgb>(pSrc, srcStep, pDst, dstStep, roiSize);
}

} // namespace IP_NS

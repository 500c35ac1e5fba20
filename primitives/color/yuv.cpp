// RGB <-> YUV on interleaved pixels.
#include "primitives/color/yuv_common.h"

namespace IP_NS {
namespace {

// Fixed-point RGB to YUV: Y is the weighted sum S >> 16, and U and V scale the rounded differences
// B - Y and R - Y. pixel() and block() produce the same bytes.
struct RgbToYuv {
    // 16 fractional bits; the V term is clamped through a table indexed by the term + 498.
    IP_INLINE void pixel(const Ipp8u* s, Ipp8u* d) const {
        int R = s[0], G = s[1], B = s[2];
        // The weights sum to 65536, so white gives S = 255 * 65536 and Y = 255. Any gray R = G = B
        // gives dB = dR = 0, hence U = 128.
        int S = 19595 * R + 38470 * G + 7471 * B;
        int dB = (B * 65536 - S + 32767) >> 16;
        int dR = (R * 65536 - S + 32767) >> 16;
        d[0] = Ipp8u(S >> 16);
        d[1] = Ipp8u(((dB * 32244) >> 16) + 128);
        // dR lies in [-179, 179], so the shifted product runs from -157 to 156 and the index runs
        // from 341 to 654.
        d[2] = ip_color_clamp_v.v[((dR * 57475) >> 16) + 498];
    }
#if IP_ISA >= IP_ISA_SSE2
    // S = pairs (R, G) x (19595, 19235) + (B, G) x (7471, 19235). Since B x 65536 is a multiple
    // of 65536, dB = B + k and dR = R + k with k = (32767 - S) >> 16; (dR x 57475) >> 16 is
    // dR + ((dR x -8061) >> 16), the high 16-bit product.
    IP_INLINE void half(__m128i r, __m128i g, __m128i b, __m128i& y, __m128i& u, __m128i& v) const {
        // G's weight 38470 is split as 2 x 19235 across the two madds, since madd multiplies
        // signed 16-bit values and 38470 does not fit in one.
        const __m128i krg = _mm_set_epi16(19235, 19595, 19235, 19595, 19235, 19595, 19235, 19595);
        const __m128i kbg = _mm_set_epi16(19235, 7471, 19235, 7471, 19235, 7471, 19235, 7471);
        __m128i s0 = _mm_add_epi32(madd_i16(_mm_unpacklo_epi16(r, g), krg), madd_i16(_mm_unpacklo_epi16(b, g), kbg));
        __m128i s1 = _mm_add_epi32(madd_i16(_mm_unpackhi_epi16(r, g), krg), madd_i16(_mm_unpackhi_epi16(b, g), kbg));
        const __m128i half_minus = _mm_set1_epi32(32767);
        // The shift must be signed because 32767 - S is negative for any S above 32767. k lies in
        // [-255, 0], so packing to 16-bit lanes keeps it exact.
        __m128i k = _mm_packs_epi32(_mm_srai_epi32(_mm_sub_epi32(half_minus, s0), 16),
                                    _mm_srai_epi32(_mm_sub_epi32(half_minus, s1), 16));
        // A logical shift is enough because S is never negative, and S >> 16 is at most 255, so
        // the signed pack never saturates.
        y = _mm_packs_epi32(_mm_srli_epi32(s0, 16), _mm_srli_epi32(s1, 16));
        __m128i db = _mm_add_epi16(b, k), dr = _mm_add_epi16(r, k);
        const __m128i c128 = _mm_set1_epi16(128);
        // mulhi yields the floor of (db * 32244) >> 16, the same value the scalar shift gives.
        u = _mm_add_epi16(_mm_mulhi_epi16(db, _mm_set1_epi16(32244)), c128);
        v = _mm_add_epi16(_mm_add_epi16(dr, _mm_mulhi_epi16(dr, _mm_set1_epi16(-8061))), c128);
    }
    // Handles sixteen pixels as two halves of eight 16-bit lanes each.
    IP_INLINE Planes block(const Planes& p) const {
        __m128i y0, u0, v0, y1, u1, v1;
        half(widen_lo_u8(p.c0), widen_lo_u8(p.c1), widen_lo_u8(p.c2), y0, u0, v0);
        half(widen_hi_u8(p.c0), widen_hi_u8(p.c1), widen_hi_u8(p.c2), y1, u1, v1);
        return Planes{pack_i16_to_u8(y0, y1), pack_i16_to_u8(u0, u1), pack_i16_to_u8(v0, v1)};
    }
#endif
};

// Shares yuv_to_rgb_pixel and the chroma helpers with the 4:2:2 and 4:2:0 conversions, so all of
// them round alike.
struct YuvToRgb {
    IP_INLINE void pixel(const Ipp8u* s, Ipp8u* d) const { yuv_to_rgb_pixel(s[0], s[1], s[2], d); }
#if IP_ISA >= IP_ISA_SSE2
    IP_INLINE Planes block(const Planes& p) const {
        ChromaTerms t0 = chroma_terms(minus128(widen_lo_u8(p.c1)), minus128(widen_lo_u8(p.c2)));
        ChromaTerms t1 = chroma_terms(minus128(widen_hi_u8(p.c1)), minus128(widen_hi_u8(p.c2)));
        return rgb_planes(widen_lo_u8(p.c0), widen_hi_u8(p.c0), t0, t1);
    }
#endif
};

} // namespace

IP_DEFINE(ippiRGBToYUV_8u_C3R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
    return check_and_convert<3, 3, RgbToYuv>(pSrc, srcStep, pDst, dstStep, roiSize);
}
IP_DEFINE(ippiRGBToYUV_8u_AC4R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
    return check_and_convert<4, 4, RgbToYuv>(pSrc, srcStep, pDst, dstStep, roiSize);
}
IP_DEFINE(ippiYUVToRGB_8u_C3R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
    return check_and_convert<3, 3, YuvToRgb>(pSrc, srcStep, pDst, dstStep, roiSize);
}
IP_DEFINE(ippiYUVToRGB_8u_AC4R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
    return check_and_convert<4, 4, YuvToRgb>(pSrc, srcStep, pDst, dstStep, roiSize);
}

} // namespace IP_NS

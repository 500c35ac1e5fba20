// RGB -> grey with 12-bit weights.
#include "primitives/color/color_kernel.h"

namespace IP_NS {
namespace {

// A weight w becomes trunc(w x 4096 + 0.5); the three defaults sum to 4096.
constexpr int weight12(double w) { return int(w * 4096.0 + 0.5); }
constexpr int kWr = weight12(0.299), kWg = weight12(0.587), kWb = weight12(0.114);
static_assert(kWr == 1225 && kWg == 2404 && kWb == 467, "default grey weights");

struct RgbToGray {
    IP_INLINE void pixel(const Ipp8u* s, Ipp8u* d) const {
        d[0] = Ipp8u((kWr * s[0] + kWg * s[1] + kWb * s[2] + 2048) >> 12);
    }
#if IP_ISA >= IP_ISA_SSE2
    // Pairs (R, G) x (wr, wg) + (B, 1) x (wb, 2048): the rounding constant rides on the second pair.
    IP_INLINE __m128i half(__m128i r, __m128i g, __m128i b) const {
        const __m128i krg = _mm_set_epi16(kWg, kWr, kWg, kWr, kWg, kWr, kWg, kWr);
        const __m128i kb1 = _mm_set_epi16(2048, kWb, 2048, kWb, 2048, kWb, 2048, kWb);
        const __m128i one = _mm_set1_epi16(1);
        __m128i s0 = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(r, g), krg),
                                   _mm_madd_epi16(_mm_unpacklo_epi16(b, one), kb1));
        __m128i s1 = _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(r, g), krg),
                                   _mm_madd_epi16(_mm_unpackhi_epi16(b, one), kb1));
        return _mm_packs_epi32(_mm_srli_epi32(s0, 12), _mm_srli_epi32(s1, 12));
    }
    IP_INLINE Planes block(const Planes& p) const {
        __m128i g0 = half(lo16(p.c0), lo16(p.c1), lo16(p.c2));
        __m128i g1 = half(hi16(p.c0), hi16(p.c1), hi16(p.c2));
        __m128i g = _mm_packus_epi16(g0, g1);
        return Planes{g, g, g};
    }
#endif
};

template <int SrcCh>
IP_INLINE IppStatus run(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi) {
    IppStatus st = check_images(pSrc, pDst, roi);
    if (st != ippStsNoErr) return st;
    convert_image<SrcCh, 1>(pSrc, srcStep, pDst, dstStep, roi, RgbToGray());
    return ippStsNoErr;
}

} // namespace

IP_DEFINE(ippiRGBToGray_8u_C3C1R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
    return run<3>(pSrc, srcStep, pDst, dstStep, roiSize);
}
IP_DEFINE(ippiRGBToGray_8u_AC4C1R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
    return run<4>(pSrc, srcStep, pDst, dstStep, roiSize);
}

} // namespace IP_NS

// Packed 4:2:2 (Y0 U Y1 V per pixel pair) -> RGB.
#include "primitives/color/yuv_common.h"

namespace IP_NS {
namespace {

#if IP_ISA >= IP_ISA_SSE2
// Sixteen pixels from 32 source bytes.
IP_INLINE Planes yuv422_block(const Ipp8u* s) {
    __m128i a = load16(s), b = load16(s + 16);
    const __m128i low = _mm_set1_epi16(0x00FF);
    __m128i ca = _mm_srli_epi16(a, 8), cb = _mm_srli_epi16(b, 8); // U V U V ...
    // Each pair's U and V for both of its pixels.
    __m128i ua = _mm_shufflehi_epi16(_mm_shufflelo_epi16(ca, 0xA0), 0xA0);
    __m128i va = _mm_shufflehi_epi16(_mm_shufflelo_epi16(ca, 0xF5), 0xF5);
    __m128i ub = _mm_shufflehi_epi16(_mm_shufflelo_epi16(cb, 0xA0), 0xA0);
    __m128i vb = _mm_shufflehi_epi16(_mm_shufflelo_epi16(cb, 0xF5), 0xF5);
    ChromaTerms ta = chroma_terms(minus128(ua), minus128(va));
    ChromaTerms tb = chroma_terms(minus128(ub), minus128(vb));
    return rgb_planes(_mm_and_si128(a, low), _mm_and_si128(b, low), ta, tb);
}
#endif

IP_INLINE void yuv422_row(const Ipp8u* s, Ipp8u* d, int width) {
    int x = 0;
#if IP_ISA >= IP_ISA_SSE2
    // Blocks run over the whole pairs only, so that each starts on a pair.
    const size_t pairs = size_t(width) / 2;
    if (pairs >= kBlock / 2) {
        for_each_block<kBlock / 2>(
            pairs, [&](size_t p) IP_LAMBDA_INLINE { return yuv422_block(s + 4 * p); },
            [&](size_t p, const Planes& r) IP_LAMBDA_INLINE { store_c3(d + 6 * p, r); });
        x = int(2 * pairs);
    }
#endif
    for (; x + 2 <= width; x += 2) {
        const Ipp8u* q = s + 2 * x;
        yuv_to_rgb_pixel(q[0], q[1], q[3], d + 3 * x);
        yuv_to_rgb_pixel(q[2], q[1], q[3], d + 3 * x + 3);
    }
    if (x < width) {
        const Ipp8u* q = s + 2 * x;
        if (width == 1)
            yuv_to_rgb_pixel(q[0], q[1], q[1], d + 3 * x); // byte 1 serves as U and V
        else
            yuv_to_rgb_pixel(q[0], q[1], q[-1], d + 3 * x); // V of the preceding pair
    }
}

} // namespace

IP_DEFINE(ippiYUV422ToRGB_8u_C2C3R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
    IppStatus st = check_images(pSrc, pDst, roiSize);
    if (st != ippStsNoErr) return st;
    for (int y = 0; y < roiSize.height; ++y)
        yuv422_row(row_at(pSrc, srcStep, y), row_at(pDst, dstStep, y), roiSize.width);
    return ippStsNoErr;
}

} // namespace IP_NS

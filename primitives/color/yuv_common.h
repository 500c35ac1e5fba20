// YUV -> RGB arithmetic shared by the interleaved, packed 4:2:2 and planar 4:2:0 conversions.
#ifndef IP_COLOR_YUV_COMMON_H
#define IP_COLOR_YUV_COMMON_H

#include "primitives/color/color_kernel.h"

namespace IP_NS {
namespace {

// 16 fractional bits; the clamp table is indexed by the shifted sum + 370.
IP_INLINE void yuv_to_rgb_pixel(int Y, int U, int V, Ipp8u* d) {
    const Ipp8u* clamp = ip_color_clamp_rgb.v + 370;
    int y = Y * 65536, u = U - 128, v = V - 128;
    d[0] = clamp[(y + 74711 * v) >> 16];
    d[1] = clamp[(y - 25821 * u - 38076 * v) >> 16];
    d[2] = clamp[(y + 133169 * u) >> 16];
}

#if IP_ISA >= IP_ISA_SSE2
// The chroma part of each shifted sum. Because y is a multiple of 65536,
// (y + c) >> 16 = Y + (c >> 16) exactly; each c >> 16 is split into whole multiples of
// v or u plus a high product that fits the 16-bit multiply:
//   74711 v >> 16 = v + (9175 v >> 16)
//   (-25821 u - 38076 v) >> 16 = -v + ((-25821 u + 27460 v) >> 16)
//   133169 u >> 16 = 2u + (2097 u >> 16)
struct ChromaTerms {
    __m128i r, g, b; // eight 16-bit lanes
};

// u, v: eight 16-bit lanes holding U - 128 and V - 128.
IP_INLINE ChromaTerms chroma_terms(__m128i u, __m128i v) {
    const __m128i kg = _mm_set_epi16(27460, -25821, 27460, -25821, 27460, -25821, 27460, -25821);
    __m128i g0 = _mm_srai_epi32(madd_i16(_mm_unpacklo_epi16(u, v), kg), 16);
    __m128i g1 = _mm_srai_epi32(madd_i16(_mm_unpackhi_epi16(u, v), kg), 16);
    ChromaTerms t;
    t.r = _mm_add_epi16(v, _mm_mulhi_epi16(v, _mm_set1_epi16(9175)));
    t.g = _mm_sub_epi16(_mm_packs_epi32(g0, g1), v);
    t.b = _mm_add_epi16(_mm_add_epi16(u, u), _mm_mulhi_epi16(u, _mm_set1_epi16(2097)));
    return t;
}

// Sixteen luma bytes (as two 16-bit halves) with their chroma terms -> clamped byte planes.
IP_INLINE Planes rgb_planes(__m128i y0, __m128i y1, const ChromaTerms& t0, const ChromaTerms& t1) {
    Planes out;
    out.c0 = pack_i16_to_u8(_mm_add_epi16(y0, t0.r), _mm_add_epi16(y1, t1.r));
    out.c1 = pack_i16_to_u8(_mm_add_epi16(y0, t0.g), _mm_add_epi16(y1, t1.g));
    out.c2 = pack_i16_to_u8(_mm_add_epi16(y0, t0.b), _mm_add_epi16(y1, t1.b));
    return out;
}

IP_INLINE __m128i minus128(__m128i w) { return _mm_sub_epi16(w, _mm_set1_epi16(128)); }
#endif

} // namespace
} // namespace IP_NS

#endif

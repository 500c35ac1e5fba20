// RGB -> grey with 12-bit weights.
#include "primitives/color/color_kernel.h"

namespace IP_NS {
namespace {

// A weight w becomes trunc(w x 4096 + 0.5); the three defaults sum to 4096.
constexpr int weight12(double w) { return int(w * 4096.0 + 0.5); }
// Worked values: 0.299 x 4096 + 0.5 truncates to 1225, 0.587 to 2404 and 0.114 to 467, and 1225 +
// 2404 + 467 = 4096.
constexpr int kWr = weight12(0.299), kWg = weight12(0.587), kWb = weight12(0.114);
static_assert(kWr == 1225 && kWg == 2404 && kWb == 467, "default grey weights");

struct RgbToGray {
    IP_INLINE void pixel(const Ipp8u* s, Ipp8u* d) const {
        // The added 2048 is half of 4096, so the shift by 12 rounds halves up; the largest sum,
        // 255 x 4096 + 2048, still shifts to 255.
        d[0] = Ipp8u((kWr * s[0] + kWg * s[1] + kWb * s[2] + 2048) >> 12);
    }
#if IP_ISA >= IP_ISA_SSE2
    // Pairs (R, G) x (wr, wg) + (B, 1) x (wb, 2048): the rounding constant rides on the second pair.
    IP_INLINE __m128i half(__m128i r, __m128i g, __m128i b) const {
        // _mm_set_epi16 lists lanes from the highest down, so in lane order the pairs read (kWr,
        // kWg) and (kWb, 2048), matching the (R, G) and (B, 1) interleaves below.
        const __m128i krg = _mm_set_epi16(kWg, kWr, kWg, kWr, kWg, kWr, kWg, kWr);
        const __m128i kb1 = _mm_set_epi16(2048, kWb, 2048, kWb, 2048, kWb, 2048, kWb);
        const __m128i one = _mm_set1_epi16(1);
        __m128i s0 = _mm_add_epi32(madd_i16(_mm_unpacklo_epi16(r, g), krg), madd_i16(_mm_unpacklo_epi16(b, one), kb1));
        __m128i s1 = _mm_add_epi32(madd_i16(_mm_unpackhi_epi16(r, g), krg), madd_i16(_mm_unpackhi_epi16(b, one), kb1));
        // Each sum is below 2^20, so the shift leaves at most 255 and the signed 32 -> 16 pack
        // cannot saturate.
        return _mm_packs_epi32(_mm_srli_epi32(s0, 12), _mm_srli_epi32(s1, 12));
    }
#if IP_ISA >= IP_ISA_SSSE3
    // Four pixels straight from their 12 bytes: (R, G) and (B, 1) as 16-bit pairs.
    IP_INLINE __m128i quad(__m128i px) const {
        const __m128i rg = _mm_setr_epi8(0, -1, 1, -1, 3, -1, 4, -1, 6, -1, 7, -1, 9, -1, 10, -1);
        const __m128i b1 = _mm_setr_epi8(2, -1, -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1);
        const __m128i krg = _mm_set_epi16(kWg, kWr, kWg, kWr, kWg, kWr, kWg, kWr);
        const __m128i kb1 = _mm_set_epi16(2048, kWb, 2048, kWb, 2048, kWb, 2048, kWb);
        // B lands in the low 16 bits of each 32-bit lane; OR-ing 0x00010000 sets the high 16 bits
        // to 1, forming the (B, 1) pair that brings in the 2048.
        __m128i b = _mm_or_si128(shuffle_bytes(px, b1), _mm_set1_epi32(0x00010000));
        __m128i sum = _mm_add_epi32(madd_i16(shuffle_bytes(px, rg), krg), madd_i16(b, kb1));
        return _mm_srli_epi32(sum, 12);
    }
    // Sixteen three-byte pixels to sixteen grey bytes.
    IP_INLINE __m128i c3_block(const Ipp8u* s) const {
        __m128i a = load16(s), b = load16(s + 16), c = load16(s + 32);
        // The quads start at pixels 0, 4, 8 and 12, byte offsets 0, 12, 24 and 36 of the 48 loaded
        // bytes.
        return pack_i32_to_u8(quad(a), quad(bytes_at<12>(a, b)), quad(bytes_at<8>(b, c)), quad(_mm_srli_si128(c, 4)));
    }
#endif
    IP_INLINE Planes block(const Planes& p) const {
        __m128i g0 = half(widen_lo_u8(p.c0), widen_lo_u8(p.c1), widen_lo_u8(p.c2));
        __m128i g1 = half(widen_hi_u8(p.c0), widen_hi_u8(p.c1), widen_hi_u8(p.c2));
        __m128i g = pack_i16_to_u8(g0, g1);
        return Planes{g, g, g};
    }
#endif
};

template <int SrcCh>
IP_INLINE IppStatus run(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi) {
    IppStatus st = check_images(pSrc, pDst, roi);
    if (st != ippStsNoErr) return st;
    const RgbToGray op;
#if IP_ISA >= IP_ISA_SSSE3
    // In this build three-byte rows skip the plane split and feed c3_block straight from the
    // source; four-byte pixels go through convert_image.
    if (SrcCh == 3) {
        for (int y = 0; y < roi.height; ++y) {
            const Ipp8u* s = row_at(pSrc, srcStep, y);
            Ipp8u* d = row_at(pDst, dstStep, y);
            // Rows narrower than one 16-pixel block use the scalar loop, whose integer formula
            // matches the vector one exactly.
            if (size_t(roi.width) >= kBlock) {
                for_each_vector(d, size_t(roi.width), [&](size_t x) IP_LAMBDA_INLINE { return op.c3_block(s + 3 * x); });
                continue;
            }
            for (int x = 0; x < roi.width; ++x) op.pixel(s + 3 * x, d + x);
        }
        return ippStsNoErr;
    }
#endif
    convert_image<SrcCh, 1>(pSrc, srcStep, pDst, dstStep, roi, op);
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

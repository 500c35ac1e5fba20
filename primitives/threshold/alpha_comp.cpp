// Porter-Duff compositing of two RGBA images with 8-bit alpha (255 stands for 1).
#include "primitives/core/simd.h"

#include "primitives/core/kernel.h"

namespace IP_NS {
namespace {

// The operations come in pairs: code k + 6 is code k on colours taken as premultiplied.
// On the alpha sample every formula reads the alphas themselves (mul255(x, 255) == x), so
// `pa` and `pb` below are the premultiplied colours or, for the alpha sample, the alphas.
// Every result is saturated; where the formulas leave a sum unsaturated it cannot exceed 255.
template <int kOp>
IP_INLINE int compose(int pa, int pb, int aa, int ab, bool alphaSample) {
    switch (kOp) {
    case 0: return pa + mul255(255 - aa, pb);
    case 1: return mul255(pa, ab);
    case 2: return mul255(255 - ab, pa);
    case 3: return alphaSample ? ab : mul255(255 - aa, pb) + mul255(pa, ab);
    case 4: return mul255(255 - aa, pb) + mul255(255 - ab, pa);
    default: return pa + pb;
    }
}

template <int kOp, bool kPremul>
IP_INLINE void compose_pixel(const Ipp8u* a, const Ipp8u* b, Ipp8u* d) {
    const int aa = a[3], ab = b[3];
    int out[4];
    for (int c = 0; c < 4; ++c) {
        const bool alphaSample = c == 3;
        const int pa = kPremul || alphaSample ? a[c] : mul255(a[c], aa);
        const int pb = kPremul || alphaSample ? b[c] : mul255(b[c], ab);
        const int r = compose<kOp>(pa, pb, aa, ab, alphaSample);
        out[c] = r > 255 ? 255 : r;
    }
    for (int c = 0; c < 4; ++c) d[c] = Ipp8u(out[c]);
}

#if IP_ISA >= IP_ISA_SSE2
IP_INLINE __m128i broadcast_alpha(__m128i v) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF); }

// Two pixels in 16-bit lanes; aa and ab hold each pixel's alphas in all four lanes.
template <int kOp, bool kPremul>
IP_INLINE __m128i compose_v(__m128i a, __m128i b, __m128i aa, __m128i ab) {
    const __m128i alphaLane = _mm_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1);
    const __m128i alpha255 = _mm_setr_epi16(0, 0, 0, 255, 0, 0, 0, 255);
    const __m128i c255 = _mm_set1_epi16(255);
    __m128i pa = a, pb = b;
    if (!kPremul) {
        // The alpha lane is multiplied by 255, which keeps it: mul255(x, 255) == x.
        pa = mul255_u16(a, _mm_or_si128(aa, alpha255));
        pb = mul255_u16(b, _mm_or_si128(ab, alpha255));
    }
    const __m128i na = _mm_sub_epi16(c255, aa), nb = _mm_sub_epi16(c255, ab);
    switch (kOp) {
    case 0: return _mm_add_epi16(pa, mul255_u16(na, pb));
    case 1: return mul255_u16(pa, ab);
    case 2: return mul255_u16(nb, pa);
    case 3: {
        const __m128i r = _mm_add_epi16(mul255_u16(na, pb), mul255_u16(pa, ab));
        return select(alphaLane, ab, r);
    }
    case 4: return _mm_add_epi16(mul255_u16(na, pb), mul255_u16(nb, pa));
    default: return _mm_add_epi16(pa, pb);
    }
}
#endif

#if IP_ISA >= IP_ISA_SSE2
// Four pixels.
template <int kOp, bool kPremul>
IP_INLINE __m128i compose16(__m128i va, __m128i vb) {
    const __m128i alo = widen_lo_u8(va), ahi = widen_hi_u8(va);
    const __m128i blo = widen_lo_u8(vb), bhi = widen_hi_u8(vb);
#if IP_ISA >= IP_ISA_SSSE3
    // Alphas spread straight from the packed bytes (index -1 gives the zero high bytes).
    const __m128i spreadLo = _mm_setr_epi8(3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1);
    const __m128i spreadHi = _mm_setr_epi8(11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1);
    const __m128i aalo = shuffle_bytes(va, spreadLo), aahi = shuffle_bytes(va, spreadHi);
    const __m128i ablo = shuffle_bytes(vb, spreadLo), abhi = shuffle_bytes(vb, spreadHi);
#else
    const __m128i aalo = broadcast_alpha(alo), aahi = broadcast_alpha(ahi);
    const __m128i ablo = broadcast_alpha(blo), abhi = broadcast_alpha(bhi);
#endif
    // Packing saturates to 255.
    return pack_i16_to_u8(compose_v<kOp, kPremul>(alo, blo, aalo, ablo), compose_v<kOp, kPremul>(ahi, bhi, aahi, abhi));
}
#endif

template <int kOp, bool kPremul>
IP_INLINE void compose_rows(const Ipp8u* src1, int src1Step, const Ipp8u* src2, int src2Step, Ipp8u* dst,
                            int dstStep, IppiSize roi) {
    for (int y = 0; y < roi.height; ++y) {
        const Ipp8u* a = row_at(src1, src1Step, y);
        const Ipp8u* b = row_at(src2, src2Step, y);
        Ipp8u* d = row_at(dst, dstStep, y);
#if IP_ISA >= IP_ISA_SSE2
        if (roi.width >= 4) {
            // 4 x width may pass 2^31 in one very long row.
            for_each_vector(d, size_t(roi.width) * 4, [&](size_t i) IP_LAMBDA_INLINE {
                return compose16<kOp, kPremul>(load16(a + i), load16(b + i));
            });
            continue;
        }
#endif
        for (int x = 0; x < roi.width; ++x) compose_pixel<kOp, kPremul>(a + 4 * x, b + 4 * x, d + 4 * x);
    }
}

template <int kOp>
IP_INLINE void compose_image(bool premul, const Ipp8u* src1, int src1Step, const Ipp8u* src2, int src2Step,
                             Ipp8u* dst, int dstStep, IppiSize roi) {
    if (premul) compose_rows<kOp, true>(src1, src1Step, src2, src2Step, dst, dstStep, roi);
    else compose_rows<kOp, false>(src1, src1Step, src2, src2Step, dst, dstStep, roi);
}

} // namespace

IP_DEFINE(ippiAlphaComp_8u_AC4R)(const Ipp8u* pSrc1, int src1Step, const Ipp8u* pSrc2, int src2Step, Ipp8u* pDst,
                                 int dstStep, IppiSize roiSize, IppiAlphaType alphaType) {
    if (!pSrc1 || !pSrc2 || !pDst) return ippStsNullPtrErr;
    if (roiSize.width < 1 || roiSize.height < 1) return ippStsSizeErr;
    // Read as a plain int: a caller may pass any code, negative ones included.
    int op;
    __builtin_memcpy(&op, &alphaType, sizeof op);
    if (op < 0 || op > 11) return ippStsAlphaTypeErr;
    const bool premul = op >= 6;
    switch (op % 6) {
    case 0: compose_image<0>(premul, pSrc1, src1Step, pSrc2, src2Step, pDst, dstStep, roiSize); break;
    case 1: compose_image<1>(premul, pSrc1, src1Step, pSrc2, src2Step, pDst, dstStep, roiSize); break;
    case 2: compose_image<2>(premul, pSrc1, src1Step, pSrc2, src2Step, pDst, dstStep, roiSize); break;
    case 3: compose_image<3>(premul, pSrc1, src1Step, pSrc2, src2Step, pDst, dstStep, roiSize); break;
    case 4: compose_image<4>(premul, pSrc1, src1Step, pSrc2, src2Step, pDst, dstStep, roiSize); break;
    default: compose_image<5>(premul, pSrc1, src1Step, pSrc2, src2Step, pDst, dstStep, roiSize); break;
    }
    return ippStsNoErr;
}

} // namespace IP_NS

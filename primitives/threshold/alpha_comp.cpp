// Porter-Duff compositing of two RGBA images with 8-bit alpha (255 stands for 1).
#include "primitives/core/simd.h"

#include "primitives/core/kernel.h"

namespace IP_NS {
namespace {

// x * y / 255 in integers; x * y + (x * y >> 8) + 1 stays below 2^16 for 8-bit x and y.
IP_INLINE int mul255(int x, int y) {
    const int p = x * y;
    return (p + (p >> 8) + 1) >> 8;
}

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
// (p + (p >> 8) + 1) >> 8 equals ((p + 1) * 257) >> 16 for every p in 0 ... 255 * 255
// (checked exhaustively), which is one add and one high multiply.
IP_INLINE __m128i mul255_v(__m128i x, __m128i y) {
    const __m128i p = _mm_mullo_epi16(x, y);
    return _mm_mulhi_epu16(_mm_add_epi16(p, _mm_set1_epi16(1)), _mm_set1_epi16(257));
}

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
        pa = mul255_v(a, _mm_or_si128(aa, alpha255));
        pb = mul255_v(b, _mm_or_si128(ab, alpha255));
    }
    const __m128i na = _mm_sub_epi16(c255, aa), nb = _mm_sub_epi16(c255, ab);
    switch (kOp) {
    case 0: return _mm_add_epi16(pa, mul255_v(na, pb));
    case 1: return mul255_v(pa, ab);
    case 2: return mul255_v(nb, pa);
    case 3: {
        const __m128i r = _mm_add_epi16(mul255_v(na, pb), mul255_v(pa, ab));
        return _mm_or_si128(_mm_andnot_si128(alphaLane, r), _mm_and_si128(alphaLane, ab));
    }
    case 4: return _mm_add_epi16(mul255_v(na, pb), mul255_v(nb, pa));
    default: return _mm_add_epi16(pa, pb);
    }
}
#endif

template <int kOp, bool kPremul>
IP_INLINE void compose_rows(const Ipp8u* src1, int src1Step, const Ipp8u* src2, int src2Step, Ipp8u* dst,
                            int dstStep, IppiSize roi) {
    for (int y = 0; y < roi.height; ++y) {
        const Ipp8u* a = src1 + intptr_t(y) * src1Step;
        const Ipp8u* b = src2 + intptr_t(y) * src2Step;
        Ipp8u* d = dst + intptr_t(y) * dstStep;
        intptr_t x = 0; // 4 * x may pass 2^31 in one very long row
#if IP_ISA >= IP_ISA_SSE2
        const __m128i zero = _mm_setzero_si128();
        for (; x + 4 <= roi.width; x += 4) {
            const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 4 * x));
            const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 4 * x));
            const __m128i alo = _mm_unpacklo_epi8(va, zero), ahi = _mm_unpackhi_epi8(va, zero);
            const __m128i blo = _mm_unpacklo_epi8(vb, zero), bhi = _mm_unpackhi_epi8(vb, zero);
#if IP_ISA >= IP_ISA_SSSE3
            // Alphas spread straight from the packed bytes (index -1 gives the zero high bytes).
            const __m128i spreadLo = _mm_setr_epi8(3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1);
            const __m128i spreadHi = _mm_setr_epi8(11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1);
            const __m128i aalo = _mm_shuffle_epi8(va, spreadLo), aahi = _mm_shuffle_epi8(va, spreadHi);
            const __m128i ablo = _mm_shuffle_epi8(vb, spreadLo), abhi = _mm_shuffle_epi8(vb, spreadHi);
#else
            const __m128i aalo = broadcast_alpha(alo), aahi = broadcast_alpha(ahi);
            const __m128i ablo = broadcast_alpha(blo), abhi = broadcast_alpha(bhi);
#endif
            const __m128i lo = compose_v<kOp, kPremul>(alo, blo, aalo, ablo);
            const __m128i hi = compose_v<kOp, kPremul>(ahi, bhi, aahi, abhi);
            // Packing saturates to 255.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * x), _mm_packus_epi16(lo, hi));
        }
#endif
        for (; x < roi.width; ++x) compose_pixel<kOp, kPremul>(a + 4 * x, b + 4 * x, d + 4 * x);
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

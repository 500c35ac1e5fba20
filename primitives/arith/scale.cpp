// Scaling conversions: 16u to 8u, and 32f to and from 8u over a value range.
#include "primitives/arith/intrinsics.h"

#include "primitives/core/kernel.h"
#include "primitives/arith/arith_common.h"

namespace IP_NS {
namespace {

// 255 / 65535 in single precision.
constexpr Ipp32f kScale16uTo8u = 0.0038910506f;

IP_INLINE Ipp8u scale_16u_accurate(Ipp16u s) { return round_half_offset_to_byte(Ipp32f(s) * kScale16uTo8u + 0.5f); }

// The fast hint in 32-bit wrapping arithmetic: x = s - 32768, ((x - (x >> 8)) >> 8) - 128, low byte.
IP_INLINE Ipp8u scale_16u_fast(Ipp16u s) {
    Ipp32u x = Ipp32u(s) - 32768u;
    Ipp32u y = (x - (x >> 8)) >> 8;
    return Ipp8u(y - 128u);
}

#if IP_ISA >= IP_ISA_SSE2
// For every 16-bit s the fast hint equals (s - (s >> 8) + 128) >> 8, which stays inside 16 bits.
IP_INLINE __m128i scale_16u_fast8(__m128i s) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_sub_epi16(s, _mm_srli_epi16(s, 8)), _mm_set1_epi16(128)), 8);
}

// round_half_offset_to_byte on four values: min(256, t) keeps NaN, whose truncation
// 0x80000000 saturates to 0 like every negative result; 256 saturates to 255.
IP_INLINE __m128i round_half_offset4(__m128 t) {
    t = _mm_min_ps(_mm_set1_ps(256.0f), t);
    __m128i r = _mm_cvttps_epi32(t);
    __m128i exact = _mm_castps_si128(_mm_cmpeq_ps(_mm_cvtepi32_ps(r), t));
    return _mm_sub_epi32(r, _mm_and_si128(_mm_and_si128(r, _mm_set1_epi32(1)), exact));
}

IP_INLINE __m128i pack_to_bytes(__m128i a, __m128i b, __m128i c, __m128i d) {
    return _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
}

IP_INLINE __m128i scale_16u_accurate4(__m128i s32) {
    const __m128 k = _mm_set1_ps(kScale16uTo8u), half = _mm_set1_ps(0.5f);
    return round_half_offset4(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(s32), k), half));
}
#endif

template <bool kAccurate>
IP_INLINE void scale_16u_row(const Ipp16u* s, Ipp8u* d, size_t n) {
#if IP_ISA >= IP_ISA_SSE2
    if (n >= 16) {
        for_each_vector(d, n, [&](size_t i) {
            __m128i a = load16(s + i), b = load16(s + i + 8);
            if (!kAccurate) return _mm_packus_epi16(scale_16u_fast8(a), scale_16u_fast8(b));
            const __m128i zero = _mm_setzero_si128();
            return pack_to_bytes(scale_16u_accurate4(_mm_unpacklo_epi16(a, zero)),
                                 scale_16u_accurate4(_mm_unpackhi_epi16(a, zero)),
                                 scale_16u_accurate4(_mm_unpacklo_epi16(b, zero)),
                                 scale_16u_accurate4(_mm_unpackhi_epi16(b, zero)));
        });
        return;
    }
#endif
    for (size_t i = 0; i < n; ++i) d[i] = kAccurate ? scale_16u_accurate(s[i]) : scale_16u_fast(s[i]);
}

IP_INLINE IppStatus scale_16u(const Ipp16u* s, int sStep, Ipp8u* d, int dStep, IppiSize roi, IppHintAlgorithm hint,
                              size_t channels) {
    if (!s || !d) return ippStsNullPtrErr;
    if (bad_size(roi)) return ippStsSizeErr;
    if (sStep < 1 || dStep < 1) return ippStsStepErr;
    size_t n = size_t(roi.width) * channels;
    int h = roi.height;
    if (h > 1 && is_row_length(sStep, 2 * n) && is_row_length(dStep, n)) {
        n *= size_t(h);
        h = 1;
    }
    for (int y = 0; y < h; ++y) {
        if (hint == ippAlgHintAccurate) scale_16u_row<true>(row_at(s, sStep, y), row_at(d, dStep, y), n);
        else scale_16u_row<false>(row_at(s, sStep, y), row_at(d, dStep, y), n);
    }
    return ippStsNoErr;
}

// A range that is empty, reversed or NaN is refused before anything else.
IP_INLINE bool bad_range(Ipp32f vMin, Ipp32f vMax) { return !(vMax - vMin > 0.0f); }

// v >= vMax gives 255, v <= vMin gives 0, else t = v k + (0.5 + (-k) vMin) rounded to nearest
// even; a t that rounds past 255 (possible just below vMax) is clamped, a NaN gives 0.
struct Scale32fTo8u {
    Ipp32f vMin, vMax, k, offset;
    Scale32fTo8u(Ipp32f lo, Ipp32f hi) : vMin(lo), vMax(hi), k(255.0f / (hi - lo)), offset(0.5f + (-k) * lo) {}
    IP_INLINE Ipp8u s(Ipp32f v) const {
        if (v >= vMax) return 255;
        if (v <= vMin) return 0;
        return round_half_offset_to_byte(v * k + offset);
    }
#if IP_ISA >= IP_ISA_SSE2
    IP_INLINE __m128i v4(__m128 v) const {
        __m128i r = round_half_offset4(_mm_add_ps(_mm_mul_ps(v, _mm_set1_ps(k)), _mm_set1_ps(offset)));
        __m128i high = _mm_castps_si128(_mm_cmpge_ps(v, _mm_set1_ps(vMax)));
        __m128i low = _mm_castps_si128(_mm_cmple_ps(v, _mm_set1_ps(vMin)));
        r = _mm_andnot_si128(low, r);
        return _mm_or_si128(_mm_andnot_si128(high, r), _mm_and_si128(high, _mm_set1_epi32(255)));
    }
    IP_INLINE __m128i v16(const Ipp32f* p) const {
        return pack_to_bytes(v4(load4f(p)), v4(load4f(p + 4)), v4(load4f(p + 8)), v4(load4f(p + 12)));
    }
#endif
};

template <bool kAc4>
IP_INLINE void scale_32f_row(const Ipp32f* s, Ipp8u* d, size_t n, const Scale32fTo8u& op) {
#if IP_ISA >= IP_ISA_SSE2
    if (n >= 16) {
        if (kAc4) {
            const __m128i keep = alpha_mask();
            for_each_vector(d, n, [&](size_t i) { return select_bytes(op.v16(s + i), load16(d + i), keep); });
        } else {
            for_each_vector(d, n, [&](size_t i) { return op.v16(s + i); });
        }
        return;
    }
#endif
    for (size_t i = 0; i < n; ++i)
        if (!kAc4 || (i & 3) != 3) d[i] = op.s(s[i]);
}

template <bool kAc4>
IP_INLINE IppStatus scale_32f(const Ipp32f* s, int sStep, Ipp8u* d, int dStep, IppiSize roi, Ipp32f vMin, Ipp32f vMax,
                              size_t channels) {
    if (bad_range(vMin, vMax)) return ippStsScaleRangeErr;
    if (!s || !d) return ippStsNullPtrErr;
    if (bad_size(roi)) return ippStsSizeErr;
    if (sStep < 1 || dStep < 1) return ippStsStepErr;
    const Scale32fTo8u op(vMin, vMax);
    size_t n = size_t(roi.width) * channels;
    int h = roi.height;
    if (h > 1 && is_row_length(sStep, 4 * n) && is_row_length(dStep, n)) {
        n *= size_t(h);
        h = 1;
    }
    for (int y = 0; y < h; ++y) scale_32f_row<kAc4>(row_at(s, sStep, y), row_at(d, dStep, y), n, op);
    return ippStsNoErr;
}

// s x ((vMax - vMin) / 255) + vMin, the factor computed once.
template <bool kAc4>
IP_INLINE void scale_8u_row(const Ipp8u* s, Ipp32f* d, size_t n, Ipp32f factor, Ipp32f vMin) {
    size_t i = 0;
#if IP_ISA >= IP_ISA_SSE2
    if (n >= 4) {
        const __m128 f = _mm_set1_ps(factor), base = _mm_set1_ps(vMin);
        auto four = [&](size_t j) {
            int w;
            __builtin_memcpy(&w, s + j, 4);
#if IP_ISA >= IP_ISA_SSE41
            __m128i v = _mm_cvtepu8_epi32(_mm_cvtsi32_si128(w));
#else
            const __m128i zero = _mm_setzero_si128();
            __m128i v = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(w), zero), zero);
#endif
            __m128 r = _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(v), f), base);
            if (kAc4) {
#if IP_ISA >= IP_ISA_SSE41
                r = _mm_blend_ps(r, load4f(d + j), 0x8);
#else
                const __m128 keep = _mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, 0));
                r = _mm_or_ps(_mm_andnot_ps(keep, r), _mm_and_ps(keep, load4f(d + j)));
#endif
            }
            return r;
        };
        for_each_vector_f(d, n, four);
        return;
    }
#endif
    for (; i < n; ++i)
        if (!kAc4 || (i & 3) != 3) d[i] = Ipp32f(s[i]) * factor + vMin;
}

template <bool kAc4>
IP_INLINE IppStatus scale_8u(const Ipp8u* s, int sStep, Ipp32f* d, int dStep, IppiSize roi, Ipp32f vMin, Ipp32f vMax,
                             size_t channels) {
    if (bad_range(vMin, vMax)) return ippStsScaleRangeErr;
    if (!s || !d) return ippStsNullPtrErr;
    if (bad_size(roi)) return ippStsSizeErr;
    if (sStep < 1 || dStep < 1) return ippStsStepErr;
    const Ipp32f factor = (vMax - vMin) / 255.0f;
    size_t n = size_t(roi.width) * channels;
    int h = roi.height;
    if (h > 1 && is_row_length(sStep, n) && is_row_length(dStep, 4 * n)) {
        n *= size_t(h);
        h = 1;
    }
    for (int y = 0; y < h; ++y) scale_8u_row<kAc4>(row_at(s, sStep, y), row_at(d, dStep, y), n, factor, vMin);
    return ippStsNoErr;
}

} // namespace

IP_DEFINE(ippiScale_16u8u_C1R)(const Ipp16u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize,
                               IppHintAlgorithm hint) {
    return scale_16u(pSrc, srcStep, pDst, dstStep, roiSize, hint, 1);
}
IP_DEFINE(ippiScale_16u8u_C3R)(const Ipp16u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize,
                               IppHintAlgorithm hint) {
    return scale_16u(pSrc, srcStep, pDst, dstStep, roiSize, hint, 3);
}
IP_DEFINE(ippiScale_16u8u_C4R)(const Ipp16u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize,
                               IppHintAlgorithm hint) {
    return scale_16u(pSrc, srcStep, pDst, dstStep, roiSize, hint, 4);
}

IP_DEFINE(ippiScale_32f8u_C1R)(const Ipp32f* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize,
                               Ipp32f vMin, Ipp32f vMax) {
    return scale_32f<false>(pSrc, srcStep, pDst, dstStep, roiSize, vMin, vMax, 1);
}
IP_DEFINE(ippiScale_32f8u_C3R)(const Ipp32f* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize,
                               Ipp32f vMin, Ipp32f vMax) {
    return scale_32f<false>(pSrc, srcStep, pDst, dstStep, roiSize, vMin, vMax, 3);
}
IP_DEFINE(ippiScale_32f8u_AC4R)(const Ipp32f* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize,
                                Ipp32f vMin, Ipp32f vMax) {
    return scale_32f<true>(pSrc, srcStep, pDst, dstStep, roiSize, vMin, vMax, 4);
}

IP_DEFINE(ippiScale_8u32f_C1R)(const Ipp8u* pSrc, int srcStep, Ipp32f* pDst, int dstStep, IppiSize roiSize,
                               Ipp32f vMin, Ipp32f vMax) {
    return scale_8u<false>(pSrc, srcStep, pDst, dstStep, roiSize, vMin, vMax, 1);
}
IP_DEFINE(ippiScale_8u32f_C3R)(const Ipp8u* pSrc, int srcStep, Ipp32f* pDst, int dstStep, IppiSize roiSize,
                               Ipp32f vMin, Ipp32f vMax) {
    return scale_8u<false>(pSrc, srcStep, pDst, dstStep, roiSize, vMin, vMax, 3);
}
IP_DEFINE(ippiScale_8u32f_AC4R)(const Ipp8u* pSrc, int srcStep, Ipp32f* pDst, int dstStep, IppiSize roiSize,
                                Ipp32f vMin, Ipp32f vMax) {
    return scale_8u<true>(pSrc, srcStep, pDst, dstStep, roiSize, vMin, vMax, 4);
}

} // namespace IP_NS

// Scaling conversions: 16u to 8u, and 32f to and from 8u over a value range.
#include "primitives/core/simd.h"

#include "primitives/core/kernel.h"
#include "primitives/arith/arith_common.h"

namespace IP_NS {
namespace {

// 255 / 65535 in single precision.
constexpr Ipp32f kScale16uTo8u = 0.0038910506f;

// By the integer form given above scale_16u_fast8, the result equals (s + 128) / 257. For example,
// s = 257 gives 1 and s = 65535 gives 255.
IP_INLINE Ipp8u scale_16u_accurate(Ipp16u s) { return round_half_offset_to_byte(Ipp32f(s) * kScale16uTo8u + 0.5f); }

// The fast hint in 32-bit wrapping arithmetic: x = s - 32768, ((x - (x >> 8)) >> 8) - 128, low byte.
IP_INLINE Ipp8u scale_16u_fast(Ipp16u s) {
    // Unsigned arithmetic wraps modulo 2^32, so subtracting 32768 is well defined for small s, and
    // the final conversion keeps the low byte. For s = 65535: x = 32767, y = (32767 - 127) >> 8 =
    // 127, and 127 - 128 wraps to a low byte of 255. s = 0 gives 0.
    Ipp32u x = Ipp32u(s) - 32768u;
    Ipp32u y = (x - (x >> 8)) >> 8;
    return Ipp8u(y - 128u);
}

#if IP_ISA >= IP_ISA_SSE2
// Over every 16-bit s the fast hint equals (s - (s >> 8) + 128) >> 8 and the accurate one equals
// (s + 128) / 257 = (s - ((s + 128) >> 8) + 128) >> 8, all inside 16 bits ((s + 128) >> 8 is
// taken as ((s >> 1) + 64) >> 7).
IP_INLINE __m128i scale_16u_fast8(__m128i s) {
    // s - (s >> 8) + 128 is at most 65535 - 255 + 128 = 65408, so the 16-bit add never wraps and
    // the logical shift yields 0 to 255.
    return _mm_srli_epi16(_mm_add_epi16(_mm_sub_epi16(s, _mm_srli_epi16(s, 8)), _mm_set1_epi16(128)), 8);
}
IP_INLINE __m128i scale_16u_accurate8(__m128i s) {
    // s + 128 itself could pass 65535 (s = 65535 gives 65663), so the halved form is used: (32767
    // + 64) >> 7 = 256, the same as 65663 >> 8. Then 65535 - 256 + 128 = 65407, which shifts to
    // 255.
    __m128i high = _mm_srli_epi16(_mm_add_epi16(_mm_srli_epi16(s, 1), _mm_set1_epi16(64)), 7);
    return _mm_srli_epi16(_mm_add_epi16(_mm_sub_epi16(s, high), _mm_set1_epi16(128)), 8);
}
#endif

template <bool kAccurate>
IP_INLINE void scale_16u_row(const Ipp16u* s, Ipp8u* d, size_t n) {
#if IP_ISA >= IP_ISA_SSE2
    if (n >= 16) {
        for_each_vector(d, n, [&](size_t i) IP_LAMBDA_INLINE {
            // Each 16-byte output takes sixteen 16-bit samples, read as two vectors of eight.
            __m128i a = load16(s + i), b = load16(s + i + 8);
            // Both forms end in a shift by 8, so every lane is 0 to 255 and packing to bytes loses
            // nothing.
            if (kAccurate) return pack_i16_to_u8(scale_16u_accurate8(a), scale_16u_accurate8(b));
            return pack_i16_to_u8(scale_16u_fast8(a), scale_16u_fast8(b));
        });
        return;
    }
#endif
    for (size_t i = 0; i < n; ++i) {
        const Ipp16u v = load_sample(s + i);
        d[i] = kAccurate ? scale_16u_accurate(v) : scale_16u_fast(v);
    }
}

IP_INLINE IppStatus scale_16u(const Ipp16u* s, int sStep, Ipp8u* d, int dStep, IppiSize roi, IppHintAlgorithm hint,
                              size_t channels) {
    if (!s || !d) return ippStsNullPtrErr;
    if (bad_size(roi)) return ippStsSizeErr;
    if (sStep < 1 || dStep < 1) return ippStsStepErr;
    // The row length is counted in samples; source samples are 2 bytes and destination samples 1
    // byte.
    const auto [n, h] = rows_of(size_t(roi.width) * channels, roi.height, sStep, 2, dStep, 1);
    for (int y = 0; y < h; ++y) {
        // Only ippAlgHintAccurate selects the accurate form, and any other hint takes the fast
        // one.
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
    // t(v) never decreases with v and the rounding never decreases with t, so when vMin and
    // vMax themselves round to 0 and 255 the two range tests are implied by clamping the result.
    bool monotone;
    // t(v) = k (v - lo) + 0.5, so in exact arithmetic tLo is 0.5 and tHi is 255.5; for example, lo
    // = -1 and hi = 1 give k = 127.5 and offset = 128. Rounding error can move both, so monotone
    // checks them through the same rounding. The test tHi < 4096 keeps in-range values below the
    // 4096 cap used in v4.
    Scale32fTo8u(Ipp32f lo, Ipp32f hi) : vMin(lo), vMax(hi), k(255.0f / (hi - lo)), offset(0.5f + (-k) * lo) {
        const Ipp32f tLo = lo * k + offset, tHi = hi * k + offset;
        monotone = round_half_offset_to_byte(tLo) == 0 && round_half_offset_to_byte(tHi) == 255 && tHi < 4096.0f;
    }
    IP_INLINE Ipp8u s(Ipp32f v) const {
        if (v >= vMax) return 255;
        if (v <= vMin) return 0;
        return round_half_offset_to_byte(v * k + offset);
    }
#if IP_ISA >= IP_ISA_SSE2
    // min(4096, t) keeps NaN (the second operand wins) and keeps the conversion in range.
    // kFast: monotone, and the caller's mode rounds to nearest.
    template <bool kFast>
    IP_INLINE __m128i v4(__m128 v, __m128 kv, __m128 ov) const {
        __m128 t = _mm_min_ps(_mm_set1_ps(4096.0f), mul_add(v, kv, ov));
        __m128i r = round_half_offset4<kFast>(t);
        if (kFast) return r;
        // Without kFast, the range tests are applied per lane. The compares give all-ones lanes;
        // lanes at or below vMin are cleared, and lanes at or above vMax are forced to 255. A NaN
        // v fails both compares and keeps whatever the rounding produced.
        __m128i high = _mm_castps_si128(_mm_cmpge_ps(v, _mm_set1_ps(vMax)));
        __m128i low = _mm_castps_si128(_mm_cmple_ps(v, _mm_set1_ps(vMin)));
        r = _mm_andnot_si128(low, r);
        return _mm_or_si128(_mm_andnot_si128(high, r), _mm_and_si128(high, _mm_set1_epi32(255)));
    }
#endif
};

template <bool kAc4, bool kFast>
IP_INLINE void scale_32f_row(const Ipp32f* s, Ipp8u* d, size_t n, const Scale32fTo8u& op) {
#if IP_ISA >= IP_ISA_SSE2
    if (n >= 16) {
        const __m128 kv = _mm_set1_ps(op.k), ov = _mm_set1_ps(op.offset);
        const __m128i keep = alpha_mask();
        for_each_vector(d, n, [&](size_t i) IP_LAMBDA_INLINE {
            const Ipp32f* p = s + i;
            // Sixteen floats become four vectors of 32-bit results, which are packed into sixteen
            // bytes for one output vector.
            __m128i r = pack_i32_to_u8(op.v4<kFast>(load4f(p), kv, ov), op.v4<kFast>(load4f(p + 4), kv, ov),
                                       op.v4<kFast>(load4f(p + 8), kv, ov), op.v4<kFast>(load4f(p + 12), kv, ov));
            // In AC4, the select keeps byte 3 of each pixel from the destination.
            return kAc4 ? select(keep, load16(d + i), r) : r;
        });
        return;
    }
#endif
    // The scalar path writes every sample through s(), which applies the range tests itself, so
    // kFast has no effect on rows shorter than 16. In AC4, (i & 3) == 3 is the alpha byte, and it
    // is skipped.
    for (size_t i = 0; i < n; ++i)
        if (!kAc4 || (i & 3) != 3) d[i] = op.s(load_sample(s + i));
}

template <bool kAc4, bool kFast>
IP_INLINE void scale_32f_rows(const Ipp32f* s, int sStep, Ipp8u* d, int dStep, size_t n, int h, const Scale32fTo8u& op) {
    for (int y = 0; y < h; ++y) scale_32f_row<kAc4, kFast>(row_at(s, sStep, y), row_at(d, dStep, y), n, op);
}

template <bool kAc4>
IP_INLINE IppStatus scale_32f(const Ipp32f* s, int sStep, Ipp8u* d, int dStep, IppiSize roi, Ipp32f vMin, Ipp32f vMax,
                              size_t channels) {
    if (bad_range(vMin, vMax)) return ippStsScaleRangeErr;
    if (!s || !d) return ippStsNullPtrErr;
    if (bad_size(roi)) return ippStsSizeErr;
    if (sStep < 1 || dStep < 1) return ippStsStepErr;
    const Scale32fTo8u op(vMin, vMax);
    const auto [n, h] = rows_of(size_t(roi.width) * channels, roi.height, sStep, 4, dStep, 1);
    // The fast choice is made once per call. It needs an SSE2 build, a monotone mapping and a
    // round-to-nearest mode; otherwise every lane also runs the range tests.
    if (IP_ISA >= IP_ISA_SSE2 && op.monotone && caller_rounds_to_nearest())
        scale_32f_rows<kAc4, true>(s, sStep, d, dStep, n, h, op);
    else
        scale_32f_rows<kAc4, false>(s, sStep, d, dStep, n, h, op);
    return ippStsNoErr;
}

// s x ((vMax - vMin) / 255) + vMin, the factor computed once.
template <bool kAc4>
IP_INLINE void scale_8u_row(const Ipp8u* s, Ipp32f* d, size_t n, Ipp32f factor, Ipp32f vMin) {
    // i is declared outside the vector block so that the scalar loop also compiles without SSE2.
    size_t i = 0;
#if IP_ISA >= IP_ISA_SSE2
    if (n >= 4) {
        const __m128 f = _mm_set1_ps(factor), base = _mm_set1_ps(vMin);
        for_each_vector(d, n, [&](size_t j) IP_LAMBDA_INLINE {
            // Four bytes are widened to 32-bit integers, converted to float and mapped as s x
            // factor + vMin. In AC4 each four-float vector is exactly one pixel, and the blend
            // keeps the destination's fourth float, as the scalar loop does.
            __m128 r = mul_add(_mm_cvtepi32_ps(load4_u8_to_i32(s + j)), f, base);
            return kAc4 ? blend_f32<8>(r, load4f(d + j)) : r;
        });
        return;
    }
#endif
    for (; i < n; ++i)
        if (!kAc4 || (i & 3) != 3) store_sample(d + i, Ipp32f(s[i]) * factor + vMin);
}

template <bool kAc4>
IP_INLINE IppStatus scale_8u(const Ipp8u* s, int sStep, Ipp32f* d, int dStep, IppiSize roi, Ipp32f vMin, Ipp32f vMax,
                             size_t channels) {
    if (bad_range(vMin, vMax)) return ippStsScaleRangeErr;
    if (!s || !d) return ippStsNullPtrErr;
    if (bad_size(roi)) return ippStsSizeErr;
    if (sStep < 1 || dStep < 1) return ippStsStepErr;
    // The range is checked first, so the factor is positive. For vMin = 0 and vMax = 1 the factor
    // is 1/255, so 0 maps to exactly vMin and 255 maps to about 1.
    const Ipp32f factor = (vMax - vMin) / 255.0f;
    // Source samples are 1 byte and destination samples are 4 bytes.
    const auto [n, h] = rows_of(size_t(roi.width) * channels, roi.height, sStep, 1, dStep, 4);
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
    // AC4 counts four samples per pixel, and kAc4 leaves the alpha as it was.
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

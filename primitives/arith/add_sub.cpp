// Add and Sub of 8u images with a scale factor, and single-precision Add in place.
#include "primitives/core/simd.h"

#include "primitives/core/kernel.h"
#include "primitives/arith/arith_common.h"

namespace IP_NS {
namespace {

// Beyond these factors every result rounds to 0: the region is simply cleared.
constexpr int kAddZeroFillAbove = 9;
// The largest raw results are 510 for Add and 255 for Sub; 510 / 2^9 and 255 / 2^8 still round to
// 1, while one factor more gives a quotient below one half, which rounds to 0.
constexpr int kSubZeroFillAbove = 8;

// v / 2^sf rounded to nearest, ties to even, for v >= 0 and sf >= 1.
IP_INLINE int shift_round_even(int v, int sf) { return (v + (1 << (sf - 1)) - 1 + ((v >> sf) & 1)) >> sf; }

// The raw result: a + b, or b - a floored at 0 (every factor saturates or scales the non-negative part).
template <bool kSub>
IP_INLINE int raw_value(int a, int b) {
    // Sub returns the second operand minus the first, so pSrc2 - pSrc1 (or pSrcDst - pSrc in
    // place); a = 10, b = 3 gives 0.
    return kSub ? (b > a ? b - a : 0) : a + b;
}

#if IP_ISA >= IP_ISA_SSE2
template <bool kSub>
IP_INLINE __m128i saturated_bytes(__m128i a, __m128i b) {
    // Saturating byte arithmetic gives the same result as raw_value clamped to 0 ... 255, which
    // the other vector paths build on.
    return kSub ? _mm_subs_epu8(b, a) : _mm_adds_epu8(a, b);
}
#endif

// scaleFactor 0: the raw value saturated.
template <bool kSub>
struct SaturateOp {
    IP_INLINE Ipp8u s(int a, int b) const { return clamp_byte(raw_value<kSub>(a, b)); }
#if IP_ISA >= IP_ISA_SSE2
    IP_INLINE __m128i v(__m128i a, __m128i b) const { return saturated_bytes<kSub>(a, b); }
#endif
};

// scaleFactor 1 ... 9 (Add) or 8 (Sub): rounded shift; the sum needs 16 bits, the difference does not.
template <bool kSub>
struct RoundOp {
    int sf;
    // shift_round_even adds 2^(sf-1) - 1 plus the bit that becomes the quotient's lowest, so exact
    // halves go to the even side: 6 >> 2 gives 2 (1.5 up), 10 >> 2 gives 2 (2.5 down). With sf >=
    // 1 and raw values up to 510 the result never exceeds 255, so the byte cast cannot wrap.
    IP_INLINE Ipp8u s(int a, int b) const { return Ipp8u(shift_round_even(raw_value<kSub>(a, b), sf)); }
#if IP_ISA >= IP_ISA_SSE2
    // The vector form of shift_round_even on 16-bit lanes: bias is 2^(sf-1) - 1 and odd is bit sf
    // of the value; the sum is at most 510 + 255 + 1 = 766, so no lane overflows.
    IP_INLINE __m128i round16(__m128i v) const {
        const __m128i count = _mm_cvtsi32_si128(sf);
        const __m128i bias = _mm_set1_epi16(short((1 << (sf - 1)) - 1));
        const __m128i one = _mm_set1_epi16(1);
        __m128i odd = _mm_and_si128(_mm_srl_epi16(v, count), one);
        return _mm_srl_epi16(_mm_add_epi16(_mm_add_epi16(v, bias), odd), count);
    }
    // Add widens both operands before adding because a sum can reach 510; a Sub difference already
    // fits a byte, so it is saturated first and widened after. Every rounded lane is at most 255,
    // so the pack does not clip.
    IP_INLINE __m128i v(__m128i a, __m128i b) const {
        __m128i lo, hi;
        if (kSub) {
            __m128i d = _mm_subs_epu8(b, a);
            lo = widen_lo_u8(d);
            hi = widen_hi_u8(d);
        } else {
            lo = _mm_add_epi16(widen_lo_u8(a), widen_lo_u8(b));
            hi = _mm_add_epi16(widen_hi_u8(a), widen_hi_u8(b));
        }
        return pack_i16_to_u8(round16(lo), round16(hi));
    }
#endif
};

// scaleFactor -1 ... -7: the raw value times 2^k, saturated.
template <bool kSub>
struct ShiftLeftOp {
    int k;
    // k is the negated factor, 1 ... 7; a = 100, b = 50, k = 1 gives 150 << 1 = 300, clamped to
    // 255.
    IP_INLINE Ipp8u s(int a, int b) const { return clamp_byte(raw_value<kSub>(a, b) << k); }
#if IP_ISA >= IP_ISA_SSE2
    IP_INLINE __m128i v(__m128i a, __m128i b) const {
        // A saturated value at or above 256 >> k overflows whatever it was exactly.
        __m128i s = saturated_bytes<kSub>(a, b);
        // limit is the smallest value whose shift passes 255; for k = 2 it is 64, so 63 becomes
        // 252 while 64 and above become 255.
        const __m128i limit = _mm_set1_epi8(char((255 >> k) + 1));
        __m128i over = _mm_cmpeq_epi8(_mm_max_epu8(s, limit), s);
        // The shift works on 16-bit lanes, so high bits of each low byte spill into the low k bits
        // of its neighbour; masking every byte with 0xFF << k clears them, and the OR with over
        // sets overflowed bytes to 255.
        __m128i shifted = _mm_and_si128(_mm_sll_epi16(s, _mm_cvtsi32_si128(k)), _mm_set1_epi8(char(0xFF << k)));
        return _mm_or_si128(shifted, over);
    }
#endif
};

// scaleFactor below -7: any positive value saturates.
template <bool kSub>
struct NonZeroOp {
    // A shift by 8 or more takes any value of 1 or above to at least 256, so the result is only 0
    // or 255.
    IP_INLINE Ipp8u s(int a, int b) const { return raw_value<kSub>(a, b) > 0 ? 255 : 0; }
#if IP_ISA >= IP_ISA_SSE2
    IP_INLINE __m128i v(__m128i a, __m128i b) const {
        // The saturated value is zero exactly when the raw value is: Add of two zeros, or Sub with
        // b not above a; the XOR inverts the zero mask.
        __m128i zero = _mm_cmpeq_epi8(saturated_bytes<kSub>(a, b), _mm_setzero_si128());
        return _mm_xor_si128(zero, _mm_set1_epi8(-1));
    }
#endif
};

// n is the row length in bytes; kAc4 is forwarded to binary_rows and chooses the AC4 set for the
// zero fill.
template <bool kSub, bool kAc4>
IP_INLINE void add_sub_rows(const Ipp8u* a, int aStep, const Ipp8u* b, int bStep, Ipp8u* d, int dStep, size_t n,
                            int h, int sf) {
    // The zero-fill test runs first, so RoundOp only sees 1 ... 9 for Add and 1 ... 8 for Sub; Add
    // with factor 10 or Sub with 9 clears the region without reading the sources.
    if (sf > (kSub ? kSubZeroFillAbove : kAddZeroFillAbove)) {
        // The zero fill is the one-channel set over the row's bytes, or the internal AC4 set.
        static const Ipp8u zeros[3] = {0, 0, 0};
        // The AC4 set takes one value per colour channel, hence three zeros, and counts pixels, so
        // n / 4 turns bytes back into width.
        if (kAc4) IP_VARIANT(ippiSet_8u_AC4R)(zeros, d, dStep, {int(n / 4), h});
        else IP_VARIANT(ippiSet_8u_C1R)(0, d, dStep, {int(n), h});
    } else if (sf == 0) {
        binary_rows<kAc4>(a, aStep, b, bStep, d, dStep, n, h, SaturateOp<kSub>{});
    } else if (sf > 0) {
        binary_rows<kAc4>(a, aStep, b, bStep, d, dStep, n, h, RoundOp<kSub>{sf});
    } else if (sf >= -7) {
        // Factors -1 ... -7 become left shifts by k = -sf; sf = -3 turns a raw 40 into 320,
        // saturated to 255.
        binary_rows<kAc4>(a, aStep, b, bStep, d, dStep, n, h, ShiftLeftOp<kSub>{-sf});
    } else {
        binary_rows<kAc4>(a, aStep, b, bStep, d, dStep, n, h, NonZeroOp<kSub>{});
    }
}

template <bool kSub, bool kAc4>
IP_INLINE IppStatus add_sub(const Ipp8u* a, int aStep, const Ipp8u* b, int bStep, Ipp8u* d, int dStep, IppiSize roi,
                            int sf, size_t bytesPerPixel) {
    // Pointers are checked before the size, and the byte width is formed in size_t so width times
    // 4 is not computed in int.
    if (!a || !b || !d) return ippStsNullPtrErr;
    if (bad_size(roi)) return ippStsSizeErr;
    add_sub_rows<kSub, kAc4>(a, aStep, b, bStep, d, dStep, size_t(roi.width) * bytesPerPixel, roi.height, sf);
    return ippStsNoErr;
}

// The three-channel members run the one-channel member over 3 x width samples after their own width check.
template <bool kSub>
IP_INLINE IppStatus add_sub_c3(const Ipp8u* a, int aStep, const Ipp8u* b, int bStep, Ipp8u* d, int dStep, IppiSize roi,
                               int sf) {
    // This width test comes before the null checks in add_sub, so a three-channel call with width
    // 0 and a null pointer returns ippStsSizeErr.
    if (roi.width < 1) return ippStsSizeErr;
    return add_sub<kSub, false>(a, aStep, b, bStep, d, dStep, roi, sf, 3);
}

IP_INLINE void add_32f_row(const Ipp32f* a, Ipp32f* d, size_t n) {
#if IP_ISA >= IP_ISA_SSE2
    // Rows of fewer than four floats take the scalar loop; otherwise for_each_vector covers the
    // whole row and the early return skips the loop.
    if (n >= 4) {
        for_each_vector(d, n, [&](size_t i) IP_LAMBDA_INLINE { 
            const __m128 x = load4f(d + i), y = load4f(a + i);
            return nan_as_sse4(x, y, _mm_add_ps(x, y));
        });
        return;
    }
#endif
    for (size_t i = 0; i < n; ++i) {
        const Ipp32f x = load_sample(d + i), y = load_sample(a + i);
        store_sample(d + i, nan_as_sse(x, y, x + y));
    }
}

IP_INLINE IppStatus add_32f_ir(const Ipp32f* a, int aStep, Ipp32f* d, int dStep, IppiSize roi, size_t channels) {
    if (!a || !d) return ippStsNullPtrErr;
    if (bad_size(roi)) return ippStsSizeErr;
    // rows_of turns the sample count, the height and both steps (with the 4-byte sample size) into
    // the per-row count n and the row count h the loop uses.
    const auto [n, h] = rows_of(size_t(roi.width) * channels, roi.height, aStep, 4, dStep, 4);
    for (int y = 0; y < h; ++y) add_32f_row(row_at(a, aStep, y), row_at(d, dStep, y), n);
    return ippStsNoErr;
}

} // namespace

// Each entry chooses bytes per pixel: 1 for C1, 3 through add_sub_c3, and 4 with kAc4 for AC4.
IP_DEFINE(ippiAdd_8u_C1RSfs)(const Ipp8u* pSrc1, int src1Step, const Ipp8u* pSrc2, int src2Step, Ipp8u* pDst,
                             int dstStep, IppiSize roiSize, int scaleFactor) {
    return add_sub<false, false>(pSrc1, src1Step, pSrc2, src2Step, pDst, dstStep, roiSize, scaleFactor, 1);
}
IP_DEFINE(ippiAdd_8u_C3RSfs)(const Ipp8u* pSrc1, int src1Step, const Ipp8u* pSrc2, int src2Step, Ipp8u* pDst,
                             int dstStep, IppiSize roiSize, int scaleFactor) {
    return add_sub_c3<false>(pSrc1, src1Step, pSrc2, src2Step, pDst, dstStep, roiSize, scaleFactor);
}
IP_DEFINE(ippiAdd_8u_AC4RSfs)(const Ipp8u* pSrc1, int src1Step, const Ipp8u* pSrc2, int src2Step, Ipp8u* pDst,
                              int dstStep, IppiSize roiSize, int scaleFactor) {
    return add_sub<false, true>(pSrc1, src1Step, pSrc2, src2Step, pDst, dstStep, roiSize, scaleFactor, 4);
}
// In-place members pass pSrcDst as both the second source and the destination, so pSrcDst becomes
// pSrc + pSrcDst, scaled.
IP_DEFINE(ippiAdd_8u_C1IRSfs)(const Ipp8u* pSrc, int srcStep, Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize,
                              int scaleFactor) {
    return add_sub<false, false>(pSrc, srcStep, pSrcDst, srcDstStep, pSrcDst, srcDstStep, roiSize, scaleFactor, 1);
}
IP_DEFINE(ippiAdd_8u_C3IRSfs)(const Ipp8u* pSrc, int srcStep, Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize,
                              int scaleFactor) {
    return add_sub_c3<false>(pSrc, srcStep, pSrcDst, srcDstStep, pSrcDst, srcDstStep, roiSize, scaleFactor);
}
IP_DEFINE(ippiAdd_8u_AC4IRSfs)(const Ipp8u* pSrc, int srcStep, Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize,
                               int scaleFactor) {
    return add_sub<false, true>(pSrc, srcStep, pSrcDst, srcDstStep, pSrcDst, srcDstStep, roiSize, scaleFactor, 4);
}

// Sub stores pSrc2 - pSrc1 floored at 0: pSrc1 = 30, pSrc2 = 100, factor 1 gives 70 / 2 = 35;
// swapped operands give 0.
IP_DEFINE(ippiSub_8u_C1RSfs)(const Ipp8u* pSrc1, int src1Step, const Ipp8u* pSrc2, int src2Step, Ipp8u* pDst,
                             int dstStep, IppiSize roiSize, int scaleFactor) {
    return add_sub<true, false>(pSrc1, src1Step, pSrc2, src2Step, pDst, dstStep, roiSize, scaleFactor, 1);
}
IP_DEFINE(ippiSub_8u_C3RSfs)(const Ipp8u* pSrc1, int src1Step, const Ipp8u* pSrc2, int src2Step, Ipp8u* pDst,
                             int dstStep, IppiSize roiSize, int scaleFactor) {
    return add_sub_c3<true>(pSrc1, src1Step, pSrc2, src2Step, pDst, dstStep, roiSize, scaleFactor);
}
IP_DEFINE(ippiSub_8u_AC4RSfs)(const Ipp8u* pSrc1, int src1Step, const Ipp8u* pSrc2, int src2Step, Ipp8u* pDst,
                              int dstStep, IppiSize roiSize, int scaleFactor) {
    return add_sub<true, true>(pSrc1, src1Step, pSrc2, src2Step, pDst, dstStep, roiSize, scaleFactor, 4);
}
// In place this stores pSrcDst - pSrc, so pSrcDst = 200, pSrc = 50, factor 0 leaves 150.
IP_DEFINE(ippiSub_8u_C1IRSfs)(const Ipp8u* pSrc, int srcStep, Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize,
                              int scaleFactor) {
    return add_sub<true, false>(pSrc, srcStep, pSrcDst, srcDstStep, pSrcDst, srcDstStep, roiSize, scaleFactor, 1);
}
IP_DEFINE(ippiSub_8u_C3IRSfs)(const Ipp8u* pSrc, int srcStep, Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize,
                              int scaleFactor) {
    return add_sub_c3<true>(pSrc, srcStep, pSrcDst, srcDstStep, pSrcDst, srcDstStep, roiSize, scaleFactor);
}
IP_DEFINE(ippiSub_8u_AC4IRSfs)(const Ipp8u* pSrc, int srcStep, Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize,
                               int scaleFactor) {
    return add_sub<true, true>(pSrc, srcStep, pSrcDst, srcDstStep, pSrcDst, srcDstStep, roiSize, scaleFactor, 4);
}

// pSrcDst += pSrc with no scale factor; the C3 member runs the same rows over three samples per
// pixel.
IP_DEFINE(ippiAdd_32f_C1IR)(const Ipp32f* pSrc, int srcStep, Ipp32f* pSrcDst, int srcDstStep, IppiSize roiSize) {
    return add_32f_ir(pSrc, srcStep, pSrcDst, srcDstStep, roiSize, 1);
}
IP_DEFINE(ippiAdd_32f_C3IR)(const Ipp32f* pSrc, int srcStep, Ipp32f* pSrcDst, int srcDstStep, IppiSize roiSize) {
    return add_32f_ir(pSrc, srcStep, pSrcDst, srcDstStep, roiSize, 3);
}

} // namespace IP_NS

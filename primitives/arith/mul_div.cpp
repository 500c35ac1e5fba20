// Multiplication by constants (8u scaled by 1/255, single precision), division by constants and
// the absolute difference from a constant.
#include "primitives/core/simd.h"

#include "primitives/core/kernel.h"
#include "primitives/arith/arith_common.h"

namespace IP_NS {
namespace {

#if IP_ISA >= IP_ISA_SSE2
// mul255 of sixteen bytes by the 16-bit constants cLo (bytes 0-7) and cHi (bytes 8-15).
IP_INLINE __m128i mul255_bytes(__m128i s, __m128i cLo, __m128i cHi) {
    // Bytes 0-7 are widened to 16 bits and scaled by cLo, bytes 8-15 by cHi, then both halves are
    // packed back to bytes. Keeping the halves separate lets a lane's constant depend on its byte
    // position, which the three-channel pattern needs.
    return pack_i16_to_u8(mul255_u16(widen_lo_u8(s), cLo), mul255_u16(widen_hi_u8(s), cHi));
}
#endif

// channels 1: c[0] everywhere; 3: c[0..2] repeating; 4: c[0..3]; AC4 (kAc4): c[0..2], byte 3 kept.
template <int kChannels, bool kAc4>
IP_INLINE void mul_scale_row(const Ipp8u* s, Ipp8u* d, size_t n, const Ipp8u* c) {
#if IP_ISA >= IP_ISA_SSE2
    // Rows of fewer than 16 bytes skip the vector code and fall through to the scalar loops below.
    // Longer rows are handled wholly by the vector branch, which then returns.
    if (n >= 16) {
        if (kChannels == 1) {
            const __m128i c16 = _mm_set1_epi16(c[0]);
            for_each_vector(d, n, [&](size_t i) IP_LAMBDA_INLINE { return mul255_bytes(load16(s + i), c16, c16); });
        } else if (kChannels == 3) {
            __m128i lo[3], hi[3];
            for (int p = 0; p < 3; ++p) {
                // Vector phase p starts at channel (16 p) mod 3 = p.
                short v[16];
                // For example, p = 2 gives lanes c[2], c[0], c[1], c[2] and so on. Three vectors
                // span 48 bytes, which is sixteen whole pixels, and after that the pattern
                // repeats.
                for (int k = 0; k < 16; ++k) v[k] = short(c[(p + k) % 3]);
                lo[p] = _mm_setr_epi16(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
                hi[p] = _mm_setr_epi16(v[8], v[9], v[10], v[11], v[12], v[13], v[14], v[15]);
            }
            // for_each_vector<3> passes the phase p of each vector, so the matching constant pair
            // is picked.
            for_each_vector<3>(d, n, [&](size_t i, int p) IP_LAMBDA_INLINE { return mul255_bytes(load16(s + i), lo[p], hi[p]); });
        } else {
            // Eight 16-bit lanes cover two four-byte pixels, so one constant vector serves every
            // position. The conditional operator evaluates only the chosen branch, so AC4 never
            // reads c[3], which its three-element array does not have. The 0 in that lane is
            // discarded by the select below.
            const __m128i c16 = _mm_setr_epi16(c[0], c[1], c[2], kAc4 ? 0 : c[3], c[0], c[1], c[2], kAc4 ? 0 : c[3]);
            if (kAc4) {
                const __m128i keep = alpha_mask();
                for_each_vector(d, n, [&](size_t i) IP_LAMBDA_INLINE {
                    // Byte 3 of each pixel is taken from the destination as read, so the alpha is
                    // kept. In place, that is the source alpha.
                    return select(keep, load16(d + i), mul255_bytes(load16(s + i), c16, c16));
                });
            } else {
                for_each_vector(d, n, [&](size_t i) IP_LAMBDA_INLINE { return mul255_bytes(load16(s + i), c16, c16); });
            }
        }
        return;
    }
#endif
    if (kChannels == 1) {
        for (size_t i = 0; i < n; ++i) d[i] = Ipp8u(mul255(s[i], c[0]));
    } else {
        // Each pass handles one pixel. Byte i + 3 is written only for plain four channels, so for
        // AC4 the destination's alpha stays as it was.
        for (size_t i = 0; i < n; i += kChannels) {
            d[i] = Ipp8u(mul255(s[i], c[0]));
            d[i + 1] = Ipp8u(mul255(s[i + 1], c[1]));
            d[i + 2] = Ipp8u(mul255(s[i + 2], c[2]));
            if (kChannels == 4 && !kAc4) d[i + 3] = Ipp8u(mul255(s[i + 3], c[3]));
        }
    }
}

template <int kChannels, bool kAc4>
IP_INLINE void mul_scale_rows(const Ipp8u* s, int sStep, Ipp8u* d, int dStep, size_t n, int h, const Ipp8u* c) {
    const Rows r = rows_of(n, h, sStep, 1, dStep, 1);
    // Each row is processed on its own from row_at(..., y), so the steps decide where rows start
    // and bytes between rows are not touched.
    for (int y = 0; y < r.h; ++y) mul_scale_row<kChannels, kAc4>(row_at(s, sStep, y), row_at(d, dStep, y), r.n, c);
}

// Steps are checked before the size here.
template <int kChannels, bool kAc4>
IP_INLINE IppStatus mul_c_scale(const Ipp8u* s, int sStep, const Ipp8u* c, Ipp8u* d, int dStep, IppiSize roi) {
    // Nothing is written unless every check passes. The constant pointer is checked too, since
    // every path reads it.
    if (!s || !d || !c) return ippStsNullPtrErr;
    if (sStep < 1 || dStep < 1) return ippStsStepErr;
    if (bad_size(roi)) return ippStsSizeErr;
    // When every used constant is equal, the image is treated as one single-channel run, which
    // takes the broadcast vector path. For example, C3 with {7, 7, 7} runs as mul_scale_rows<1>.
    // The && chain reads c[3] only for four channels, and AC4 is excluded because its byte 3 must
    // stay untouched.
    bool same = kChannels > 1 && !kAc4 && c[1] == c[0] && c[2] == c[0] && (kChannels == 3 || c[3] == c[0]);
    // n counts bytes per row; for example, a width of 10 in C3 gives 30.
    const size_t n = size_t(roi.width) * kChannels;
    if (same) mul_scale_rows<1, false>(s, sStep, d, dStep, n, roi.height, c);
    else mul_scale_rows<kChannels, kAc4>(s, sStep, d, dStep, n, roi.height, c);
    return ippStsNoErr;
}

// srcDst x c[k] for channel k (kChannels 1 or 3).
template <int kChannels>
IP_INLINE void mul_32f_rows(Ipp32f* d, int dStep, IppiSize roi, const Ipp32f* c) {
    // rows_of gets only the destination step and a 4-byte sample size, because source and
    // destination are the same buffer.
    const auto [n, h] = rows_of(size_t(roi.width) * kChannels, roi.height, dStep, 4);
    for (int y = 0; y < h; ++y) {
        Ipp32f* r = row_at(d, dStep, y);
#if IP_ISA >= IP_ISA_SSE2
        if (n >= 4) {
            if (kChannels == 1) {
                const __m128 k = _mm_set1_ps(c[0]);
                for_each_vector(r, n, [&](size_t i) IP_LAMBDA_INLINE {
                    const __m128 x = load4f(r + i);
                    // The product passes through nan_as_sse4 together with both operands, just as
                    // the scalar loop uses nan_as_sse, so NaN inputs are treated alike in both
                    // paths.
                    return nan_as_sse4(x, k, _mm_mul_ps(x, k));
                });
            } else {
                // Four lanes meet a three-channel period. Vector phase p starts at channel (4 p)
                // mod 3 = p, so the three patterns cover 12 floats, or four pixels, before they
                // repeat.
                const __m128 k[3] = {_mm_setr_ps(c[0], c[1], c[2], c[0]), _mm_setr_ps(c[1], c[2], c[0], c[1]),
                                     _mm_setr_ps(c[2], c[0], c[1], c[2])};
                for_each_vector<3>(r, n, [&](size_t i, int p) IP_LAMBDA_INLINE {
                    const __m128 x = load4f(r + i);
                    return nan_as_sse4(x, k[p], _mm_mul_ps(x, k[p]));
                });
            }
            // The vector branch has done the whole row, so the scalar loop is skipped for it.
            continue;
        }
#endif
        for (size_t i = 0; i < n; ++i) {
            // i % kChannels picks the channel; for example, i = 7 in C3 gives c[1].
            const Ipp32f x = load_sample(r + i), k = c[i % kChannels];
            store_sample(r + i, nan_as_sse(x, k, x * k));
        }
    }
}

IP_INLINE void abs_diff_row(const Ipp8u* s, Ipp8u* d, size_t n, Ipp8u c) {
#if IP_ISA >= IP_ISA_SSE2
    if (n >= 16) {
        const __m128i k = _mm_set1_epi8(char(c));
        for_each_vector(d, n, [&](size_t i) IP_LAMBDA_INLINE { return abs_diff_u8(load16(s + i), k); });
        return;
    }
#endif
    // Comparing first keeps the unsigned subtraction from going below zero. For example, s = 10
    // and c = 200 gives 190.
    for (size_t i = 0; i < n; ++i) d[i] = Ipp8u(s[i] > c ? s[i] - c : c - s[i]);
}

} // namespace

IP_DEFINE(ippiMulCScale_8u_C1R)(const Ipp8u* pSrc, int srcStep, Ipp8u value, Ipp8u* pDst, int dstStep,
                                IppiSize roiSize) {
    // The single constant is passed by address as a one-element array, and only c[0] is read for
    // one channel.
    return mul_c_scale<1, false>(pSrc, srcStep, &value, pDst, dstStep, roiSize);
}
IP_DEFINE(ippiMulCScale_8u_C3R)(const Ipp8u* pSrc, int srcStep, const Ipp8u value[3], Ipp8u* pDst, int dstStep,
                                IppiSize roiSize) {
    return mul_c_scale<3, false>(pSrc, srcStep, value, pDst, dstStep, roiSize);
}
IP_DEFINE(ippiMulCScale_8u_C4R)(const Ipp8u* pSrc, int srcStep, const Ipp8u value[4], Ipp8u* pDst, int dstStep,
                                IppiSize roiSize) {
    return mul_c_scale<4, false>(pSrc, srcStep, value, pDst, dstStep, roiSize);
}
IP_DEFINE(ippiMulCScale_8u_AC4R)(const Ipp8u* pSrc, int srcStep, const Ipp8u value[3], Ipp8u* pDst, int dstStep,
                                 IppiSize roiSize) {
    // AC4 runs the four-channel kernel with a three-element constant array, and the alpha bytes
    // are kept.
    return mul_c_scale<4, true>(pSrc, srcStep, value, pDst, dstStep, roiSize);
}
IP_DEFINE(ippiMulCScale_8u_C1IR)(Ipp8u value, Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize) {
    // In place, the same pointer and step serve as both source and destination.
    return mul_c_scale<1, false>(pSrcDst, srcDstStep, &value, pSrcDst, srcDstStep, roiSize);
}
IP_DEFINE(ippiMulCScale_8u_C3IR)(const Ipp8u value[3], Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize) {
    return mul_c_scale<3, false>(pSrcDst, srcDstStep, value, pSrcDst, srcDstStep, roiSize);
}
IP_DEFINE(ippiMulCScale_8u_C4IR)(const Ipp8u value[4], Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize) {
    return mul_c_scale<4, false>(pSrcDst, srcDstStep, value, pSrcDst, srcDstStep, roiSize);
}
IP_DEFINE(ippiMulCScale_8u_AC4IR)(const Ipp8u value[3], Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize) {
    return mul_c_scale<4, true>(pSrcDst, srcDstStep, value, pSrcDst, srcDstStep, roiSize);
}

IP_DEFINE(ippiMulC_32f_C1IR)(Ipp32f value, Ipp32f* pSrcDst, int srcDstStep, IppiSize roiSize) {
    if (!pSrcDst) return ippStsNullPtrErr;
    if (bad_size(roiSize)) return ippStsSizeErr;
    mul_32f_rows<1>(pSrcDst, srcDstStep, roiSize, &value);
    return ippStsNoErr;
}
IP_DEFINE(ippiMulC_32f_C3IR)(const Ipp32f value[3], Ipp32f* pSrcDst, int srcDstStep, IppiSize roiSize) {
    if (!value || !pSrcDst) return ippStsNullPtrErr;
    if (bad_size(roiSize)) return ippStsSizeErr;
    mul_32f_rows<3>(pSrcDst, srcDstStep, roiSize, value);
    return ippStsNoErr;
}

// Division multiplies by the single-precision reciprocal, computed once.
IP_DEFINE(ippiDivC_32f_C1IR)(Ipp32f value, Ipp32f* pSrcDst, int srcDstStep, IppiSize roiSize) {
    if (!pSrcDst) return ippStsNullPtrErr;
    if (bad_size(roiSize)) return ippStsSizeErr;
    if (srcDstStep < 1) return ippStsStepErr;
    // The zero test also matches -0.0f, while a NaN divisor passes it. The reciprocal then goes to
    // the multiply kernel, so results may differ from true division in the last bit.
    if (value == 0.0f) return ippStsDivByZeroErr;
    const Ipp32f reciprocal = 1.0f / value;
    mul_32f_rows<1>(pSrcDst, srcDstStep, roiSize, &reciprocal);
    return ippStsNoErr;
}
IP_DEFINE(ippiDivC_32f_C3IR)(const Ipp32f value[3], Ipp32f* pSrcDst, int srcDstStep, IppiSize roiSize) {
    if (!value || !pSrcDst) return ippStsNullPtrErr;
    if (bad_size(roiSize)) return ippStsSizeErr;
    if (srcDstStep < 1) return ippStsStepErr;
    // A zero in any one of the three divisors refuses the whole call before any pixel is touched.
    if (value[0] == 0.0f || value[1] == 0.0f || value[2] == 0.0f) return ippStsDivByZeroErr;
    const Ipp32f reciprocal[3] = {1.0f / value[0], 1.0f / value[1], 1.0f / value[2]};
    mul_32f_rows<3>(pSrcDst, srcDstStep, roiSize, reciprocal);
    return ippStsNoErr;
}

IP_DEFINE(ippiAbsDiffC_8u_C1R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize, int value) {
    if (!pSrc || !pDst) return ippStsNullPtrErr;
    if (bad_size(roiSize)) return ippStsSizeErr;
    // Here each step must hold at least one row of width bytes.
    if (srcStep < roiSize.width || dstStep < roiSize.width) return ippStsStepErr;
    // clamp_byte brings the int value to a byte before use, so the row kernels see only one byte.
    const Ipp8u c = clamp_byte(value);
    const auto [n, h] = rows_of(size_t(roiSize.width), roiSize.height, srcStep, 1, dstStep, 1);
    for (int y = 0; y < h; ++y) abs_diff_row(row_at(pSrc, srcStep, y), row_at(pDst, dstStep, y), n, c);
    return ippStsNoErr;
}

} // namespace IP_NS

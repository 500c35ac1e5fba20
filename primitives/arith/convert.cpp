// Conversions between 8u and single-precision samples.
#include "primitives/core/simd.h"

#include "primitives/core/kernel.h"
#include "primitives/arith/arith_common.h"

namespace IP_NS {
namespace {

// Nearest with ties away from zero, the reading of any round mode other than 0 and 1.
constexpr int kRoundHalfUp = 2;

// 0 < v < 255 by the round mode; NaN, which no comparison admits, gives 0.
template <int kMode>
IP_INLINE Ipp8u float_to_byte(Ipp32f v) {
    // Saturation is tested first, so +inf gives 255 and -inf gives 0; NaN fails both comparisons
    // and only then reaches the self-comparison.
    if (v >= 255.0f) return 255;
    if (v <= 0.0f) return 0;
    if (v != v) return 0;
    // int() truncates toward zero, so 254.9 gives 254 and 0.7 gives 0.
    if (kMode == ippRndZero) return Ipp8u(int(v));
    // The other two modes add 0.5 and truncate: 2.4 gives t = 2.9 and 2, while 2.5 gives t = 3.0
    // and 3 under round half up.
    const Ipp32f t = v + 0.5f;
    int r = int(t);
    // An exact tie shows as t being an integer; nearest-even steps it down when that integer is
    // odd: 2.5 makes r = 3 = t, odd, so 2; 3.5 makes r = 4, even, so 4 stays.
    if (kMode == ippRndNear && (r & 1) && Ipp32f(r) == t) --r;
    return Ipp8u(r);
}

#if IP_ISA >= IP_ISA_SSE2
// kStream picks stream4f or store4f at compile time; u8_to_f32_row uses the streaming form only
// once d + i is 16-byte aligned.
template <bool kStream>
IP_INLINE void store_floats(Ipp32f* p, __m128 v) {
    if (kStream) stream4f(p, v);
    else store4f(p, v);
}

// 16 samples; `d` is 16-byte aligned when streaming.
template <bool kStream>
IP_INLINE void bytes_to_floats16(const Ipp8u* s, Ipp32f* d) {
    // f[k] is stored at d + 4k, so it must hold samples 4k to 4k + 3 of the 16.
    __m128 f[4];
    load16_u8_to_f32(s, f);
    store_floats<kStream>(d, f[0]);
    store_floats<kStream>(d + 4, f[1]);
    store_floats<kStream>(d + 8, f[2]);
    store_floats<kStream>(d + 12, f[3]);
}

// float_to_byte on four samples. min(255, v) keeps NaN (the second operand wins), which like
// every negative result converts to a value that saturates to 0.
template <int kMode, bool kNearest>
IP_INLINE __m128i floats_to_ints(__m128 v) {
    // Only the upper bound is clamped here: 300 becomes 255, and under the truncating modes 255 +
    // 0.5 = 255.5 truncates back to 255.
    __m128 t = _mm_min_ps(_mm_set1_ps(255.0f), v);
    if (kMode == ippRndZero) return trunc_to_i32(t);
    t = _mm_add_ps(t, _mm_set1_ps(0.5f));
    // Nearest mode hands the already offset value to round_half_offset4; kNearest, chosen by
    // f32_to_u8, selects its variant.
    if (kMode == ippRndNear) return round_half_offset4<kNearest>(t);
    return trunc_to_i32(t);
}
#endif

IP_INLINE void u8_to_f32_row(const Ipp8u* s, Ipp32f* d, size_t n, bool stream) {
    size_t i = 0;
#if IP_ISA >= IP_ISA_SSE2
    if (n >= 16) {
        // A destination that is not 4-byte aligned takes ordinary stores even when streaming is
        // asked for; an aligned one is advanced by at most three scalar stores until d + i is
        // 16-byte aligned.
        if (stream && (reinterpret_cast<uintptr_t>(d) & 3) == 0) {
            for (; (reinterpret_cast<uintptr_t>(d + i) & 15) != 0; ++i) store_sample(d + i, Ipp32f(s[i]));
            for (; i + 16 <= n; i += 16) bytes_to_floats16<true>(s + i, d + i);
            // Non-temporal stores are weakly ordered; the fence orders them before any later
            // store.
            _mm_sfence();
        } else {
            // Ordinary stores: two 16-sample blocks per pass, then single blocks.
            for (; i + 32 <= n; i += 32) {
                bytes_to_floats16<false>(s + i, d + i);
                bytes_to_floats16<false>(s + i + 16, d + i + 16);
            }
            for (; i + 16 <= n; i += 16) bytes_to_floats16<false>(s + i, d + i);
        }
        // A tail shorter than 16 reconverts the last 16 samples, overwriting some with equal
        // values: n = 20 leaves i = 16 and rewrites samples 4 to 19. n >= 16 keeps s + n - 16
        // inside the row.
        if (i < n) bytes_to_floats16<false>(s + n - 16, d + n - 16);
        return;
    }
#else
    (void)stream;
#endif
    // Rows under 16 samples, and every row in builds without SSE2.
    for (; i < n; ++i) store_sample(d + i, Ipp32f(s[i]));
}

template <int kMode, bool kNearest>
IP_INLINE void f32_to_u8_row(const Ipp32f* s, Ipp8u* d, size_t n) {
#if IP_ISA >= IP_ISA_SSE2
    // Each lambda call yields the 16 bytes for d + i from the 16 floats at s + i, packed from four
    // groups of four.
    if (n >= 16) {
        for_each_vector(d, n, [&](size_t i) IP_LAMBDA_INLINE {
            const Ipp32f* p = s + i;
            return pack_i32_to_u8(floats_to_ints<kMode, kNearest>(load4f(p)),
                                  floats_to_ints<kMode, kNearest>(load4f(p + 4)),
                                  floats_to_ints<kMode, kNearest>(load4f(p + 8)),
                                  floats_to_ints<kMode, kNearest>(load4f(p + 12)));
        });
        return;
    }
#endif
    // Scalar path; kNearest does not enter float_to_byte.
    for (size_t i = 0; i < n; ++i) d[i] = float_to_byte<kMode>(load_sample(s + i));
}

IP_INLINE IppStatus u8_to_f32(const Ipp8u* s, int sStep, Ipp32f* d, int dStep, IppiSize roi, size_t channels) {
    // Checks run null, size, then step, and a failed check returns before any sample is touched.
    if (!s || !d) return ippStsNullPtrErr;
    if (bad_size(roi)) return ippStsSizeErr;
    if (sStep < 1 || dStep < 1) return ippStsStepErr;
    bool stream = false;
#if IP_ISA >= IP_ISA_SSE2
    // The cache-bypass estimate is 5 x width x height bytes: one read and four written for each.
    stream = stream_worthwhile(5 * size_t(roi.width) * size_t(roi.height));
#endif
    // Merging needs sStep = n and dStep = 4n: a C3 width of 100 gives n = 300, and with steps 300
    // and 1200 over 10 rows the loop runs once over 3000 samples.
    const auto [n, h] = rows_of(size_t(roi.width) * channels, roi.height, sStep, 1, dStep, 4);
    for (int y = 0; y < h; ++y) u8_to_f32_row(row_at(s, sStep, y), row_at(d, dStep, y), n, stream);
    return ippStsNoErr;
}

template <int kMode, bool kNearest>
IP_INLINE void f32_to_u8_rows(const Ipp32f* s, int sStep, Ipp8u* d, int dStep, size_t n, int h) {
    for (int y = 0; y < h; ++y) f32_to_u8_row<kMode, kNearest>(row_at(s, sStep, y), row_at(d, dStep, y), n);
}

IP_INLINE IppStatus f32_to_u8(const Ipp32f* s, int sStep, Ipp8u* d, int dStep, IppiSize roi, IppRoundMode mode,
                              size_t channels) {
    if (!s || !d) return ippStsNullPtrErr;
    if (bad_size(roi)) return ippStsSizeErr;
    if (sStep < 1 || dStep < 1) return ippStsStepErr;
    // The same merge with the sample widths reversed: sStep must be 4n and dStep n.
    const auto [n, h] = rows_of(size_t(roi.width) * channels, roi.height, sStep, 4, dStep, 1);
    // Only the nearest mode has a conversion that the caller's rounding mode could change.
    const bool nearest = IP_ISA < IP_ISA_SSE2 || caller_rounds_to_nearest();
    // ippRndZero truncates; any mode other than ippRndZero and ippRndNear takes kRoundHalfUp;
    // ippRndNear picks its kNearest variant from nearest, which is always true without SSE2.
    if (mode == ippRndZero) f32_to_u8_rows<ippRndZero, true>(s, sStep, d, dStep, n, h);
    else if (mode != ippRndNear) f32_to_u8_rows<kRoundHalfUp, true>(s, sStep, d, dStep, n, h);
    else if (nearest) f32_to_u8_rows<ippRndNear, true>(s, sStep, d, dStep, n, h);
    else f32_to_u8_rows<ippRndNear, false>(s, sStep, d, dStep, n, h);
    return ippStsNoErr;
}

} // namespace

// The two 8u32f members differ only in channels, which multiplies the width into the per-row
// sample count.
IP_DEFINE(ippiConvert_8u32f_C1R)(const Ipp8u* pSrc, int srcStep, Ipp32f* pDst, int dstStep, IppiSize roiSize) {
    return u8_to_f32(pSrc, srcStep, pDst, dstStep, roiSize, 1);
}
IP_DEFINE(ippiConvert_8u32f_C3R)(const Ipp8u* pSrc, int srcStep, Ipp32f* pDst, int dstStep, IppiSize roiSize) {
    return u8_to_f32(pSrc, srcStep, pDst, dstStep, roiSize, 3);
}
// roundMode is read only by the dispatch in f32_to_u8.
IP_DEFINE(ippiConvert_32f8u_C1R)(const Ipp32f* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize,
                                 IppRoundMode roundMode) {
    return f32_to_u8(pSrc, srcStep, pDst, dstStep, roiSize, roundMode, 1);
}
IP_DEFINE(ippiConvert_32f8u_C3R)(const Ipp32f* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize,
                                 IppRoundMode roundMode) {
    return f32_to_u8(pSrc, srcStep, pDst, dstStep, roiSize, roundMode, 3);
}

} // namespace IP_NS

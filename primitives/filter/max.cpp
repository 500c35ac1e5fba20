// Maximum filter, separable: the maximum down mask.height rows of each column, two output rows
// at a time (they share all rows but one each), then across mask.width columns. Wide masks take
// maxima of doubling windows, so a row costs log2(width) passes.
#include "primitives/filter/filter_kernel.h"

namespace IP_NS {
namespace {

IP_INLINE Ipp8u max_byte(Ipp8u a, Ipp8u b) { return a > b ? a : b; }

// d[j] = max over kTaps bytes a[j + k * stride], j < n; four-byte pixels keep d's alpha when kKeepAlpha.
template <int kTaps, bool kKeepAlpha>
IP_INLINE void max_taps(Ipp8u* d, const Ipp8u* a, size_t n, size_t stride) {
#if IP_ISA >= IP_ISA_SSE2
    if (n >= 16) {
        for_each_vector(d, n, [&](size_t j) IP_LAMBDA_INLINE {
            __m128i v = load16(a + j);
#pragma GCC unroll 8
            for (int k = 1; k < kTaps; ++k) v = max_u8(v, load16(a + j + size_t(k) * stride));
            return kKeepAlpha ? select(alpha_mask(), load16(d + j), v) : v;
        });
        return;
    }
#endif
    for (size_t j = 0; j < n; ++j) {
        if (kKeepAlpha && j % 4 == 3) continue;
        Ipp8u v = a[j];
        for (int k = 1; k < kTaps; ++k) v = max_byte(v, a[j + size_t(k) * stride]);
        d[j] = v;
    }
}

#if IP_ISA >= IP_ISA_SSE2
// Column maxima of output rows y and y + 1 for the 64 bytes (one cache line per row, so the row
// streams stay few and long) or the 16 bytes from column j; see column_max2.
template <bool kLine>
IP_INLINE void column_max2_at(Ipp8u* d0, Ipp8u* d1, const Ipp8u* src, std::ptrdiff_t s, int mh, size_t j) {
    const Ipp8u* p = src + j + s;
    __m128i v0 = load16(p), v1 = v0, v2 = v0, v3 = v0;
    if (kLine) v1 = load16(p + 16), v2 = load16(p + 32), v3 = load16(p + 48);
    for (int r = 2; r < mh; ++r) {
        p += s;
        v0 = max_u8(v0, load16(p));
        if (kLine) {
            v1 = max_u8(v1, load16(p + 16));
            v2 = max_u8(v2, load16(p + 32));
            v3 = max_u8(v3, load16(p + 48));
        }
    }
    const __m128i inner[4] = {v0, v1, v2, v3};
#pragma GCC unroll 4
    for (int i = 0; i < (kLine ? 4 : 1); ++i) {
        const __m128i first = load16(src + j + 16 * i);
        if (mh == 1) {
            store16(d0 + j + 16 * i, first);
            store16(d1 + j + 16 * i, inner[i]);
        } else {
            store16(d0 + j + 16 * i, max_u8(inner[i], first));
            store16(d1 + j + 16 * i, max_u8(inner[i], load16(p + s + 16 * i)));
        }
    }
}
#endif

// Column maxima of output rows y and y + 1 (d0, d1) at once: both take rows y + 1 ... y + mh - 1,
// row y goes to the first only and row y + mh to the second. src is row y; n bytes each.
IP_INLINE void column_max2(Ipp8u* d0, Ipp8u* d1, const Ipp8u* src, int step, int mh, size_t n) {
    const std::ptrdiff_t s = step;
#if IP_ISA >= IP_ISA_SSE2
    if (n >= 16) {
        size_t j = 0;
        for (; j + 64 <= n; j += 64) column_max2_at<true>(d0, d1, src, s, mh, j);
        for (; j + 16 <= n; j += 16) column_max2_at<false>(d0, d1, src, s, mh, j);
        if (j < n) column_max2_at<false>(d0, d1, src, s, mh, n - 16);
        return;
    }
#endif
    for (size_t j = 0; j < n; ++j) {
        Ipp8u inner = src[j + s];
        for (int r = 2; r < mh; ++r) inner = max_byte(inner, src[j + r * s]);
        d0[j] = mh > 1 ? max_byte(inner, src[j]) : src[j];
        d1[j] = mh > 1 ? max_byte(inner, src[j + mh * s]) : inner;
    }
}

// Column maxima of one output row.
IP_INLINE void column_max(Ipp8u* d, const Ipp8u* src, int step, int mh, size_t n) {
    const std::ptrdiff_t s = step;
#if IP_ISA >= IP_ISA_SSE2
    if (n >= 16) {
        for_each_vector(d, n, [&](size_t j) IP_LAMBDA_INLINE {
            const Ipp8u* p = src + j;
            __m128i v = load16(p);
            for (int r = 1; r < mh; ++r) {
                p += s;
                v = max_u8(v, load16(p));
            }
            return v;
        });
        return;
    }
#endif
    for (size_t j = 0; j < n; ++j) {
        Ipp8u v = src[j];
        for (int r = 1; r < mh; ++r) v = max_byte(v, src[j + r * s]);
        d[j] = v;
    }
}

// Up to this width a row takes its maxima directly.
constexpr int kDirectTaps = 5;

// Row maxima over mw pixels of the column maxima in `a` (n bytes, overwritten), into d.
template <int kCh>
IP_INLINE void row_max(Ipp8u* d, Ipp8u* a, Ipp8u* b, size_t n, int mw, size_t outBytes) {
    constexpr bool kAlpha = kCh == 4;
    switch (mw) {
    case 1: return max_taps<1, kAlpha>(d, a, outBytes, kCh);
    case 2: return max_taps<2, kAlpha>(d, a, outBytes, kCh);
    case 3: return max_taps<3, kAlpha>(d, a, outBytes, kCh);
    case 4: return max_taps<4, kAlpha>(d, a, outBytes, kCh);
    case 5: return max_taps<5, kAlpha>(d, a, outBytes, kCh);
    default: break;
    }
    // a[j] holds the maximum of `width` pixels from j on, valid for j < n - (width - 1) kCh.
    int width = 1;
    for (; 2 * width <= mw; width *= 2) {
        max_taps<2, false>(b, a, n - size_t(2 * width - 1) * kCh, size_t(width) * kCh);
        Ipp8u* t = a;
        a = b;
        b = t;
    }
    if (width == mw) max_taps<1, kAlpha>(d, a, outBytes, 0);
    else max_taps<2, kAlpha>(d, a, outBytes, size_t(mw - width) * kCh);
}

template <int kCh>
IP_INLINE IppStatus max_filter(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi,
                               IppiSize mask, IppiPoint anchor) {
    if (!pSrc || !pDst) return ippStsNullPtrErr;
    if (bad_size(roi)) return ippStsSizeErr;
    if (srcStep < 1 || dstStep < 1) return ippStsStepErr;
    if (IppStatus st = check_mask(mask, anchor)) return st;
    const size_t outBytes = size_t(roi.width) * kCh;
    if (mask.width == 1 && mask.height == 1) {
        for (int y = 0; y < roi.height; ++y)
            copy_pixels<kCh>(row_at(pDst, dstStep, y), row_at(pSrc, srcStep, y), outBytes);
        return ippStsNoErr;
    }
    // Two rows of column maxima and, for wide masks, one more for the doubling windows; counted in
    // 64 bits, so that the count cannot wrap where size_t is 32 bits wide.
    const Ipp64s area = (Ipp64s(roi.width) + mask.width - 1) * kCh;
    const WorkBytes buf = work_bytes(area).aligned(32);
    ScopedBlock work(mask.width > kDirectTaps ? buf * 3 : buf * 2);
    if (!work) return ippStsMemAllocErr;
    const size_t n = size_t(area);
    Ipp8u* a0 = work.get();
    Ipp8u* a1 = a0 + buf.value();
    Ipp8u* b = a1 + buf.value();
    const Ipp8u* src = window_origin(pSrc, srcStep, anchor, kCh);
    int y = 0;
    for (; y + 1 < roi.height; y += 2) {
        column_max2(a0, a1, row_at(src, srcStep, y), srcStep, mask.height, n);
        row_max<kCh>(row_at(pDst, dstStep, y), a0, b, n, mask.width, outBytes);
        row_max<kCh>(row_at(pDst, dstStep, y + 1), a1, b, n, mask.width, outBytes);
    }
    if (y < roi.height) {
        column_max(a0, row_at(src, srcStep, y), srcStep, mask.height, n);
        row_max<kCh>(row_at(pDst, dstStep, y), a0, b, n, mask.width, outBytes);
    }
    return ippStsNoErr;
}

} // namespace

IP_DEFINE(ippiFilterMax_8u_C1R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize dstRoiSize,
                                IppiSize maskSize, IppiPoint anchor) {
    return max_filter<1>(pSrc, srcStep, pDst, dstStep, dstRoiSize, maskSize, anchor);
}
IP_DEFINE(ippiFilterMax_8u_C3R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize dstRoiSize,
                                IppiSize maskSize, IppiPoint anchor) {
    return max_filter<3>(pSrc, srcStep, pDst, dstStep, dstRoiSize, maskSize, anchor);
}
IP_DEFINE(ippiFilterMax_8u_AC4R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize dstRoiSize,
                                 IppiSize maskSize, IppiPoint anchor) {
    return max_filter<4>(pSrc, srcStep, pDst, dstStep, dstRoiSize, maskSize, anchor);
}

} // namespace IP_NS

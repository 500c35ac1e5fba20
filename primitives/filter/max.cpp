// Maximum filter, separable: the maximum down mask.height rows of each column, then across
// mask.width columns. Wide masks take maxima of doubling windows, so a row costs log2(width) passes.
#include "primitives/filter/filter_kernel.h"

namespace IP_NS {
namespace {

IP_INLINE Ipp8u max_byte(Ipp8u a, Ipp8u b) { return a > b ? a : b; }

// d[j] = max over `taps` bytes a[j + k * stride], j < n; four-byte pixels keep d's alpha when kKeepAlpha.
template <bool kKeepAlpha>
IP_INLINE void max_taps(Ipp8u* d, const Ipp8u* a, size_t n, int taps, size_t stride) {
#if IP_ISA >= IP_ISA_SSE2
    if (n >= 16) {
        for_each_block16(n, [&](size_t j) IP_LAMBDA_INLINE {
            __m128i v = load16(a + j);
            for (int k = 1; k < taps; ++k) v = _mm_max_epu8(v, load16(a + j + size_t(k) * stride));
            if (kKeepAlpha) v = select_bytes(v, load16(d + j), alpha_bytes());
            store16(d + j, v);
        });
        return;
    }
#endif
    for (size_t j = 0; j < n; ++j) {
        if (kKeepAlpha && j % 4 == 3) continue;
        Ipp8u v = a[j];
        for (int k = 1; k < taps; ++k) v = max_byte(v, a[j + size_t(k) * stride]);
        d[j] = v;
    }
}

// Column maxima of rows 0 ... mh - 1 below src, n bytes each.
IP_INLINE void column_max(Ipp8u* d, const Ipp8u* src, int step, int mh, size_t n) {
#if IP_ISA >= IP_ISA_SSE2
    if (n >= 16) {
        for_each_block16(n, [&](size_t j) IP_LAMBDA_INLINE {
            __m128i v = load16(src + j);
            for (int r = 1; r < mh; ++r) v = _mm_max_epu8(v, load16(row_at(src, step, r) + j));
            store16(d + j, v);
        });
        return;
    }
#endif
    for (size_t j = 0; j < n; ++j) d[j] = src[j];
    for (int r = 1; r < mh; ++r) {
        const Ipp8u* s = row_at(src, step, r);
        for (size_t j = 0; j < n; ++j) d[j] = max_byte(d[j], s[j]);
    }
}

// Up to this width a row takes its maxima directly.
constexpr int kDirectTaps = 4;

// Row maxima over mw pixels of the column maxima in `a` (n bytes, overwritten), into d.
template <int kCh>
IP_INLINE void row_max(Ipp8u* d, Ipp8u* a, Ipp8u* b, size_t n, int mw, size_t outBytes) {
    if (mw <= kDirectTaps) return max_taps<kCh == 4>(d, a, outBytes, mw, kCh);
    // a[j] holds the maximum of `width` pixels from j on, valid for j < n - (width - 1) kCh.
    int width = 1;
    for (; 2 * width <= mw; width *= 2) {
        max_taps<false>(b, a, n - size_t(2 * width - 1) * kCh, 2, size_t(width) * kCh);
        Ipp8u* t = a;
        a = b;
        b = t;
    }
    max_taps<kCh == 4>(d, a, outBytes, width == mw ? 1 : 2, size_t(mw - width) * kCh);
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
    const size_t n = (size_t(roi.width) + size_t(mask.width) - 1) * kCh;
    const WorkBytes buf = work_bytes(Ipp64s(n)).aligned(32);
    ScopedBlock work(mask.width > kDirectTaps ? buf * 2 : buf);
    if (!work) return ippStsMemAllocErr;
    Ipp8u* a = work.get();
    Ipp8u* b = a + buf.value();
    const Ipp8u* src = window_origin(pSrc, srcStep, anchor, kCh);
    for (int y = 0; y < roi.height; ++y) {
        column_max(a, row_at(src, srcStep, y), srcStep, mask.height, n);
        row_max<kCh>(row_at(pDst, dstStep, y), a, b, n, mask.width, outBytes);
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

// Constant fill: every byte, one channel, or bytes 0-2 of four-byte pixels.
#include "primitives/core/simd.h"

#include "primitives/core/kernel.h"
#include "primitives/arith/arith_common.h"

namespace IP_NS {
namespace {

#if IP_ISA >= IP_ISA_SSE2
// Fills larger than the cache bypass it; the bytes written are the same.
IP_INLINE void stream_fill(Ipp8u* d, size_t n, Ipp8u v) {
    const __m128i pattern = _mm_set1_epi8(char(v));
    // The first 16 bytes are written with an ordinary store, whatever d's alignment. i is the next
    // 16-byte-aligned offset, from 1 to 16 (16 when d is aligned), so the streaming stores below
    // all land on aligned addresses.
    store16(d, pattern);
    size_t i = 16 - (reinterpret_cast<uintptr_t>(d) & 15);
    for (; i + 64 <= n; i += 64) {
        stream16(d + i, pattern);
        stream16(d + i + 16, pattern);
        stream16(d + i + 32, pattern);
        stream16(d + i + 48, pattern);
    }
    for (; i + 16 <= n; i += 16) stream16(d + i, pattern);
    // The fence orders the streaming stores before what follows. The last store, at d + n - 16,
    // covers any tail of under 16 bytes and needs n of at least 16, which the caller's n >= 32
    // test assures.
    _mm_sfence();
    store16(d + n - 16, pattern);
}
#endif

template <int P>
IP_INLINE void set_channel_row(Ipp8u* d, size_t w, Ipp8u v) {
#if IP_ISA >= IP_ISA_SSE2
    // span runs from the first channel byte to the last; for example, w = 5 and P = 3 give 13, so
    // that row takes the scalar loop.
    const size_t span = (w - 1) * P + 1;
    if (span >= 16) {
        const __m128i pattern = _mm_set1_epi8(char(v));
        const __m128i masks[4] = {channel_mask<P>(0), channel_mask<P>(1), channel_mask<P>(2), channel_mask<P>(3)};
        // The mask for phase p sets only the channel bytes, and every other byte is rewritten with
        // the value just loaded from d.
        for_each_vector<P>(d, span, [&](size_t i, int p) IP_LAMBDA_INLINE { return select(masks[p], pattern, load16(d + i)); });
        return;
    }
#endif
    for (size_t x = 0; x < w; ++x) d[x * P] = v;
}

template <int P>
IP_INLINE IppStatus set_channel(Ipp8u v, Ipp8u* d, int dStep, IppiSize roi) {
    if (!d) return ippStsNullPtrErr;
    if (bad_size(roi)) return ippStsSizeErr;
    const auto [w, h] = rows_of(size_t(roi.width), roi.height, dStep, P);
    for (int y = 0; y < h; ++y) set_channel_row<P>(row_at(d, dStep, y), w, v);
    return ippStsNoErr;
}

} // namespace

IP_DEFINE(ippiSet_8u_C1R)(Ipp8u value, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
    if (!pDst) return ippStsNullPtrErr;
    if (bad_size(roiSize)) return ippStsSizeErr;
    const auto [n, h] = rows_of(size_t(roiSize.width), roiSize.height, dstStep, 1);
#if IP_ISA >= IP_ISA_SSE2
    // Streaming is used only for rows of at least 32 bytes and when stream_worthwhile accepts the
    // total byte count. Otherwise fill_row writes each row.
    if (n >= 32 && stream_worthwhile(n * size_t(h))) {
        for (int y = 0; y < h; ++y) stream_fill(row_at(pDst, dstStep, y), n, value);
        return ippStsNoErr;
    }
#endif
    for (int y = 0; y < h; ++y) fill_row(row_at(pDst, dstStep, y), n, value);
    return ippStsNoErr;
}

IP_DEFINE(ippiSet_8u_C3CR)(Ipp8u value, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
    return set_channel<3>(value, pDst, dstStep, roiSize);
}
IP_DEFINE(ippiSet_8u_C4CR)(Ipp8u value, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
    return set_channel<4>(value, pDst, dstStep, roiSize);
}

IP_DEFINE(ippiSet_8u_AC4R)(const Ipp8u value[3], Ipp8u* pDst, int dstStep, IppiSize roiSize) {
    if (!value || !pDst) return ippStsNullPtrErr;
    if (bad_size(roiSize)) return ippStsSizeErr;
    const auto [n, h] = rows_of(size_t(roiSize.width) * 4, roiSize.height, dstStep, 1);
    for (int y = 0; y < h; ++y) fill_row_ac4(row_at(pDst, dstStep, y), n, value);
    return ippStsNoErr;
}

} // namespace IP_NS

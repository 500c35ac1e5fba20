// Channel reordering of three- and four-byte pixels.
#include "primitives/core/simd.h"

#include "primitives/core/kernel.h"
#include "primitives/arith/arith_common.h"

namespace IP_NS {
namespace {

#if IP_ISA >= IP_ISA_SSE2
// Moves every byte within its P-byte pixel: byte k of a pixel takes byte order[k]. Vectors hold
// whole pixels from their first byte; bytes past the last whole pixel keep their own value, so
// a vector stored back over the following pixels writes them unchanged.
template <int P>
struct PixelShuffle {
    static constexpr int kPixels = 16 / P;
#if IP_ISA >= IP_ISA_SSSE3
    __m128i mask;
#else
    __m128i moves[5]; // byte taken from offset +d, d = -2 ... 2
#endif
    explicit PixelShuffle(const int order[3]) {
        signed char from[16];
        for (int k = 0; k < 16; ++k) {
            int pixel = k / P, channel = k % P;
            from[k] = static_cast<signed char>(pixel < kPixels && channel < 3 ? pixel * P + order[channel] : k);
        }
#if IP_ISA >= IP_ISA_SSSE3
        mask = load16(from);
#else
        for (int d = -2; d <= 2; ++d) {
            Ipp8u m[16];
            for (int k = 0; k < 16; ++k) m[k] = from[k] - k == d ? 0xFF : 0;
            moves[d + 2] = load16(m);
        }
#endif
    }
    IP_INLINE __m128i apply(__m128i v) const {
#if IP_ISA >= IP_ISA_SSSE3
        return shuffle_bytes(v, mask);
#else
        __m128i r = _mm_and_si128(v, moves[2]);
        r = _mm_or_si128(r, _mm_and_si128(_mm_slli_si128(v, 2), moves[0]));
        r = _mm_or_si128(r, _mm_and_si128(_mm_slli_si128(v, 1), moves[1]));
        r = _mm_or_si128(r, _mm_and_si128(_mm_srli_si128(v, 1), moves[3]));
        return _mm_or_si128(r, _mm_and_si128(_mm_srli_si128(v, 2), moves[4]));
#endif
    }
};
#endif

IP_INLINE void swap_c3_row(const Ipp8u* s, Ipp8u* d, size_t w, const int order[3]) {
    size_t x = 0;
#if IP_ISA >= IP_ISA_SSE2
    const PixelShuffle<3> shuffle(order);
    const size_t n = 3 * w;
    size_t i = 0;
    if (n >= 16) {
        // Five pixels per vector; the sixteenth byte is stored back as read. Each vector is loaded
        // before the store that overlaps it, so in place it still reads original bytes (and no
        // load waits on a partly overlapping store).
        __m128i cur = load16(s);
        for (; i + 31 <= n; i += 15) {
            __m128i next = load16(s + i + 15);
            store16(d + i, shuffle.apply(cur));
            cur = next;
        }
        store16(d + i, shuffle.apply(cur));
        i += 15;
    }
    x = i / 3;
#endif
    for (; x < w; ++x) {
        Ipp8u c0 = s[3 * x + order[0]], c1 = s[3 * x + order[1]], c2 = s[3 * x + order[2]];
        d[3 * x] = c0;
        d[3 * x + 1] = c1;
        d[3 * x + 2] = c2;
    }
}

IP_INLINE void swap_ac4_row(const Ipp8u* s, Ipp8u* d, size_t w, const int order[3]) {
#if IP_ISA >= IP_ISA_SSE2
    if (w >= 4) {
        const PixelShuffle<4> shuffle(order);
        const __m128i keep = alpha_mask();
        for_each_vector(d, 4 * w, [&](size_t i) IP_LAMBDA_INLINE { return select(keep, load16(d + i), shuffle.apply(load16(s + i))); });
        return;
    }
#endif
    for (size_t x = 0; x < w; ++x) {
        Ipp8u c0 = s[4 * x + order[0]], c1 = s[4 * x + order[1]], c2 = s[4 * x + order[2]];
        d[4 * x] = c0;
        d[4 * x + 1] = c1;
        d[4 * x + 2] = c2;
    }
}

template <int P>
IP_INLINE IppStatus swap_channels(const Ipp8u* s, int sStep, Ipp8u* d, int dStep, IppiSize roi, const int order[3]) {
    if (!s || !d || !order) return ippStsNullPtrErr;
    if (bad_size(roi)) return ippStsSizeErr;
    if (sStep < 1 || dStep < 1) return ippStsStepErr;
    for (int k = 0; k < 3; ++k)
        if (order[k] < 0 || order[k] > 2) return ippStsChannelOrderErr;
    const auto [w, h] = rows_of(size_t(roi.width), roi.height, sStep, P, dStep, P);
    for (int y = 0; y < h; ++y) {
        if (P == 3) swap_c3_row(row_at(s, sStep, y), row_at(d, dStep, y), w, order);
        else swap_ac4_row(row_at(s, sStep, y), row_at(d, dStep, y), w, order);
    }
    return ippStsNoErr;
}

} // namespace

IP_DEFINE(ippiSwapChannels_8u_C3R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize,
                                   const int dstOrder[3]) {
    return swap_channels<3>(pSrc, srcStep, pDst, dstStep, roiSize, dstOrder);
}
IP_DEFINE(ippiSwapChannels_8u_AC4R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize,
                                    const int dstOrder[3]) {
    return swap_channels<4>(pSrc, srcStep, pDst, dstStep, roiSize, dstOrder);
}
IP_DEFINE(ippiSwapChannels_8u_C3IR)(Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize, const int dstOrder[3]) {
    return swap_channels<3>(pSrcDst, srcDstStep, pSrcDst, srcDstStep, roiSize, dstOrder);
}

} // namespace IP_NS

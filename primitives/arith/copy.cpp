// The copy family: whole pixels, alpha-preserving copies, one channel, channel insertion and
// extraction, and repacking between three- and four-byte pixels.
#include "primitives/core/simd.h"

#include "primitives/core/kernel.h"
#include "primitives/arith/arith_common.h"

namespace IP_NS {
namespace {

// Checks, then rows of w pixels; a region whose steps equal both row lengths is one long row.
template <class RowFn>
IP_INLINE IppStatus copy_region(const Ipp8u* s, int sStep, size_t sPixel, Ipp8u* d, int dStep, size_t dPixel,
                                IppiSize roi, RowFn row) {
    if (!s || !d) return ippStsNullPtrErr;
    if (bad_size(roi)) return ippStsSizeErr;
    // The pixel sizes let rows_of compare each step with its own row length: for C1C3 at width 10
    // the merge needs sStep = 10 and dStep = 30, after which w counts every pixel of the region.
    const auto [w, h] = rows_of(size_t(roi.width), roi.height, sStep, sPixel, dStep, dPixel);
    // Each row call gets a pixel count, not a byte count; the row functions scale it by their
    // pixel sizes.
    for (int y = 0; y < h; ++y) row(row_at(s, sStep, y), row_at(d, dStep, y), w);
    return ippStsNoErr;
}

// One channel of P-byte pixels: both pointers address that channel, so only the span
// (w - 1) P + 1 from them may be touched; bytes between the channel's are rewritten unchanged.
template <int P>
IP_INLINE void copy_channel_row(const Ipp8u* s, Ipp8u* d, size_t w) {
#if IP_ISA >= IP_ISA_SSE2
    // Example: P = 3 and w = 6 give a span of 16, the least that takes the vector path; w = 5
    // gives 13 and the scalar loop.
    const size_t span = (w - 1) * P + 1;
    if (span >= 16) {
        // One mask per byte offset 0 to 3 covers every phase a vector start can have within a
        // pixel of up to four bytes; p picks among them.
        const __m128i masks[4] = {channel_mask<P>(0), channel_mask<P>(1), channel_mask<P>(2), channel_mask<P>(3)};
        for_each_vector<P>(d, span, [&](size_t i, int p) IP_LAMBDA_INLINE { return select(masks[p], load16(s + i), load16(d + i)); });
        return;
    }
#endif
    // Short spans, and every span in builds without SSE2: one byte per pixel, P bytes apart.
    for (size_t x = 0; x < w; ++x) d[x * P] = s[x * P];
}

#if IP_ISA >= IP_ISA_SSE2
// Up to 64 bytes of a row, computed before they are stored.
struct Vectors {
    // v3 is filled only by the callers that store four vectors.
    __m128i v0, v1, v2, v3;
};

// v0 .. v2 at p, p + 16 and p + kThird; v3 at p + kFourth unless that is 0.
template <int kThird, int kFourth = 0>
IP_INLINE void store_at(Ipp8u* p, const Vectors& r) {
    // Stores may overlap: with kThird = 30 the second and third vectors both cover bytes 30 and
    // 31, so a caller must give both the same values there.
    store16(p, r.v0);
    store16(p + 16, r.v1);
    store16(p + kThird, r.v2);
    // kFourth is a template argument, so this test is settled at compile time.
    if (kFourth) store16(p + kFourth, r.v3);
}
#endif

// C3C1: 16 channel bytes at offsets 3k (k < 16) of a 46-byte span, read as [0,16), [16,32), [30,46).
IP_INLINE void extract_c3_row(const Ipp8u* s, Ipp8u* d, size_t w) {
    size_t x = 0;
#if IP_ISA >= IP_ISA_SSSE3
    if (w >= 16) {
        // The -1 entries leave positions for the other masks, and the OR joins the three partial
        // results: mA gives channels 0-5, mB channels 6-10 from bytes 18-30, mC channels 11-15
        // from bytes 33-45.
        static const signed char mA[16] = {0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
        static const signed char mB[16] = {-1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14, -1, -1, -1, -1, -1};
        static const signed char mC[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 3, 6, 9, 12, 15};
        const __m128i a = load16(mA), b = load16(mB), c = load16(mC);
        for_each_vector(d, w, [&](size_t i) IP_LAMBDA_INLINE {
            // The third load starts at byte 30 rather than 32, so it ends on byte 45, the last
            // channel byte of 16 pixels.
            const Ipp8u* p = s + 3 * i;
            return _mm_or_si128(_mm_or_si128(shuffle_bytes(load16(p), a), shuffle_bytes(load16(p + 16), b)),
                                shuffle_bytes(load16(p + 30), c));
        });
        return;
    }
#endif
    // Rows under 16 pixels, and every row in builds without SSSE3.
    for (; x < w; ++x) d[x] = s[3 * x];
}

// C4C1: 16 channel bytes at offsets 4k of a 61-byte span, read as [0,16), [16,32), [32,48), [45,61).
IP_INLINE void extract_c4_row(const Ipp8u* s, Ipp8u* d, size_t w) {
#if IP_ISA >= IP_ISA_SSE2
    // The last load starts at 45 and shifts out three bytes, so bytes 48, 52, 56 and 60 sit in the
    // low byte of each lane; a load at 48 would reach byte 63, past the span.
    if (w >= 16) {
        for_each_vector(d, w, [&](size_t i) IP_LAMBDA_INLINE {
            const Ipp8u* p = s + 4 * i;
            return low_bytes_i32(load16(p), load16(p + 16), load16(p + 32), _mm_srli_si128(load16(p + 45), 3));
        });
        return;
    }
#endif
    for (size_t x = 0; x < w; ++x) d[x] = s[4 * x];
}

// C1C3: the source bytes go to offsets 3k of the destination's 46-byte span [0,16), [16,32), [30,46).
IP_INLINE void insert_c3_row(const Ipp8u* s, Ipp8u* d, size_t w) {
#if IP_ISA >= IP_ISA_SSSE3
    if (w >= 16) {
        // Source byte k lands at offset 3k: mA places bytes 0-5 in the first vector, mB bytes 6-10
        // at 18-30, mC bytes 10-15 at 30-45, so byte 10 appears in both of the last two.
        static const signed char mA[16] = {0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1, -1, 5};
        static const signed char mB[16] = {-1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1, 10, -1};
        static const signed char mC[16] = {10, -1, -1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15};
        const __m128i a = load16(mA), b = load16(mB), c = load16(mC);
        // selA, selB and selC mark the channel bytes of vectors at offsets 0, 16 and 30; every
        // other byte keeps the destination's.
        const __m128i selA = channel_mask<3>(0), selB = channel_mask<3>(16), selC = channel_mask<3>(30);
        for_each_block<16>(
            w,
            [&](size_t i) IP_LAMBDA_INLINE {
                const __m128i v = load16(s + i);
                const Ipp8u* p = d + 3 * i;
                // All three destination loads come before any store of the block, so bytes 30 and
                // 31, covered by two stores, get the same values from both: source byte 10 and the
                // original byte 31.
                return Vectors{select(selA, shuffle_bytes(v, a), load16(p)),
                               select(selB, shuffle_bytes(v, b), load16(p + 16)),
                               select(selC, shuffle_bytes(v, c), load16(p + 30)), {}};
            },
            [&](size_t i, const Vectors& r) IP_LAMBDA_INLINE { store_at<30>(d + 3 * i, r); });
        return;
    }
#endif
    // Rows under 16 pixels, and every row in builds without SSSE3.
    for (size_t x = 0; x < w; ++x) d[3 * x] = s[x];
}

// C1C4: the source bytes go to offsets 4k of the destination's 61-byte span [0,16) ... [45,61).
IP_INLINE void insert_c4_row(const Ipp8u* s, Ipp8u* d, size_t w) {
#if IP_ISA >= IP_ISA_SSE2
    if (w >= 16) {
        // sel marks the low byte of each 32-bit lane, offsets 4j; selLast is the same moved up
        // three bytes to match the load at p + 45, marking bytes 48, 52, 56 and 60.
        const __m128i sel = _mm_set1_epi32(0xFF), selLast = _mm_slli_si128(sel, 3);
        for_each_block<16>(
            w,
            [&](size_t i) IP_LAMBDA_INLINE {
                const __m128i v = load16(s + i);
                const Ipp8u* p = d + 4 * i;
                // The third and fourth vectors both cover bytes 45-47; neither marks them, so both
                // stores write back the original destination bytes there.
                return Vectors{select(sel, widen_u8_to_i32<0>(v), load16(p)),
                               select(sel, widen_u8_to_i32<1>(v), load16(p + 16)),
                               select(sel, widen_u8_to_i32<2>(v), load16(p + 32)),
                               select(selLast, _mm_slli_si128(widen_u8_to_i32<3>(v), 3), load16(p + 45))};
            },
            [&](size_t i, const Vectors& r) IP_LAMBDA_INLINE { store_at<32, 45>(d + 4 * i, r); });
        return;
    }
#endif
    for (size_t x = 0; x < w; ++x) d[4 * x] = s[x];
}

// AC4C3: four source pixels give 12 destination bytes.
#if IP_ISA >= IP_ISA_SSE2
IP_INLINE __m128i pack_rgb4(__m128i v) {
#if IP_ISA >= IP_ISA_SSSE3
    // Bytes 12-15 of the result are ORed into neighbouring output by ac4_to_c3_row, so both paths
    // must leave them zero.
    static const signed char m[16] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1};
    return shuffle_bytes(v, load16(m));
#else
    // Within each 64-bit half: pixel 0 | pixel 1 << 24; then the halves side by side.
    const __m128i lane0 = _mm_set_epi32(0, 0x00FFFFFF, 0, 0x00FFFFFF);
    const __m128i lane1 = _mm_set_epi32(0x00FFFFFF, 0, 0x00FFFFFF, 0);
    __m128i q = _mm_or_si128(_mm_and_si128(v, lane0), _mm_srli_epi64(_mm_and_si128(v, lane1), 8));
    // low6 keeps bytes 0-5, the low half's six bytes; the high half's six at 8-13 shift down by
    // two to 6-11, leaving bytes 12-15 zero.
    const __m128i low6 = _mm_set_epi32(0, 0, 0xFFFF, int(0xFFFFFFFF));
    return _mm_or_si128(_mm_and_si128(q, low6), _mm_srli_si128(_mm_andnot_si128(low6, q), 2));
#endif
}
#endif

IP_INLINE void ac4_to_c3_row(const Ipp8u* s, Ipp8u* d, size_t w) {
    size_t x = 0;
#if IP_ISA >= IP_ISA_SSE2
    if (w >= 16) {
        // 16 pixels: 64 source bytes into 48.
        for_each_block<16>(
            w,
            [&](size_t i) IP_LAMBDA_INLINE {
                const Ipp8u* p = s + 4 * i;
                const __m128i a = pack_rgb4(load16(p)), b = pack_rgb4(load16(p + 16));
                const __m128i c = pack_rgb4(load16(p + 32)), e = pack_rgb4(load16(p + 48));
                // Each packed vector holds 12 bytes: v0 takes all of a and b's bytes 0-3, v1 b's
                // bytes 4-11 and c's 0-7, v2 c's bytes 8-11 and all of e, 48 bytes in all.
                return Vectors{_mm_or_si128(a, _mm_slli_si128(b, 12)),
                               _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)),
                               _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(e, 4)), {}};
            },
            [&](size_t i, const Vectors& r) IP_LAMBDA_INLINE { store_at<32>(d + 3 * i, r); });
        return;
    }
    // In SSE2 builds only rows of 4 to 15 pixels reach this loop: four pixels per pass, 12 bytes
    // stored, since a 16-byte store could run past a 12-byte row.
    for (; x + 4 <= w; x += 4) store12(d + 3 * x, pack_rgb4(load16(s + 4 * x)));
#endif
    // The last one to three pixels, or the whole row in builds without SSE2.
    for (; x < w; ++x) {
        d[3 * x] = s[4 * x];
        d[3 * x + 1] = s[4 * x + 1];
        d[3 * x + 2] = s[4 * x + 2];
    }
}

// C3AC4: 12 source bytes spread over four pixels; byte 3 of each destination pixel is kept.
#if IP_ISA >= IP_ISA_SSE2
IP_INLINE __m128i spread_rgb4(__m128i v) {
#if IP_ISA >= IP_ISA_SSSE3
    // Byte 3 of each output pixel is left for select to fill from the destination.
    static const signed char m[16] = {0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1};
    return shuffle_bytes(v, load16(m));
#else
    // p0 keeps pixel 0 in place; the one-byte shift within 64-bit halves moves bytes 3-5 to 4-6;
    // the two-byte vector shift moves 6-8 to 8-10, and a further one-byte 64-bit shift takes 9-11
    // to 12-14.
    const __m128i p0 = _mm_set_epi32(0, 0, 0, 0x00FFFFFF), p1 = _mm_set_epi32(0, 0, 0x00FFFFFF, 0);
    const __m128i p2 = _mm_set_epi32(0, 0x00FFFFFF, 0, 0), p3 = _mm_set_epi32(0x00FFFFFF, 0, 0, 0);
    __m128i w2 = _mm_slli_si128(v, 2);
    return _mm_or_si128(_mm_or_si128(_mm_and_si128(v, p0), _mm_and_si128(_mm_slli_epi64(v, 8), p1)),
                        _mm_or_si128(_mm_and_si128(w2, p2), _mm_and_si128(_mm_slli_epi64(w2, 8), p3)));
#endif
}
#endif

IP_INLINE void c3_to_ac4_row(const Ipp8u* s, Ipp8u* d, size_t w) {
#if IP_ISA >= IP_ISA_SSE2
    if (w >= 16) {
        // 16 pixels: 48 source bytes read as three vectors.
        const __m128i keep = alpha_mask();
        for_each_block<16>(
            w,
            [&](size_t i) IP_LAMBDA_INLINE {
                const Ipp8u* p = s + 3 * i;
                // Source pixels 0, 4, 8 and 12 start at bytes 0, 12, 24 and 36, so the later
                // vectors start 12 bytes into a, 8 bytes into b and 4 bytes into c.
                const __m128i a = load16(p), b = load16(p + 16), c = load16(p + 32);
                const Ipp8u* q = d + 4 * i;
                // Every destination load precedes the block's stores, and keep takes byte 3 of
                // each pixel from those loads.
                return Vectors{select(keep, load16(q), spread_rgb4(a)),
                               select(keep, load16(q + 16), spread_rgb4(bytes_at<12>(a, b))),
                               select(keep, load16(q + 32), spread_rgb4(bytes_at<8>(b, c))),
                               select(keep, load16(q + 48), spread_rgb4(_mm_srli_si128(c, 4)))};
            },
            [&](size_t i, const Vectors& r) IP_LAMBDA_INLINE { store_at<32, 48>(d + 4 * i, r); });
        return;
    }
#endif
    // Rows under 16 pixels, and every row in builds without SSE2.
    for (size_t x = 0; x < w; ++x) {
        d[4 * x] = s[3 * x];
        d[4 * x + 1] = s[3 * x + 1];
        d[4 * x + 2] = s[3 * x + 2];
    }
}

} // namespace

// The C1, C3 and C4 copies move whole rows of 1, 3 and 4 bytes per pixel through copy_bytes, which
// expects distinct buffers.
IP_DEFINE(ippiCopy_8u_C1R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
    return copy_region(pSrc, srcStep, 1, pDst, dstStep, 1, roiSize,
                       [](const Ipp8u* s, Ipp8u* d, size_t w) IP_LAMBDA_INLINE { copy_bytes(d, s, w); });
}
IP_DEFINE(ippiCopy_8u_C3R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
    return copy_region(pSrc, srcStep, 3, pDst, dstStep, 3, roiSize,
                       [](const Ipp8u* s, Ipp8u* d, size_t w) IP_LAMBDA_INLINE { copy_bytes(d, s, 3 * w); });
}
IP_DEFINE(ippiCopy_8u_C4R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
    return copy_region(pSrc, srcStep, 4, pDst, dstStep, 4, roiSize,
                       [](const Ipp8u* s, Ipp8u* d, size_t w) IP_LAMBDA_INLINE { copy_bytes(d, s, 4 * w); });
}
// AC4 moves bytes 0-2 of each pixel and leaves the destination's byte 3.
IP_DEFINE(ippiCopy_8u_AC4R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
    return copy_region(pSrc, srcStep, 4, pDst, dstStep, 4, roiSize,
                       [](const Ipp8u* s, Ipp8u* d, size_t w) IP_LAMBDA_INLINE { copy_ac4_row(s, d, w); });
}
// Both pointers address the chosen channel of the first pixel; the pixel size 3 still governs the
// row merge.
IP_DEFINE(ippiCopy_8u_C3CR)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
    return copy_region(pSrc, srcStep, 3, pDst, dstStep, 3, roiSize,
                       [](const Ipp8u* s, Ipp8u* d, size_t w) IP_LAMBDA_INLINE { copy_channel_row<3>(s, d, w); });
}
IP_DEFINE(ippiCopy_8u_C4CR)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
    return copy_region(pSrc, srcStep, 4, pDst, dstStep, 4, roiSize,
                       [](const Ipp8u* s, Ipp8u* d, size_t w) IP_LAMBDA_INLINE { copy_channel_row<4>(s, d, w); });
}
// C1C3 and C1C4 write one channel of the destination's pixels and keep the others.
IP_DEFINE(ippiCopy_8u_C1C3R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
    return copy_region(pSrc, srcStep, 1, pDst, dstStep, 3, roiSize,
                       [](const Ipp8u* s, Ipp8u* d, size_t w) IP_LAMBDA_INLINE { insert_c3_row(s, d, w); });
}
// C3C1 and C4C1 read one channel of the source's pixels into a packed row.
IP_DEFINE(ippiCopy_8u_C3C1R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
    return copy_region(pSrc, srcStep, 3, pDst, dstStep, 1, roiSize,
                       [](const Ipp8u* s, Ipp8u* d, size_t w) IP_LAMBDA_INLINE { extract_c3_row(s, d, w); });
}
IP_DEFINE(ippiCopy_8u_C1C4R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
    return copy_region(pSrc, srcStep, 1, pDst, dstStep, 4, roiSize,
                       [](const Ipp8u* s, Ipp8u* d, size_t w) IP_LAMBDA_INLINE { insert_c4_row(s, d, w); });
}
IP_DEFINE(ippiCopy_8u_C4C1R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
    return copy_region(pSrc, srcStep, 4, pDst, dstStep, 1, roiSize,
                       [](const Ipp8u* s, Ipp8u* d, size_t w) IP_LAMBDA_INLINE { extract_c4_row(s, d, w); });
}
// AC4C3 drops byte 3 of each source pixel.
IP_DEFINE(ippiCopy_8u_AC4C3R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
    return copy_region(pSrc, srcStep, 4, pDst, dstStep, 3, roiSize,
                       [](const Ipp8u* s, Ipp8u* d, size_t w) IP_LAMBDA_INLINE { ac4_to_c3_row(s, d, w); });
}
// C3AC4 keeps byte 3 of each destination pixel.
IP_DEFINE(ippiCopy_8u_C3AC4R)(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
    return copy_region(pSrc, srcStep, 3, pDst, dstStep, 4, roiSize,
                       [](const Ipp8u* s, Ipp8u* d, size_t w) IP_LAMBDA_INLINE { c3_to_ac4_row(s, d, w); });
}

} // namespace IP_NS

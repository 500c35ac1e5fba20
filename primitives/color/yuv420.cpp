// Planar 4:2:0 -> RGB: one U and one V sample per 2 x 2 block of luma samples.
#include "primitives/color/yuv_common.h"

namespace IP_NS {
namespace {

#if IP_ISA >= IP_ISA_SSE2
// Holds the top and bottom output rows of one strip of 2 x 2 blocks, which share their chroma.
struct TwoRows {
    Planes top, bottom;
};

// Eight blocks: 16 pixels of two rows.
IP_INLINE TwoRows yuv420_block(const Ipp8u* y0, const Ipp8u* y1, const Ipp8u* u, const Ipp8u* v) {
    // Loads eight U and eight V samples, one per block.
    ChromaTerms t = chroma_terms(minus128(widen_lo_u8(load8(u))), minus128(widen_lo_u8(load8(v))));
    // Unpacking each term with itself repeats it for both pixels of its block: t0 covers output
    // pixels 0 .. 7 and t1 covers pixels 8 .. 15 of both rows.
    ChromaTerms t0{_mm_unpacklo_epi16(t.r, t.r), _mm_unpacklo_epi16(t.g, t.g), _mm_unpacklo_epi16(t.b, t.b)};
    ChromaTerms t1{_mm_unpackhi_epi16(t.r, t.r), _mm_unpackhi_epi16(t.g, t.g), _mm_unpackhi_epi16(t.b, t.b)};
    __m128i a = load16(y0), b = load16(y1);
    return TwoRows{rgb_planes(widen_lo_u8(a), widen_hi_u8(a), t0, t1),
                   rgb_planes(widen_lo_u8(b), widen_hi_u8(b), t0, t1)};
}
#endif

} // namespace

IP_DEFINE(ippiYUV420ToRGB_8u_P3C3)(const Ipp8u* const pSrc[3], Ipp8u* pDst, IppiSize imgSize) {
    if (!pSrc || !pDst) return ippStsNullPtrErr;
    if (imgSize.width < 1 || imgSize.height < 1) return ippStsSizeErr;
    if (!pSrc[0] || !pSrc[1] || !pSrc[2]) return ippStsNullPtrErr;
    // The planes carry no step: luma rows are width bytes apart, chroma rows width / 2 bytes
    // apart, and destination rows 3 * width bytes apart.
    const std::ptrdiff_t w = imgSize.width, w2 = imgSize.width / 2;
    const int blockCols = imgSize.width / 2, blockRows = imgSize.height / 2;
    for (int by = 0; by < blockRows; ++by) {
        const Ipp8u* y0 = pSrc[0] + 2 * by * w;
        const Ipp8u* y1 = y0 + w;
        const Ipp8u* u = pSrc[1] + by * w2;
        const Ipp8u* v = pSrc[2] + by * w2;
        // Writes output rows 2 * by and 2 * by + 1; each block fills six bytes, two RGB pixels, in
        // each row.
        Ipp8u* d0 = pDst + 2 * by * 3 * w;
        Ipp8u* d1 = d0 + 3 * w;
        int bx = 0;
#if IP_ISA >= IP_ISA_SSE2
        // bx jumps to blockCols afterwards, so the vector pass has to cover every block of the
        // row. Rows narrower than kBlock / 2 blocks take the scalar loop.
        if (size_t(blockCols) >= kBlock / 2) {
            for_each_block<kBlock / 2>(
                size_t(blockCols),
                [&](size_t x) IP_LAMBDA_INLINE { return yuv420_block(y0 + 2 * x, y1 + 2 * x, u + x, v + x); },
                [&](size_t x, const TwoRows& r) IP_LAMBDA_INLINE {
                    store_c3(d0 + 6 * x, r.top);
                    store_c3(d1 + 6 * x, r.bottom);
                });
            bx = blockCols;
        }
#endif
        for (; bx < blockCols; ++bx) {
            int U = u[bx], V = v[bx];
            // All four pixels of block bx use the same U and V. For width 5, blockCols = 2, so
            // only columns 0 .. 3 are written.
            yuv_to_rgb_pixel(y0[2 * bx], U, V, d0 + 6 * bx);
            yuv_to_rgb_pixel(y0[2 * bx + 1], U, V, d0 + 6 * bx + 3);
            yuv_to_rgb_pixel(y1[2 * bx], U, V, d1 + 6 * bx);
            yuv_to_rgb_pixel(y1[2 * bx + 1], U, V, d1 + 6 * bx + 3);
        }
    }
    // The last column or row of an odd size has no chroma block and is left unwritten.
    return (imgSize.width % 2 != 0 || imgSize.height % 2 != 0) ? ippStsDoubleSize : ippStsNoErr;
}

} // namespace IP_NS

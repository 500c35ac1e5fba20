// Canny edges from two derivative planes: magnitudes |dx| + |dy| in a ring of three rows,
// non-maximum suppression along the gradient's direction class, then hysteresis from the seeds.
#include "primitives/filter/filter_kernel.h"

namespace IP_NS {
namespace {

// Candidate-map values. The map has a one-pixel frame of zeros; an edge is a candidate whose
// destination pixel is already 255, so the map alone says whether a pixel was visited.
constexpr Ipp8u kCandidate = 128;
constexpr Ipp8u kEdge = 255;

constexpr Ipp64f kTan22 = 0.41421356237309503;
constexpr Ipp64f kTan67 = 2.414213562373095;

enum Direction { kHorizontal, kVertical, kRising, kFalling };

IP_INLINE bool narrow_stack(IppiSize roi) { return roi.width < 65533 && roi.height < 65533; }

// Per framed pixel a map byte and a stack entry of 4 or 8 bytes; 16 W + 160 more hold the ring of
// three magnitude rows (at most 12 W + 60 bytes) and the slack of aligning three pieces (93).
IP_INLINE WorkBytes buffer_size(IppiSize roi) {
    const Ipp64s w = roi.width, h = roi.height, perPixel = narrow_stack(roi) ? 5 : 9;
    return WorkBytes(perPixel * (w + 2)) * (h + 2) + WorkBytes(16 * w + 160);
}

IP_INLINE int abs_int(int v) { return v < 0 ? -v : v; }

// The products are taken in double precision and rounded to single, as the class rule says.
IP_INLINE Ipp32f class_product(int a, Ipp64f c) { return f32(Ipp32f(f64(Ipp64f(a) * c))); }

IP_INLINE Direction direction(int dx, int dy) {
    const int ax = abs_int(dx), ay = abs_int(dy);
    if (Ipp32f(ay) > class_product(ax, kTan67)) return kVertical;
    if (class_product(ax, kTan22) > Ipp32f(ay)) return kHorizontal;
    return (dx ^ dy) < 0 ? kRising : kFalling;
}

struct Rows {
    const Ipp16s* dx;
    const Ipp16s* dy;
    Ipp8u* dst;
    Ipp8u* map;          // this row's first pixel in the framed map
    const Ipp32s* above; // magnitude rows, index x + 1 for pixel x
    const Ipp32s* cur;
    const Ipp32s* below;
};

// m[x + 1] = |dx| + |dy| where that exceeds `low`, else 0, for x < w.
IP_INLINE void magnitudes(Ipp32s* m, const Ipp16s* dx, const Ipp16s* dy, size_t w, Ipp32s low) {
#if IP_ISA >= IP_ISA_SSE2
    if (w >= 8) {
        struct Halves {
            i32x4 lo, hi;
        };
        const __m128i lowv = _mm_set1_epi32(low);
        auto compute = [&](size_t x) IP_LAMBDA_INLINE {
            // As unsigned 16-bit values: -32768 gives 32768.
            const u16x8 ax = abs_i16(load16(dx + x)), ay = abs_i16(load16(dy + x));
            const i32x4 lo = _mm_add_epi32(widen_lo_u16(ax), widen_lo_u16(ay));
            const i32x4 hi = _mm_add_epi32(widen_hi_u16(ax), widen_hi_u16(ay));
            return Halves{_mm_and_si128(lo, _mm_cmpgt_epi32(lo, lowv)), _mm_and_si128(hi, _mm_cmpgt_epi32(hi, lowv))};
        };
        for_each_block<8>(w, compute, [&](size_t x, const Halves& h) IP_LAMBDA_INLINE {
            store16(m + 1 + x, h.lo);
            store16(m + 5 + x, h.hi);
        });
        return;
    }
#endif
    for (size_t x = 0; x < w; ++x) {
        const Ipp32s v = abs_int(load_sample(dx + x)) + abs_int(load_sample(dy + x));
        m[x + 1] = v > low ? v : 0;
    }
}

// Non-maximum suppression of pixel x: its map value (0, candidate or edge).
IP_INLINE Ipp8u suppress(const Rows& r, size_t x, Ipp32f high) {
    const Ipp32s m = r.cur[x + 1];
    if (m == 0) return 0;
    Ipp32s before, after;
    const Direction d = direction(load_sample(r.dx + x), load_sample(r.dy + x));
    switch (d) {
    case kHorizontal: before = r.cur[x], after = r.cur[x + 2]; break;
    case kVertical: before = r.above[x + 1], after = r.below[x + 1]; break;
    case kRising: before = r.above[x + 2], after = r.below[x]; break;
    default: before = r.above[x], after = r.below[x + 2]; break;
    }
    // Along an axis a tie with the right or lower neighbour still counts as a maximum.
    if (!(m > before && (m > after || (m == after && (d == kHorizontal || d == kVertical))))) return 0;
    return Ipp32f(m) > high ? kEdge : kCandidate;
}

#if IP_ISA >= IP_ISA_SSE2
// The class products of four lanes, each rounded from double to single precision.
IP_INLINE __m128 class_products(__m128i a, Ipp64f c) {
    const __m128d cv = _mm_set1_pd(c);
    const __m128 lo = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtepi32_pd(a), cv));
    const __m128 hi = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtepi32_pd(_mm_unpackhi_epi64(a, a)), cv));
    return _mm_movelh_ps(lo, hi);
}

// Map values of four pixels from x on, as 32-bit lanes of 0, 128 or 255.
IP_INLINE __m128i suppress4(const Rows& r, size_t x, __m128i ax, __m128i ay, __m128i rising, __m128 high) {
    const __m128 ayf = _mm_cvtepi32_ps(ay);
    const __m128i vert = _mm_castps_si128(_mm_cmpgt_ps(ayf, class_products(ax, kTan67)));
    const __m128i horiz = _mm_andnot_si128(vert, _mm_castps_si128(_mm_cmpgt_ps(class_products(ax, kTan22), ayf)));
    const Ipp32s* c = r.cur + x;
    const Ipp32s* u = r.above + x;
    const Ipp32s* b = r.below + x;
    const __m128i diagBefore = select(rising, load16(u + 2), load16(u));
    const __m128i diagAfter = select(rising, load16(b), load16(b + 2));
    const __m128i before = select(horiz, load16(c), select(vert, load16(u + 1), diagBefore));
    const __m128i after = select(horiz, load16(c + 2), select(vert, load16(b + 1), diagAfter));
    const __m128i m = load16(c + 1);
    const __m128i tie = _mm_and_si128(_mm_cmpeq_epi32(m, after), _mm_or_si128(vert, horiz));
    const __m128i cand =
        _mm_and_si128(_mm_cmpgt_epi32(m, before), _mm_or_si128(_mm_cmpgt_epi32(m, after), tie));
    const __m128i seed = _mm_and_si128(cand, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(m), high)));
    return _mm_or_si128(_mm_and_si128(cand, _mm_set1_epi32(kCandidate)), _mm_and_si128(seed, _mm_set1_epi32(kEdge)));
}

// Sixteen pixels from x on: map and destination bytes; returns one bit per seed.
IP_INLINE unsigned suppress16(const Rows& r, size_t x, __m128 high) {
    const __m128i z = _mm_setzero_si128();
    // Most blocks lie below the low threshold: nothing there can be a candidate.
    const Ipp32s* c = r.cur + 1 + x;
    const __m128i any = _mm_or_si128(_mm_or_si128(load16(c), load16(c + 4)),
                                     _mm_or_si128(load16(c + 8), load16(c + 12)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(any, z)) == 0xFFFF) {
        store16(r.map + x, z);
        store16(r.dst + x, z);
        return 0;
    }
    __m128i v[4];
#pragma GCC unroll 2
    for (int h = 0; h < 2; ++h) {
        const __m128i a = load16(r.dx + x + 8 * h), b = load16(r.dy + x + 8 * h);
        const u16x8 ax = abs_i16(a), ay = abs_i16(b);
        const i16x8 sign = _mm_srai_epi16(_mm_xor_si128(a, b), 15);
        v[2 * h] = suppress4(r, x + 8 * h, widen_lo_u16(ax), widen_lo_u16(ay), widen_lo_i16(sign), high);
        v[2 * h + 1] = suppress4(r, x + 8 * h + 4, widen_hi_u16(ax), widen_hi_u16(ay), widen_hi_i16(sign), high);
    }
    const __m128i bytes = pack_i32_to_u8(v);
    const __m128i seeds = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(char(kEdge)));
    store16(r.map + x, bytes);
    store16(r.dst + x, seeds);
    return unsigned(_mm_movemask_epi8(seeds));
}
#endif

template <class Entry>
struct Stack {
    Entry* base;
    size_t top;
    IP_INLINE void push(size_t y, size_t x) {
        base[2 * top] = Entry(y);
        base[2 * top + 1] = Entry(x);
        ++top;
    }
};

// One row's suppression; seeds go on the stack in the order of the row.
template <class Entry>
IP_INLINE void suppress_row(const Rows& r, size_t w, size_t y, Ipp32f high, Stack<Entry>& stack) {
    size_t x = 0;
#if IP_ISA >= IP_ISA_SSE2
    if (w >= 16) {
        const __m128 hv = _mm_set1_ps(high);
        for (; x + 16 <= w; x += 16)
            for (unsigned bits = suppress16(r, x, hv); bits; bits &= bits - 1)
                stack.push(y, x + unsigned(__builtin_ctz(bits)));
        if (x < w) {
            // The last block overlaps the one before; its seeds there are on the stack already.
            const size_t start = w - 16;
            for (unsigned bits = suppress16(r, start, hv) >> (x - start); bits; bits &= bits - 1)
                stack.push(y, x + unsigned(__builtin_ctz(bits)));
        }
        return;
    }
#endif
    for (; x < w; ++x) {
        const Ipp8u v = suppress(r, x, high);
        r.map[x] = v;
        r.dst[x] = v == kEdge ? 255 : 0;
        if (v == kEdge) stack.push(y, x);
    }
}

// Last in, first out; the neighbours in reading order.
template <class Entry>
IP_INLINE void hysteresis(Stack<Entry>& stack, Ipp8u* map, size_t mapStep, Ipp8u* dst, int dstStep) {
    const std::ptrdiff_t ms = std::ptrdiff_t(mapStep);
    const std::ptrdiff_t offsets[8] = {-ms - 1, -ms, -ms + 1, -1, 1, ms - 1, ms, ms + 1};
    const int dys[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
    const int dxs[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
    while (stack.top > 0) {
        --stack.top;
        const size_t y = stack.base[2 * stack.top], x = stack.base[2 * stack.top + 1];
        Ipp8u* p = map + (y + 1) * mapStep + x + 1;
        for (int k = 0; k < 8; ++k) {
            if (p[offsets[k]] != kCandidate) continue;
            p[offsets[k]] = kEdge;
            const size_t ny = y + dys[k], nx = x + dxs[k];
            row_at(dst, dstStep, int(ny))[nx] = 255;
            stack.push(ny, nx);
        }
    }
}

template <class Entry>
IP_INLINE void canny(const Ipp16s* pDx, int dxStep, const Ipp16s* pDy, int dyStep, Ipp8u* pDst, int dstStep,
                     IppiSize roi, Ipp32s low, Ipp32f high, Ipp8u* buffer) {
    const size_t w = size_t(roi.width), h = size_t(roi.height), mapStep = w + 2;
    Carver c{align_ptr(buffer)};
    Ipp8u* map = c.take<Ipp8u>(work_bytes(Ipp64s(mapStep), Ipp64s(h) + 2));
    const size_t ringStep = (mapStep + 3) & ~size_t(3);
    Ipp32s* ring = c.take<Ipp32s>(work_bytes(3 * Ipp64s(ringStep), 4));
    Stack<Entry> stack{reinterpret_cast<Entry*>(c.at), 0};

    __builtin_memset(map, 0, mapStep);
    __builtin_memset(map + (h + 1) * mapStep, 0, mapStep);
    for (size_t y = 1; y <= h; ++y) map[y * mapStep] = map[y * mapStep + w + 1] = 0;
    __builtin_memset(ring, 0, 3 * ringStep * 4);

    Ipp32s* above = ring;
    Ipp32s* cur = ring + ringStep;
    Ipp32s* below = ring + 2 * ringStep;
    magnitudes(cur, pDx, pDy, w, low);
    for (size_t y = 0; y < h; ++y) {
        if (y + 1 < h) magnitudes(below, row_at(pDx, dxStep, int(y + 1)), row_at(pDy, dyStep, int(y + 1)), w, low);
        else __builtin_memset(below, 0, ringStep * 4);
        const Rows r{row_at(pDx, dxStep, int(y)), row_at(pDy, dyStep, int(y)), row_at(pDst, dstStep, int(y)),
                     map + (y + 1) * mapStep + 1, above, cur, below};
        suppress_row(r, w, y, high, stack);
        Ipp32s* t = above;
        above = cur;
        cur = below;
        below = t;
    }
    hysteresis(stack, map, mapStep, pDst, dstStep);
}

} // namespace

IP_DEFINE(ippiCannyGetSize)(IppiSize roiSize, int* pBufferSize) {
    if (!pBufferSize) return ippStsNullPtrErr;
    if (bad_size(roiSize)) return ippStsSizeErr;
    return write_size(buffer_size(roiSize), pBufferSize);
}

IP_DEFINE(ippiCanny_16s8u_C1R)(const Ipp16s* pSrcDx, int srcDxStep, const Ipp16s* pSrcDy, int srcDyStep,
                               Ipp8u* pDstEdges, int dstEdgeStep, IppiSize roiSize, Ipp32f lowThresh,
                               Ipp32f highThresh, Ipp8u* pBuffer) {
    if (!pSrcDx || !pSrcDy || !pDstEdges || !pBuffer) return ippStsNullPtrErr;
    if (bad_size(roiSize)) return ippStsSizeErr;
    const Ipp64s rowBytes = 2 * Ipp64s(roiSize.width);
    if (srcDxStep < rowBytes || srcDyStep < rowBytes || dstEdgeStep < roiSize.width) return ippStsStepErr;
    if ((srcDxStep | srcDyStep) & 1) return ippStsNotEvenStepErr;
    if (lowThresh < 0.0f || lowThresh > highThresh) return ippStsBadArgErr;
    // No magnitude exceeds 65536; a larger (or NaN) low threshold keeps none.
    const Ipp32s low = lowThresh < 65536.0f ? Ipp32s(lowThresh) : 65536;
    // The class products round from double to single precision by the rounding mode.
    round_to_nearest([&] {
        if (narrow_stack(roiSize))
            canny<Ipp16u>(pSrcDx, srcDxStep, pSrcDy, srcDyStep, pDstEdges, dstEdgeStep, roiSize, low, highThresh,
                          pBuffer);
        else
            canny<Ipp32s>(pSrcDx, srcDxStep, pSrcDy, srcDyStep, pDstEdges, dstEdgeStep, roiSize, low, highThresh,
                          pBuffer);
    });
    return ippStsNoErr;
}

} // namespace IP_NS
